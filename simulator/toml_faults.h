// The faults of the rack's TOML files (state and layout), all said the same way:
// RackError "FILE:LINE: LEAD FAULT TAIL".
#pragma once

#include <toml++/toml.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "rack_error.h"

namespace zubsim {

class TomlFaults {
 public:
  TomlFaults(const std::filesystem::path& file, std::string lead, std::string tail = "")
      : file_(file.string()), lead_(std::move(lead)), tail_(std::move(tail)) {}

  [[noreturn]] void FailAtLine(std::uint32_t line, std::string_view fault) const {
    throw RackError(file_ + ":" + std::to_string(line) + ": " + lead_ + std::string(fault) + tail_);
  }
  [[noreturn]] void Fail(const toml::node& node, std::string_view fault) const {
    FailAtLine(node.source().begin.line, fault);
  }
  toml::table Parse(std::string_view text) const {
    try {
      return toml::parse(text, file_);
    } catch (const toml::parse_error& e) {
      FailAtLine(e.source().begin.line, e.description());
    }
  }

 private:
  std::string file_, lead_, tail_;
};

}  // namespace zubsim
