// The window icon's images as the framework reads them from the embedded .ico file.
#include "ico_images.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <map>
#include <vector>

#include "icon_data.h"

namespace {

// Decodes the embedded icon through the framework and checks the pictures that come out.
// MainIconImages hands the raw bytes to the decoder, and ClearPixels reduces a picture to its
// transparency, so that pictures of one size can be compared as plain vectors. The test sorts them
// by width first.
std::vector<QImage> MainIconImages() {
  return fw::detail::IcoImages({resources::kMainIcon, resources::kMainIconSize});
}

// Where the image is clear, one bit a pixel, rows top-down.
std::vector<bool> ClearPixels(const QImage& image) {
  std::vector<bool> clear;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) clear.push_back(qAlpha(image.pixel(x, y)) == 0);
  }
  return clear;
}

TEST(IcoImagesTest, AllNineImagesComeWithTheSameOutlineAtEachSize) {
  const std::vector<QImage> images = MainIconImages();
  ASSERT_EQ(images.size(), 9u);
  std::map<int, std::vector<QImage>> bySize;
  for (const QImage& image : images) {
    EXPECT_EQ(image.width(), image.height());
    bySize[image.width()].push_back(image);
  }
  ASSERT_EQ(bySize.size(), 3u);
  for (const auto& [size, sameSize] : bySize) {
    SCOPED_TRACE(size);
    ASSERT_EQ(sameSize.size(), 3u);
    const std::vector<bool> outline = ClearPixels(sameSize.front());
    EXPECT_TRUE(outline.front()) << "the top left corner is not clear";
    // Row-major index of the middle pixel: at size 48 it is 24 * 48 + 24 = 1176.
    EXPECT_FALSE(outline[static_cast<std::size_t>(size / 2 * size + size / 2)])
        << "the centre is clear";
    for (const QImage& image : sameSize) EXPECT_EQ(ClearPixels(image), outline);
  }
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Must come before the application object, because Qt picks its platform plugin while building
  // it. A platform already named in the environment is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
