// The boxes a form has shown, each on a thread of its own: they come up one at a time in the order
// they were shown, each cascading from the form's last box still open, and they go when the form
// does.
#pragma once

#include "windows_api.h"
// windows_api.h first
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "box_placement.h"

namespace fw::detail {

class Win32Boxes {
 public:
  // On the form's thread, as a box is shown: its turn among the form's boxes.
  std::uint64_t starting();
  // On the box's thread, before the box is made: waits, half a second at most, until the box
  // shown before it has been placed (so each cascades from that one, however the threads race,
  // and Wine never has a crowd of threads making boxes at once, which now and then deadlocked it
  // with 200). False once the form is going, and the box may not open.
  bool opening(std::uint64_t turn);
  // On the box's thread, as its window is first activated (its size known, nothing drawn yet):
  // the form's box from now on, put where the cascade places it beside the form (where given).
  void up(HWND box, std::uint64_t turn, const std::optional<BoxPlacement>& where);
  // On the box's thread, once its box has closed (box null: it never came up).
  void closed(HWND box, std::uint64_t turn);
  // Closes every box and waits, for a few seconds at most, until each thread is done. Takes in
  // what the boxes' threads send meanwhile (an owned box gives its owner back as it goes).
  void closeAll();

 private:
  std::mutex mutex_;
  std::condition_variable turnDone_;
  std::vector<HWND> windows_;  // the boxes up now
  std::size_t live_ = 0;       // threads not yet done
  bool closing_ = false;
  std::uint64_t shown_ = 0;   // the last turn handed out
  std::uint64_t placed_ = 0;  // the last turn placed, or given up
  BoxCascade cascade_;
};

}  // namespace fw::detail
