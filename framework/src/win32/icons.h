#pragma once

#include "windows_api.h"
// windows_api.h first
#include "framework/winapp.h"

namespace fw {
// The one icon resource at the two sizes the window system asks for.
struct IconTag {
  ::HICON large = nullptr;
  ::HICON small = nullptr;
};
}  // namespace fw
