#include "state_file.h"

#include <toml++/toml.h>

#include <charconv>
#include <cstdio>

#include "rack_file.h"

namespace zubsim {

namespace {

constexpr std::string_view kHeader =
    "# The simulated rack's modules, kept by libzubsdk between processes and power cycles.\n"
    "# Not to be edited: see it with `zubsim show`; modules go in the layout file.\n";

class Faults {
 public:
  explicit Faults(const std::filesystem::path& file) : file_(file.string()) {}

  [[noreturn]] void At(const toml::node& node, const std::string& fault) const {
    throw RackError(file_ + ":" + std::to_string(node.source().begin.line) +
                    ": not a rack state file: " + fault);
  }

 private:
  std::string file_;
};

const toml::node& Field(const toml::table& table, std::string_view key, const Faults& faults) {
  const toml::node* node = table.get(key);
  if (node == nullptr) faults.At(table, "no " + std::string(key));
  return *node;
}

template <typename T>
T Exact(const toml::table& table, std::string_view key, const Faults& faults) {
  const toml::node& node = Field(table, key, faults);
  const std::optional<T> value = node.value_exact<T>();
  if (!value) faults.At(node, std::string(key) + " has the wrong type");
  return *value;
}

std::int64_t Integer(const toml::table& table, std::string_view key, std::int64_t low,
                     std::int64_t high, const Faults& faults) {
  const auto value = Exact<std::int64_t>(table, key, faults);
  if (value < low || value > high) faults.At(*table.get(key), std::string(key) + " out of range");
  return value;
}

std::vector<float> Values(const toml::table& table, std::string_view key, const Faults& faults) {
  const toml::array* array = Field(table, key, faults).as_array();
  if (array == nullptr || array->empty()) faults.At(table, std::string(key) + " is no list");
  std::vector<float> values;
  for (const toml::node& node : *array) {
    const std::optional<double> value = node.value_exact<double>();
    if (!value || !(*value >= kMinOutput && *value <= kMaxOutput)) {
      faults.At(node, std::string(key) + " holds a value out of range");
    }
    values.push_back(static_cast<float>(*value));
  }
  return values;
}

ModuleState ReadModule(const toml::table& table, const Faults& faults) {
  ModuleState module;
  module.model = Exact<std::string>(table, "model", faults);
  if (module.model.empty()) faults.At(table, "a module without a model");
  module.powerOnReadable = Exact<bool>(table, "power_on_read", faults);
  module.watchdogTimeout =
      static_cast<std::int32_t>(Integer(table, "watchdog_timeout", 0, kMaxWatchdogTimeout, faults));
  module.countdownStart =
      TimePoint(std::chrono::nanoseconds(Exact<std::int64_t>(table, "countdown_start_ns", faults)));
  module.tripped = Exact<bool>(table, "tripped", faults);
  const std::vector<float> output = Values(table, "output", faults);
  const std::vector<float> powerOn = Values(table, "power_on", faults);
  const std::vector<float> safe = Values(table, "safe", faults);
  if (powerOn.size() != output.size() || safe.size() != output.size()) {
    faults.At(table, "a module whose channels differ in number");
  }
  for (std::size_t i = 0; i < output.size(); ++i) {
    module.channels.push_back({output[i], powerOn[i], safe[i]});
  }
  return module;
}

}  // namespace

// Written by hand, not through toml++'s writer: that took 150 us for this one small table, most
// of a call's cost. The reading stays with toml++, and a test reads back what is written here.
std::string WriteState(const StoredRack& stored) {
  std::string out(kHeader);
  auto text = [&](std::string_view value) {
    out += '"';
    for (char c : value) {
      if (c == '"' || c == '\\') {
        out += '\\';
        out += c;
      } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
        out += escaped;
      } else {
        out += c;
      }
    }
    out += '"';
  };
  auto integer = [&](std::int64_t value) {
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
  };
  auto number = [&](float value) {
    // Widened to double exactly, and written to the last bit; a float in TOML needs a point.
    char digits[32];
    const char* end = std::to_chars(digits, digits + sizeof digits, static_cast<double>(value)).ptr;
    const std::string_view written(digits, static_cast<std::size_t>(end - digits));
    out += written;
    if (written.find_first_of(".e") == std::string_view::npos) out += ".0";
  };
  auto list = [&](std::string_view key, const std::vector<ChannelState>& channels,
                  float ChannelState::*cell) {
    out += key;
    out += " = [";
    for (std::size_t i = 0; i < channels.size(); ++i) {
      if (i != 0) out += ", ";
      number(channels[i].*cell);
    }
    out += "]\n";
  };
  out += "version = ";
  integer(kStateVersion);
  out += "\nboot = ";
  text(stored.boot);
  out += "\nlayout = ";
  text(stored.layoutDigest);
  out += '\n';
  for (std::size_t slot = 0; slot < stored.rack.slots.size(); ++slot) {
    const std::optional<ModuleState>& module = stored.rack.slots[slot];
    if (!module) continue;
    out += "\n[[module]]\nslot = ";
    integer(static_cast<std::int64_t>(slot));
    out += "\nmodel = ";
    text(module->model);
    out += module->powerOnReadable ? "\npower_on_read = true" : "\npower_on_read = false";
    out += "\nwatchdog_timeout = ";
    integer(module->watchdogTimeout);
    out += "\ncountdown_start_ns = ";
    integer(std::chrono::duration_cast<std::chrono::nanoseconds>(
                module->countdownStart.time_since_epoch())
                .count());
    out += module->tripped ? "\ntripped = true\n" : "\ntripped = false\n";
    list("output", module->channels, &ChannelState::output);
    list("power_on", module->channels, &ChannelState::powerOn);
    list("safe", module->channels, &ChannelState::safe);
  }
  return out;
}

StoredRack ReadState(std::string_view text, const std::filesystem::path& file) {
  const Faults faults(file);
  toml::table root;
  try {
    root = toml::parse(text, file.string());
  } catch (const toml::parse_error& e) {
    throw RackError(file.string() + ":" + std::to_string(e.source().begin.line) +
                    ": not a rack state file: " + std::string(e.description()));
  }
  const std::int64_t version = Exact<std::int64_t>(root, "version", faults);
  if (version > kStateVersion) {
    throw RackError(file.string() + ": written by a newer version of the simulated rack (" +
                    std::to_string(version) + "; this one reads " + std::to_string(kStateVersion) +
                    ")");
  }
  if (version != kStateVersion) faults.At(*root.get("version"), "unknown version");
  StoredRack stored;
  stored.boot = Exact<std::string>(root, "boot", faults);
  stored.layoutDigest = Exact<std::string>(root, "layout", faults);
  // A rack without modules has no module tables.
  const toml::node* list = root.get("module");
  if (list == nullptr) return stored;
  const toml::array* modules = list->as_array();
  if (modules == nullptr) faults.At(*list, "module is no list");
  for (const toml::node& node : *modules) {
    const toml::table* table = node.as_table();
    if (table == nullptr) faults.At(node, "a module that is no table");
    const auto slot =
        static_cast<std::size_t>(Integer(*table, "slot", kFirstSlot, kLastSlot, faults));
    if (stored.rack.slots[slot]) faults.At(*table, "two modules in one slot");
    stored.rack.slots[slot] = ReadModule(*table, faults);
  }
  return stored;
}

}  // namespace zubsim
