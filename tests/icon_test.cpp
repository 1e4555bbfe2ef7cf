// Reads the embedded application icon the way the loader does and checks that every image in it
// is well formed and actually shows something.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "icon_data.h"

namespace {

// Parses the icon's bytes by hand, without any image library. ReadDirectory turns the file's
// directory into Entry records through the little-endian Read; one test checks those records
// against each other and the file size. The parameterized test then takes one size and depth at a
// time, finds its record, checks the bitmap header, and works out where palette, colour rows and
// mask rows lie. Only after the total length has been confirmed does it walk the pixels, so its
// reads stay inside the image.
constexpr std::size_t kDirectoryHeader = 6;
constexpr std::size_t kDirectoryEntry = 16;
constexpr std::size_t kInfoHeader = 40;

std::span<const unsigned char> IconBytes() {
  return {resources::kMainIcon, resources::kMainIconSize};
}

// Little-endian read; the caller has checked the bounds.
std::uint32_t Read(std::span<const unsigned char> bytes, std::size_t offset, std::size_t width) {
  std::uint32_t value = 0;
  // Starts at the last byte, the most significant one: the bytes 28 00 00 00 (hex) give 40.
  for (std::size_t i = width; i-- > 0;) value = (value << 8) | bytes[offset + i];
  return value;
}

// One directory record with its values as stored; offset counts from the start of the file, not
// from the end of the directory.
struct Entry {
  std::uint32_t width;
  std::uint32_t height;
  std::uint32_t colour_count;
  std::uint32_t reserved;
  std::uint32_t planes;
  std::uint32_t bit_count;
  std::uint32_t bytes;
  std::uint32_t offset;
};

// Empty when the directory does not fit in the file.
std::vector<Entry> ReadDirectory() {
  const auto icon = IconBytes();
  if (icon.size() < kDirectoryHeader) return {};
  const std::size_t count = Read(icon, 4, 2);
  if (icon.size() < kDirectoryHeader + count * kDirectoryEntry) return {};
  std::vector<Entry> entries;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = kDirectoryHeader + i * kDirectoryEntry;
    entries.push_back({Read(icon, at, 1), Read(icon, at + 1, 1), Read(icon, at + 2, 1),
                       Read(icon, at + 3, 1), Read(icon, at + 4, 2), Read(icon, at + 6, 2),
                       Read(icon, at + 8, 4), Read(icon, at + 12, 4)});
  }
  return entries;
}

// Bytes in one bitmap row, rounded up to a multiple of four: 48 pixels at 4 bits are 192 bits, so
// 24 bytes, while 16 pixels at 1 bit need 2 bytes but take 4.
std::size_t RowStride(std::uint32_t width, std::uint32_t bpp) {
  return (width * bpp + 31) / 32 * 4;
}

TEST(IconTest, DirectoryListsNineImagesThatFitInTheFile) {
  const auto icon = IconBytes();
  ASSERT_GE(icon.size(), kDirectoryHeader);
  EXPECT_EQ(Read(icon, 0, 2), 0u);
  EXPECT_EQ(Read(icon, 2, 2), 1u) << "resource type must be icon";
  ASSERT_EQ(Read(icon, 4, 2), 9u);

  const std::vector<Entry> entries = ReadDirectory();
  ASSERT_EQ(entries.size(), 9u);
  const std::set<std::pair<std::uint32_t, std::uint32_t>> expected = {
      {48, 4}, {48, 8}, {48, 24}, {32, 4}, {32, 8}, {32, 24}, {16, 4}, {16, 8}, {16, 24}};
  std::set<std::pair<std::uint32_t, std::uint32_t>> found;
  for (const Entry& e : entries) {
    SCOPED_TRACE(::testing::Message() << e.width << " px, " << e.bit_count << " bpp");
    // A repeated size and depth collapses in the set, so with nine entries a duplicate also shows
    // up as a missing pair in the comparison below.
    found.insert({e.width, e.bit_count});
    EXPECT_EQ(e.height, e.width);
    EXPECT_EQ(e.colour_count, e.bit_count == 4 ? 16u : 0u);
    EXPECT_EQ(e.reserved, 0u);
    EXPECT_EQ(e.planes, 1u);
    // Picture data may begin only after the directory, which for nine entries ends at 6 + 9 * 16 =
    // 150.
    EXPECT_GE(e.offset, kDirectoryHeader + entries.size() * kDirectoryEntry);
    EXPECT_LE(std::size_t{e.offset} + e.bytes, icon.size());
  }
  EXPECT_EQ(found, expected);

  std::vector<Entry> by_offset = entries;
  std::sort(by_offset.begin(), by_offset.end(),
            [](const Entry& a, const Entry& b) { return a.offset < b.offset; });
  for (std::size_t i = 1; i < by_offset.size(); ++i) {
    EXPECT_LE(by_offset[i - 1].offset + by_offset[i - 1].bytes, by_offset[i].offset)
        << "images overlap";
  }
}

struct Format {
  std::uint32_t size;
  std::uint32_t bpp;
};

// GoogleTest finds this by argument-dependent lookup and prints a failing parameter with it
// instead of its raw bytes.
void PrintTo(const Format& f, std::ostream* os) { *os << f.size << " px, " << f.bpp << " bpp"; }

