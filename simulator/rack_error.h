// Anything that keeps the rack from being used: its message says what and where.
#pragma once

#include <stdexcept>
#include <string>

namespace zubsim {

class RackError : public std::runtime_error {
 public:
  // Which calls the fault stops: every one, or only those that change the rack (a folder that
  // became read-only, a full disk), while reads still go through.
  enum class Stops { EveryCall, Changes };

  explicit RackError(const std::string& what, Stops stops = Stops::EveryCall)
      : std::runtime_error(what), stops_(stops) {}
  Stops stops() const { return stops_; }

 private:
  Stops stops_;
};

}  // namespace zubsim
