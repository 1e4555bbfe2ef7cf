#include "box_placement.h"

#include <algorithm>
#include <array>

namespace fw::detail {

namespace {

constexpr int kGap = 8;  // between the form and a box beside it

// One side of the form a box may stand on, and the way its cascade runs: away from the form.
struct Side {
  ScreenPoint anchor;
  int dx;
  int dy;
};

int Clamp(int value, int low, int high) { return std::max(low, std::min(value, high)); }

// The rectangle a box of that size takes with its corner at point.
ScreenRect BoxAt(ScreenPoint point, int width, int height) {
  return {point.x, point.y, width, height};
}

// Keeps a box of this size on the screen, as near the point as it can.
ScreenPoint OnScreen(const ScreenRect& screen, ScreenPoint point, int width, int height) {
  return {Clamp(point.x, screen.x, std::max(screen.x, screen.right() - width)),
          Clamp(point.y, screen.y, std::max(screen.y, screen.bottom() - height))};
}

}  // namespace

ScreenPoint PlaceBox(const BoxPlacement& where, int width, int height) {
  const ScreenRect& screen = where.screen;
  const ScreenRect& form = where.form;
  // Right of the form, then left, below and above; each kept on the screen along its free axis.
  const std::array<Side, 4> sides = {{
      {{form.right() + kGap, form.y}, where.step, where.step},
      {{form.x - kGap - width, form.y}, -where.step, where.step},
      {{form.x, form.bottom() + kGap}, where.step, where.step},
      {{form.x, form.y - kGap - height}, where.step, -where.step},
  }};
  const auto fits = [&](ScreenPoint point) {
    const ScreenRect box = BoxAt(point, width, height);
    return screen.contains(box) && !box.intersects(form);
  };
  for (const Side& side : sides) {
    const ScreenPoint anchor = OnScreen(screen, side.anchor, width, height);
    // The anchor may only slide along the side, never onto the form.
    if (!fits(anchor)) continue;
    if (!where.lastOpen) return anchor;
    const ScreenRect& last = *where.lastOpen;
    const ScreenPoint next = {last.x + side.dx, last.y + side.dy};
    if (fits(next)) return next;
    // The run has reached the screen's edge: a new one beside it, from the side's start.
    const ScreenPoint column = {last.x + side.dx, anchor.y};
    if (fits(column)) return column;
    return anchor;
  }

  // No room beside the form: over it, but never over the field, and offset from the last box.
  ScreenPoint point =
      where.lastOpen ? ScreenPoint{where.lastOpen->x + where.step, where.lastOpen->y + where.step}
                     : ScreenPoint{form.x + (form.width - width) / 2, form.y};
  point = OnScreen(screen, point, width, height);
  if (!where.field || !BoxAt(point, width, height).intersects(*where.field)) return point;
  const ScreenRect& field = *where.field;
  for (const ScreenPoint clear :
       {ScreenPoint{point.x, field.bottom() + kGap}, ScreenPoint{point.x, field.y - kGap - height},
        ScreenPoint{field.right() + kGap, point.y}, ScreenPoint{field.x - kGap - width, point.y}}) {
    const ScreenPoint kept = OnScreen(screen, clear, width, height);
    if (!BoxAt(kept, width, height).intersects(field)) return kept;
  }
  return point;  // a screen smaller than box and field together
}

ScreenPoint BoxCascade::place(const void* box, BoxPlacement where, int width, int height,
                              const Shown& shown) {
  const std::lock_guard lock(mutex_);
  for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
    if (it->box != box && (!shown || shown(it->box))) {
      where.lastOpen = it->frame;
      break;
    }
  }
  const ScreenPoint point = PlaceBox(where, width, height);
  std::erase_if(open_, [box](const Placed& placed) { return placed.box == box; });
  open_.push_back({box, {point.x, point.y, width, height}});
  return point;
}

void BoxCascade::closed(const void* box) {
  const std::lock_guard lock(mutex_);
  std::erase_if(open_, [box](const Placed& placed) { return placed.box == box; });
}

}  // namespace fw::detail
