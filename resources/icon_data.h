// The application icon IDR_MAINFRAME as .ico file bytes. The definitions are generated at build
// time from resources/icon.svg (see resources/icon.cmake).
#pragma once

#include <cstddef>

namespace resources {

extern const unsigned char kMainIcon[];
extern const std::size_t kMainIconSize;

}  // namespace resources
