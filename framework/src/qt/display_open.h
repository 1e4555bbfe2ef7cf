// The display opened before the toolkit starts: a display that is named but does not answer
// gets one line saying which and why, where the toolkit would abort the program.
#pragma once

#include <optional>
#include <string>

namespace fw::detail {

// Opens the X server named by DISPLAY and the Wayland compositor named by WAYLAND_DISPLAY (or
// wayland-0 in a Wayland session), as far as QT_QPA_PLATFORM allows the toolkit to use them,
// each for at most a few seconds. Where none answers, returns the reason, as in "no display:
// X11 (:179): the display cannot be opened: ...; Wayland: WAYLAND_DISPLAY is not set", in the
// words of scripts/display-check. A platform that needs neither (offscreen, say) is let be.
std::optional<std::string> OpenDisplay();

}  // namespace fw::detail
