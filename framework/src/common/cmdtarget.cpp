/*
 * Finds a command's handler by walking the message maps from the most derived class towards the
 * root, whose null base ends the search; the first match wins.
 */
#include "framework/cmdtarget.h"

namespace fw {

const CCmdTarget::MessageMap* CCmdTarget::GetMessageMap() const {
  static const MessageMap root = {nullptr, {}};
  return &root;
}

bool CCmdTarget::OnCmdMsg(unsigned id, unsigned code) {
  for (const MessageMap* map = GetMessageMap(); map != nullptr; map = map->base) {
    for (const MessageMapEntry& entry : map->entries) {
      if (entry.id == id && entry.code == code) {
        (this->*entry.handler)();
        return true;
      }
    }
  }
  return false;
}

}  // namespace fw
