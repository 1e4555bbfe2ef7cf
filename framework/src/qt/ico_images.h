// The images of an .ico file, ready for a window icon.
#pragma once

#include <QImage>
#include <span>
#include <vector>

namespace fw::detail {

// Every image in file order. Qt's reader leaves the transparency mask of 24-bit images unapplied;
// it is applied here, so those images show the same outline as their palette siblings.
std::vector<QImage> IcoImages(std::span<const unsigned char> icoFile);

}  // namespace fw::detail
