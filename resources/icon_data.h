// The application icon IDR_MAINFRAME as .ico file bytes. The definitions are generated at build
// time by resources/tools/make_icon.
#pragma once

#include <cstddef>

namespace resources {

extern const unsigned char kMainIcon[];
extern const std::size_t kMainIconSize;

}  // namespace resources
