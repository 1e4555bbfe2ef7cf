// The rack's layout as the user writes it: which module sits in which slot. A TOML file, e.g.
//
//   [[module]]
//   slot = 3
//   model = "QB484"
//   channels = 4
//   power_on_read = true   # may be left out: true
//   power_on_value = 0.0   # may be left out: 0.0; every channel's, as it leaves the factory
//   safe_value = 0.0       # likewise
//
// Slots 1 to 7, each at most once; slots left out are empty. A model name is 1 to 16 printable
// characters without blanks (the module's reply must fit the 20 bytes the form reads).
#pragma once

#include <deque>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "backplane.h"

namespace zubsim {

inline constexpr std::size_t kMaxModelLength = 16;
inline constexpr std::int32_t kMaxChannels = 64;

class Layout {
 public:
  Layout() = default;
  // Not copied: a copy's specs would name the original's strings.
  Layout(const Layout&) = delete;
  Layout& operator=(const Layout&) = delete;
  Layout(Layout&&) = default;
  Layout& operator=(Layout&&) = default;

  std::span<const ModuleSpec> Modules() const { return modules_; }
  void Add(ModuleSpec spec);  // keeps its own copy of the model name

 private:
  std::deque<std::string> models_;  // the specs' names point here; a deque never moves them
  std::vector<ModuleSpec> modules_;
};

// Throws RackError "FILE:LINE: fault" for a layout that is no TOML or not a valid rack.
Layout ParseLayout(std::string_view text, const std::filesystem::path& file);

}  // namespace zubsim
