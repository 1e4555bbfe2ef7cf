// The boxes a form has shown, each on a thread of its own: they go when the form does.
#pragma once

#include "windows_api.h"
// windows_api.h first
#include <cstddef>
#include <mutex>
#include <vector>

namespace fw::detail {

class Win32Boxes {
 public:
  // Before the box's thread starts, on the form's thread.
  void starting();
  // On the box's thread: false once the form is going, and no box may open.
  bool opening(DWORD thread);
  // On the box's thread, when its box has closed (or never opened).
  void closed(DWORD thread);
  // Closes every box and waits, for a few seconds at most, until each thread is done. Takes in
  // what the boxes' threads send meanwhile (an owned box gives its owner back as it goes).
  void closeAll();

 private:
  std::mutex mutex_;
  std::vector<DWORD> threads_;
  std::size_t live_ = 0;
  bool closing_ = false;
};

}  // namespace fw::detail
