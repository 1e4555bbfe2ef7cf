/*
 * Decodes the images of an .ico file with Qt and repairs the transparency of the 24-bit ones.
 * IcoImages reads each image in turn, and ApplyMaskOf24BitImage goes back to the raw bytes of the
 * same directory entry to find its mask. The image's position therefore has to match the entry's
 * position in the file.
 */
#include "ico_images.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <cstddef>
#include <cstdint>

namespace fw::detail {

namespace {

constexpr std::size_t kDirectoryHeader = 6;
constexpr std::size_t kDirectoryEntry = 16;

// Starts at the last byte and shifts upwards, so the bytes 28 01 in hexadecimal give 0x0128. The
// caller checks that the bytes exist.
std::uint32_t ReadLittleEndian(std::span<const unsigned char> bytes, std::size_t at,
                               std::size_t width) {
  std::uint32_t value = 0;
  for (std::size_t i = width; i-- > 0;) value = (value << 8) | bytes[at + i];
  return value;
}

// Bitmap rows are padded to whole groups of 4 bytes: 33 pixels of 1 bit need 64 / 32 * 4 = 8
// bytes.
std::size_t RowStride(std::size_t width, std::size_t bitsPerPixel) {
  return (width * bitsPerPixel + 31) / 32 * 4;
}

// Clears the pixels that the AND mask of directory entry `index` marks transparent. An entry
// that is not a 24-bit bitmap of the image's size, or whose mask would lie past the end of the
// file, is left as Qt read it.
void ApplyMaskOf24BitImage(QImage& image, std::span<const unsigned char> ico, std::size_t index) {
  const std::size_t entry = kDirectoryHeader + index * kDirectoryEntry;
  if (ico.size() < entry + kDirectoryEntry) return;
  const std::size_t offset = ReadLittleEndian(ico, entry + 12, 4);
  // The fields read below reach up to byte 16 of the bitmap header.
  if (ico.size() < offset + 16) return;
  const std::size_t headerSize = ReadLittleEndian(ico, offset, 4);
  const std::size_t width = ReadLittleEndian(ico, offset + 4, 4);
  const std::size_t bitsPerPixel = ReadLittleEndian(ico, offset + 14, 2);
  // Taken from the decoded image because the header in an icon counts the colour rows and the mask
  // rows together.
  const auto height = static_cast<std::size_t>(image.height());
  if (bitsPerPixel != 24 || width != static_cast<std::size_t>(image.width())) return;
  const std::size_t maskStride = RowStride(width, 1);
  // A 24-bit bitmap has no palette, so the mask follows the colour rows directly. At 32 by 32 with
  // a 40-byte header it starts 40 + 96 * 32 = 3112 bytes after the offset.
  const std::size_t mask = offset + headerSize + RowStride(width, 24) * height;
  if (ico.size() < mask + maskStride * height) return;

  // The pixels need an alpha channel before any can be made transparent.
  image = image.convertToFormat(QImage::Format_ARGB32);
  for (std::size_t y = 0; y < height; ++y) {
    // Rows are stored bottom-up.
    const std::size_t row = mask + (height - 1 - y) * maskStride;
    for (std::size_t x = 0; x < width; ++x) {
      // The leftmost pixel is the highest bit: x = 10 is bit 0x20 of the row's second byte.
      if ((ico[row + x / 8] & (0x80u >> (x % 8))) != 0)
        image.setPixel(static_cast<int>(x), static_cast<int>(y), qRgba(0, 0, 0, 0));
    }
  }
}

}  // namespace

std::vector<QImage> IcoImages(std::span<const unsigned char> icoFile) {
  // Wraps the caller's bytes without copying them, so they must stay in place while the reader
  // works.
  QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(icoFile.data()),
                                             static_cast<qsizetype>(icoFile.size()));
  QBuffer buffer(&bytes);
  QImageReader reader(&buffer, "ico");
  std::vector<QImage> images;
  for (int i = 0; i < reader.imageCount(); ++i) {
    if (!reader.jumpToImage(i)) break;
    QImage image = reader.read();
    // An unreadable image is skipped, but i still advances, so the later masks stay with their own
    // entries.
    if (image.isNull()) continue;
    ApplyMaskOf24BitImage(image, icoFile, static_cast<std::size_t>(i));
    images.push_back(std::move(image));
  }
  return images;
}

}  // namespace fw::detail
