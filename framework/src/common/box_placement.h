// Where a message box comes up: beside the form, each new one offset from the last one still
// open (a cascade), never over a field it must leave in sight, and within the screen. No window
// calls: the backends give the geometry, in screen pixels, and move the box.
#pragma once

#include <optional>

namespace fw::detail {

struct ScreenPoint {
  int x = 0;
  int y = 0;
  friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

struct ScreenRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  int right() const { return x + width; }
  int bottom() const { return y + height; }
  bool intersects(const ScreenRect& other) const {
    return x < other.right() && other.x < right() && y < other.bottom() && other.y < bottom();
  }
  bool contains(const ScreenRect& other) const {
    return other.x >= x && other.y >= y && other.right() <= right() && other.bottom() <= bottom();
  }
};

struct BoxPlacement {
  ScreenRect screen;                   // the screen's work area, where boxes may go
  ScreenRect form;                     // the form's frame
  std::optional<ScreenRect> field;     // a field the box must never cover (the one it quotes)
  std::optional<ScreenRect> lastOpen;  // the frame of the last box still open
  int step = 24;                       // the cascade's offset: about a title bar
};

// The top-left corner of the frame of a new box of the given frame size.
ScreenPoint PlaceBox(const BoxPlacement& where, int width, int height);

}  // namespace fw::detail