class IconImageTest : public ::testing::TestWithParam<Format> {};

TEST_P(IconImageTest, HeaderMatchesDirectoryAndPictureIsNotBlank) {
  // Plain names, not a structured binding: clang 14 lets no lambda capture one.
  const std::uint32_t size = GetParam().size;
  const std::uint32_t bpp = GetParam().bpp;
  const auto icon = IconBytes();
  const std::vector<Entry> entries = ReadDirectory();
  const auto entry = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) {
    return e.width == size && e.bit_count == bpp;
  });
  // These three checks are fatal because the lines after them dereference the entry, cut the span
  // and read the 40-byte header.
  ASSERT_NE(entry, entries.end());
  ASSERT_GE(entry->bytes, kInfoHeader);
  ASSERT_LE(std::size_t{entry->offset} + entry->bytes, icon.size());
  const auto image = icon.subspan(entry->offset, entry->bytes);

  EXPECT_EQ(Read(image, 0, 4), kInfoHeader);
  EXPECT_EQ(Read(image, 4, 4), size);
  EXPECT_EQ(Read(image, 8, 4), 2 * size) << "height counts the colour bitmap and the mask";
  EXPECT_EQ(Read(image, 12, 2), 1u);
  EXPECT_EQ(Read(image, 14, 2), bpp);
  EXPECT_EQ(Read(image, 16, 4), 0u) << "must be uncompressed";

  const std::uint32_t colours_used = Read(image, 32, 4);
  // A count of zero in the header means the full palette for the depth, 16 or 256 colours; 24-bit
  // pixels carry their colour themselves and have none.
  const std::size_t palette = bpp > 8 ? 0 : colours_used != 0 ? colours_used : 1u << bpp;
  ASSERT_LE(palette, bpp > 8 ? 0u : 1u << bpp);
  const std::size_t colour_stride = RowStride(size, bpp);
  const std::size_t mask_stride = RowStride(size, 1);
  const std::size_t colour_at = kInfoHeader + palette * 4;
  const std::size_t mask_at = colour_at + colour_stride * size;
  // Parts must fill the image exactly. At 48 pixels and 24 bits that is 40 + 0 + 144 * 48 + 8 * 48
  // = 7336 bytes.
  ASSERT_EQ(image.size(), mask_at + mask_stride * size);

  // Both bitmaps are stored bottom-up; y counts from the top.
  std::size_t bad_indices = 0;
  // At 4 bits the left pixel of a pair sits in the high half of the byte: x = 5 reads the low half
  // of byte 2. An index past the palette is counted and gives 0 instead of being looked up, so one
  // expectation reports them together.
  auto colour = [&](std::size_t x, std::size_t y) -> std::uint32_t {
    const std::size_t row = colour_at + (size - 1 - y) * colour_stride;
    if (bpp == 24) return Read(image, row + x * 3, 3);
    const std::size_t index =
        bpp == 8 ? image[row + x] : (image[row + x / 2] >> (x % 2 ? 0 : 4)) & 0xF;
    if (index >= palette) {
      ++bad_indices;
      return 0;
    }
    return Read(image, kInfoHeader + index * 4, 3);
  };
  // The leftmost pixel is the highest bit: x = 10 tests 0x20 in byte 1 of the row.
  auto transparent = [&](std::size_t x, std::size_t y) {
    const std::size_t row = mask_at + (size - 1 - y) * mask_stride;
    return (image[row + x / 8] & (0x80 >> (x % 8))) != 0;
  };

  std::size_t clear = 0;
  std::size_t clear_but_coloured = 0;
  std::set<std::uint32_t> shown;
  for (std::size_t y = 0; y < size; ++y) {
    for (std::size_t x = 0; x < size; ++x) {
      // Either branch looks up the pixel's colour once, so bad_indices covers masked pixels as
      // well as visible ones.
      if (transparent(x, y)) {
        ++clear;
        if (colour(x, y) != 0) ++clear_but_coloured;
      } else {
        shown.insert(colour(x, y));
      }
    }
  }
  EXPECT_EQ(bad_indices, 0u) << "pixels index past the palette";
  // The loader XORs the colour bitmap over the screen where the mask is set: it must be black.
  EXPECT_EQ(clear_but_coloured, 0u) << "masked pixels that are not black";
  EXPECT_GT(clear, 0u) << "no transparent background";
  EXPECT_LT(clear, std::size_t{size} * size) << "nothing drawn";
  EXPECT_GE(shown.size(), 3u) << "a silhouette, not a picture";
}

// The parameters repeat the pairs expected of the directory, and the generator gives each test a
// name such as Size48Bpp4.
INSTANTIATE_TEST_SUITE_P(AllImages, IconImageTest,
                         ::testing::Values(Format{48, 4}, Format{48, 8}, Format{48, 24},
                                           Format{32, 4}, Format{32, 8}, Format{32, 24},
                                           Format{16, 4}, Format{16, 8}, Format{16, 24}),
                         [](const ::testing::TestParamInfo<Format>& param) {
                           return "Size" + std::to_string(param.param.size) + "Bpp" +
                                  std::to_string(param.param.bpp);
                         });

}  // namespace
