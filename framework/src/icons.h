/*
 * Makes an icon handle a pointer to a tag holding a QIcon; ToQIcon needs a non-null handle.
 */
#pragma once

#include <QIcon>

#include "framework/winapp.h"

namespace fw {
struct IconTag {
  QIcon icon;
};
}  // namespace fw

namespace fw::detail {
inline const QIcon& ToQIcon(HICON icon) { return icon->icon; }
}  // namespace fw::detail
