// Command tables: each class names the commands it handles and the table of
// its base, and dispatch walks from the most derived table to the root.
#pragma once

#include <span>

#include "framework/styles.h"

namespace fw {

class CCmdTarget {
 public:
  using Handler = void (CCmdTarget::*)();

  struct MessageMapEntry {
    unsigned id;
    unsigned code;
    Handler handler;
  };

  struct MessageMap {
    const MessageMap* base;
    std::span<const MessageMapEntry> entries;
  };

  CCmdTarget() = default;
  CCmdTarget(const CCmdTarget&) = delete;
  CCmdTarget& operator=(const CCmdTarget&) = delete;
  virtual ~CCmdTarget() = default;

  virtual const MessageMap* GetMessageMap() const;

  // Runs the handler for (id, code); false if no table names it.
  bool OnCmdMsg(unsigned id, unsigned code);
};

// A table entry for a button click (or a command, whose code is the same)
// handled by a member of T.
template <class T>
inline CCmdTarget::MessageMapEntry OnClicked(unsigned id, void (T::*handler)()) {
  return {id, BN_CLICKED, static_cast<CCmdTarget::Handler>(handler)};
}

}  // namespace fw
