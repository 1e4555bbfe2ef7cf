// The form as the native dialog manager reads it: an in-memory extended
// dialog template. Plain data work, so it builds and is tested everywhere.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/program_resources.h"

namespace fw::detail {

// Children get WS_CHILD | WS_VISIBLE, as a resource compiler gives them.
// The title-bar OK button's extended style exists only on the controller's
// shell; a desktop would read it as another style bit, so it is dropped.
std::vector<std::uint8_t> BuildDialogTemplate(const DialogTemplate& form);

}  // namespace fw::detail
