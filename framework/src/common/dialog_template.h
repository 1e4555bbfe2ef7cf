// The form as the native dialog manager reads it: an in-memory extended
// dialog template. Plain data work, so it builds and is tested everywhere.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/program_resources.h"

namespace fw::detail {

// The title-bar OK button's extended style (WS_EX_CAPTIONOKBTN) means something only to the
// controller's shell; a desktop reads the same bit as another style. The caller, who knows which
// system the template is for, says whether it stays.
enum class TitleBarOk { kKeep, kDrop };

// Children get WS_CHILD | WS_VISIBLE, as a resource compiler gives them.
std::vector<std::uint8_t> BuildDialogTemplate(const DialogTemplate& form, TitleBarOk titleBarOk);

}  // namespace fw::detail
