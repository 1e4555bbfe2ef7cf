// Where a message box comes up, as both backends ask it: beside the form, in a cascade from the
// last box still open, on the screen, and never over the field a refusal quotes.
#include "box_placement.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using fw::detail::BoxPlacement;
using fw::detail::PlaceBox;
using fw::detail::ScreenPoint;
using fw::detail::ScreenRect;

constexpr ScreenRect kScreen = {0, 0, 1024, 768};
constexpr ScreenRect kForm = {0, 0, 400, 540};
constexpr ScreenRect kTopField = {130, 50, 90, 24};
constexpr int kBoxWidth = 300;
constexpr int kBoxHeight = 120;

ScreenRect BoxAt(ScreenPoint point) { return {point.x, point.y, kBoxWidth, kBoxHeight}; }

BoxPlacement Where(ScreenRect screen, ScreenRect form, std::optional<ScreenRect> field = {},
                   std::optional<ScreenRect> lastOpen = {}) {
  return {screen, form, field, lastOpen, 24};
}

TEST(BoxPlacementTest, EachCaseComesUpWhereItShould) {
  const struct {
    std::string name;
    BoxPlacement where;
    ScreenPoint expected;
  } cases[] = {
      {"first box: right of the form, at its top", Where(kScreen, kForm), {408, 0}},
      {"next box: offset from the last one still open",
       Where(kScreen, kForm, {}, BoxAt({408, 0})),
       {432, 24}},
      {"no room on the right: left of the form", Where(kScreen, {700, 100, 320, 540}), {392, 100}},
      {"left of the form the cascade runs leftwards",
       Where(kScreen, {700, 100, 320, 540}, {}, BoxAt({392, 100})),
       {368, 124}},
      {"the run reaches the screen's bottom: a new run from the top, one step over",
       Where(kScreen, kForm, {}, BoxAt({600, 640})),
       {624, 0}},
      {"left of the form a new run steps leftwards too",
       Where(kScreen, {700, 100, 320, 540}, {}, BoxAt({300, 640})),
       {276, 100}},
      {"no room right or left: below the form",
       Where({0, 0, 800, 768}, {100, 0, 600, 400}),
       {100, 408}},
      {"below the form the cascade runs right and down",
       Where({0, 0, 800, 768}, {100, 0, 600, 400}, {}, BoxAt({100, 408})),
       {124, 432}},
      {"below the form a new run starts one step right, under the form",
       Where({0, 0, 800, 768}, {100, 0, 600, 400}, {}, BoxAt({200, 640})),
       {224, 408}},
      {"no room right, left or below: above the form",
       Where({0, 0, 800, 768}, {100, 300, 600, 468}),
       {100, 172}},
      {"above the form the cascade runs right and up",
       Where({0, 0, 800, 768}, {100, 300, 600, 468}, {}, BoxAt({100, 172})),
       {124, 148}},
      {"above the form a new run starts one step right, over the form",
       Where({0, 0, 800, 768}, {100, 300, 600, 468}, {}, BoxAt({200, 20})),
       {224, 172}},
      // Kept on the screen, a box may come to touch the form; touching is not covering.
      {"flush against the form's right edge", Where(kScreen, {324, 0, 400, 540}), {724, 0}},
      {"flush against the form's left edge", Where(kScreen, {300, 0, 724, 540}), {0, 0}},
      {"flush against the form's bottom edge", Where({0, 0, 600, 768}, {0, 0, 600, 648}), {0, 648}},
      {"flush against the form's top edge", Where({0, 0, 600, 768}, {0, 120, 600, 648}), {0, 0}},
      {"a form low on the screen: the box slides up to stay on it",
       Where(kScreen, {0, 700, 400, 540}),
       {408, 648}},
      {"no room beside, below or above: over the form, but clear of the quoted field",
       Where({0, 0, 500, 600}, {0, 0, 500, 600}, kTopField),
       {100, 82}},
      {"and the next of those offset from the last, still clear of the field",
       Where({0, 0, 500, 600}, {0, 0, 500, 600}, kTopField, BoxAt({100, 82})),
       {124, 106}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ScreenPoint got = PlaceBox(c.where, kBoxWidth, kBoxHeight);
    EXPECT_EQ(got, c.expected) << got.x << ", " << got.y;
    const ScreenRect box = BoxAt(got);
    EXPECT_TRUE(c.where.screen.contains(box));
    if (c.where.field) {
      EXPECT_FALSE(box.intersects(*c.where.field));
    }
  }
}

// However many come up, every box stays on the screen, off the form, and none lies exactly on
// the one before it.
TEST(BoxPlacementTest, ALongCascadeStaysOnTheScreenAndOffTheForm) {
  BoxPlacement where = Where(kScreen, kForm);
  std::vector<ScreenRect> boxes;
  for (int i = 0; i < 200; ++i) {
    const ScreenRect box = BoxAt(PlaceBox(where, kBoxWidth, kBoxHeight));
    ASSERT_TRUE(kScreen.contains(box)) << "box " << i;
    ASSERT_FALSE(box.intersects(kForm)) << "box " << i;
    if (!boxes.empty()) {
      ASSERT_FALSE(box.x == boxes.back().x && box.y == boxes.back().y) << "box " << i;
    }
    boxes.push_back(box);
    where.lastOpen = box;
  }
}

// On a screen with no room beside the form, a refusal that comes while several boxes are open
// still keeps clear of the field it quotes, wherever the run of boxes over the form has reached.
TEST(BoxPlacementTest, OnASmallScreenARefusalAfterManyBoxesStaysClearOfItsField) {
  constexpr ScreenRect kSmall = {0, 0, 500, 600};
  for (const ScreenRect field :
       {kTopField, ScreenRect{130, 260, 90, 24}, ScreenRect{40, 540, 90, 24}}) {
    BoxPlacement where = Where(kSmall, kSmall);
    for (int open = 0; open < 40; ++open) {
      SCOPED_TRACE(std::to_string(open) + " boxes open, field at " + std::to_string(field.y));
      BoxPlacement refusal = where;
      refusal.field = field;
      const ScreenRect box = BoxAt(PlaceBox(refusal, kBoxWidth, kBoxHeight));
      EXPECT_TRUE(kSmall.contains(box));
      EXPECT_FALSE(box.intersects(field)) << box.x << ", " << box.y;
      // The box of an operation that failed, which quotes nothing.
      where.lastOpen = BoxAt(PlaceBox(where, kBoxWidth, kBoxHeight));
    }
  }
}

// Each form cascades from its own last box still open: another form's boxes, a closed box and one
// that lingers hidden are no part of it.
TEST(BoxPlacementTest, EachFormCascadesFromItsOwnLastBoxStillShown) {
  fw::detail::BoxCascade first, second;
  const BoxPlacement where = Where(kScreen, kForm);
  const int boxes[5] = {};
  const auto place = [&](fw::detail::BoxCascade& cascade, int box,
                         const fw::detail::BoxCascade::Shown& shown = {}) {
    return cascade.place(&boxes[box], where, kBoxWidth, kBoxHeight, shown);
  };
  EXPECT_EQ(place(first, 0), (ScreenPoint{408, 0}));
  EXPECT_EQ(place(first, 1), (ScreenPoint{432, 24}));
  EXPECT_EQ(place(second, 2), (ScreenPoint{408, 0})) << "the other form's boxes count";
  first.closed(&boxes[1]);
  EXPECT_EQ(place(first, 3), (ScreenPoint{432, 24})) << "a closed box counts";
  const auto shownButBox3 = [&](const void* box) { return box != &boxes[3]; };
  EXPECT_EQ(place(first, 4, shownButBox3), (ScreenPoint{432, 24})) << "a hidden box counts";
}

}  // namespace
