// Where a message box comes up: beside the form, each new one offset from the last one still
// open (a cascade), never over a field it must leave in sight, and within the screen. No window
// calls: the backends give the geometry, in screen pixels, and move the box.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <vector>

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

// One form's boxes, in the order they came up, for the cascade: each new one is placed from the
// last of the form's boxes still open, never from another form's. Boxes may come up and close on
// any thread.
class BoxCascade {
 public:
  // A box is known by its toolkit window; shown answers whether one is still on the screen (a
  // closed box may linger hidden a while before its window goes). Without it, every box not yet
  // closed counts as shown.
  using Shown = std::function<bool(const void* box)>;

  // Places a new box of this frame size (where.lastOpen is filled in here) and takes it as the
  // last open; returns its frame's top-left corner.
  ScreenPoint place(const void* box, BoxPlacement where, int width, int height,
                    const Shown& shown = {});
  void closed(const void* box);

 private:
  struct Placed {
    const void* box;
    ScreenRect frame;  // where it was put
  };
  std::mutex mutex_;
  std::vector<Placed> open_;
};

}  // namespace fw::detail
