/*
 * Turns a StoredRack into the text of the rack's state file and back. WriteState appends the
 * header, the rack-wide keys, one table for each module and the end mark to a single string.
 * ReadState parses such a text with toml++, decides first whether it is whole and of the right
 * version, then checks each value it takes before storing it. Both sides share the key names, and
 * the counts and end mark that the writer adds are what the reader uses to notice missing parts.
 * Neither opens a file: a fault leaves ReadState as an exception, so no half-read rack is
 * returned.
 */
#include "state_file.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "toml_faults.h"

namespace zubsim {

namespace {

// TOML comments, so the parser skips them, and ReadState does not ask for them.
constexpr std::string_view kHeader =
    "# The simulated rack's modules, kept by libzubsdk between processes and power cycles.\n"
    "# Not to be edited: see it with `zubsim show`; modules go in the layout file.\n";
// The file's last line: a file without it was cut short.
constexpr std::string_view kEndMark = "# end of the rack's state\n";

// Every key of the file, for the writer and the reader alike.
namespace key {
constexpr std::string_view kVersion = "version", kBoot = "boot", kLayout = "layout",
                           kPortFile = "port_file", kModuleCount = "module_count",
                           kRememberedCount = "remembered_count", kModule = "module",
                           kRemembered = "remembered", kSlot = "slot", kModel = "model",
                           kPowerOnRead = "power_on_read", kWatchdogTimeout = "watchdog_timeout",
                           kCountdownStart = "countdown_start_ns", kTripped = "tripped",
                           kOutput = "output", kPowerOn = "power_on", kSafe = "safe";
}  // namespace key

using Faults = TomlFaults;

// Relies on Fail throwing: were it to return, the dereference below would be of a null pointer.
const toml::node& Field(const toml::table& table, std::string_view key, const Faults& faults) {
  const toml::node* node = table.get(key);
  if (node == nullptr) faults.Fail(table, "no " + std::string(key));
  return *node;
}

// No conversion between TOML types: `tripped = 1` is refused as a boolean, and `version = 2.0` as
// an integer.
template <typename T>
T Exact(const toml::table& table, std::string_view key, const Faults& faults) {
  const toml::node& node = Field(table, key, faults);
  const std::optional<T> value = node.value_exact<T>();
  if (!value) faults.Fail(node, std::string(key) + " has the wrong type");
  return *value;
}

// Both bounds are allowed values. Callers that narrow the result to 32 bits do so after this
// check.
std::int64_t Integer(const toml::table& table, std::string_view key, std::int64_t low,
                     std::int64_t high, const Faults& faults) {
  const auto value = Exact<std::int64_t>(table, key, faults);
  if (value < low || value > high) faults.Fail(*table.get(key), std::string(key) + " out of range");
  return value;
}

// Reads one value per channel; an empty list is refused, so a module that was read has at least
// one channel.
std::vector<float> Values(const toml::table& table, std::string_view key, const Faults& faults) {
  const toml::array* array = Field(table, key, faults).as_array();
  if (array == nullptr || array->empty()) faults.Fail(table, std::string(key) + " is no list");
  std::vector<float> values;
  for (const toml::node& node : *array) {
    const std::optional<double> value = node.value_exact<double>();
    // Written as a negated "within range" so that nan, for which both comparisons are false, is
    // refused too. An integer such as 5 gives no value here, which is why the writer puts 5.0.
    if (!value || !(*value >= kMinOutput && *value <= kMaxOutput)) {
      faults.Fail(node, std::string(key) + " holds a value out of range");
    }
    // Gives back the very float that was stored, since the writer widened it to double without
    // loss.
    values.push_back(static_cast<float>(*value));
  }
  return values;
}

// Reads everything in a module's table but its slot, which ReadModules takes. Keys not asked for
// are ignored.
ModuleState ReadModule(const toml::table& table, const Faults& faults) {
  ModuleState module;
  module.model = Exact<std::string>(table, key::kModel, faults);
  if (module.model.empty()) faults.Fail(table, "a module without a model");
  module.powerOnReadable = Exact<bool>(table, key::kPowerOnRead, faults);
  module.watchdogTimeout = static_cast<std::int32_t>(
      Integer(table, key::kWatchdogTimeout, 0, kMaxWatchdogTimeout, faults));
  // Nanoseconds from the clock's epoch, negative ones included. They mean something only against
  // the same clock.
  module.countdownStart =
      TimePoint(std::chrono::nanoseconds(Exact<std::int64_t>(table, key::kCountdownStart, faults)));
  module.tripped = Exact<bool>(table, key::kTripped, faults);
  const std::vector<float> output = Values(table, key::kOutput, faults);
  const std::vector<float> powerOn = Values(table, key::kPowerOn, faults);
  const std::vector<float> safe = Values(table, key::kSafe, faults);
  // The loop below indexes all three lists by the length of output, so they must be equally long.
  if (powerOn.size() != output.size() || safe.size() != output.size()) {
    faults.Fail(table, "a module whose channels differ in number");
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
  // A 64-bit integer takes at most 20 characters with its sign, so to_chars cannot run out of
  // room.
  auto integer = [&](std::int64_t value) {
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
  };
  auto number = [&](float value) {
    // Widened to double exactly, and written to the last bit; a float in TOML needs a point.
    char digits[32];
    // The shortest digits that read back as the same double: 0.1f gives 0.10000000149011612, and
    // 2.0f gives "2", which becomes "2.0" below. An exponent already makes it a TOML float.
    const char* end = std::to_chars(digits, digits + sizeof digits, static_cast<double>(value)).ptr;
    const std::string_view written(digits, static_cast<std::size_t>(end - digits));
    out += written;
    if (written.find_first_of(".e") == std::string_view::npos) out += ".0";
  };
  // The member pointer picks which of a channel's three values goes into this list, in channel
  // order.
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
  auto assign = [&](std::string_view key) {
    out += key;
    out += " = ";
  };
  auto boolean = [&](std::string_view key, bool value) {
    assign(key);
    out += value ? "true\n" : "false\n";
  };
  // Adds one element to the TOML array named by table; installed and remembered modules share this
  // form.
  auto module = [&](std::string_view table, std::size_t slot, const ModuleState& m) {
    out += "\n[[";
    out += table;
    out += "]]\n";
    assign(key::kSlot);
    integer(static_cast<std::int64_t>(slot));
    out += '\n';
    assign(key::kModel);
    text(m.model);
    out += '\n';
    boolean(key::kPowerOnRead, m.powerOnReadable);
    assign(key::kWatchdogTimeout);
    integer(m.watchdogTimeout);
    out += '\n';
    assign(key::kCountdownStart);
    integer(
        std::chrono::duration_cast<std::chrono::nanoseconds>(m.countdownStart.time_since_epoch())
            .count());
    out += '\n';
    boolean(key::kTripped, m.tripped);
    list(key::kOutput, m.channels, &ChannelState::output);
    list(key::kPowerOn, m.channels, &ChannelState::powerOn);
    list(key::kSafe, m.channels, &ChannelState::safe);
  };
  // The rack-wide keys must come before the first [[...]] header, as TOML gives any key after a
  // header to that table.
  assign(key::kVersion);
  integer(kStateVersion);
  out += '\n';
  assign(key::kBoot);
  text(stored.boot);
  out += '\n';
  assign(key::kLayout);
  text(stored.layoutDigest);
  out += '\n';
  assign(key::kPortFile);
  text(stored.portFile);
  out += '\n';
  // Counted ahead of the tables, empty slots left out, so the reader can tell when a table is
  // missing.
  std::int64_t modules = 0;
  for (const std::optional<ModuleState>& slot : stored.rack.slots) modules += slot ? 1 : 0;
  assign(key::kModuleCount);
  integer(modules);
  out += '\n';
  assign(key::kRememberedCount);
  integer(static_cast<std::int64_t>(stored.rack.remembered.size()));
  out += '\n';
  // The index is the slot number itself, and ReadState stores by the same index.
  for (std::size_t slot = 0; slot < stored.rack.slots.size(); ++slot) {
    if (stored.rack.slots[slot]) module(key::kModule, slot, *stored.rack.slots[slot]);
  }
  for (const RememberedModule& r : stored.rack.remembered) {
    module(key::kRemembered, static_cast<std::size_t>(r.slot), r.module);
  }
  out += '\n';
  out += kEndMark;
  return out;
}

namespace {

// A list of module tables, each with its slot, as many as countKey says; none when the key is
// absent.
template <typename Take>
void ReadModules(const toml::table& root, std::string_view name, std::string_view countKey,
                 std::int64_t most, const Faults& faults, Take take) {
  // The count is required even when it is 0, while the list itself is then absent.
  const std::int64_t count = Integer(root, countKey, 0, most, faults);
  const toml::node* list = root.get(name);
  const toml::array* modules = list == nullptr ? nullptr : list->as_array();
  if (list != nullptr && modules == nullptr) faults.Fail(*list, std::string(name) + " is no list");
  const std::size_t found = modules == nullptr ? 0 : modules->size();
  if (found != static_cast<std::uint64_t>(count)) {
    faults.Fail(*root.get(countKey), "holds " + std::to_string(found) + " " + std::string(name) +
                                         " tables where it says " + std::to_string(count));
  }
  if (modules == nullptr) return;
  for (const toml::node& node : *modules) {
    const toml::table* table = node.as_table();
    if (table == nullptr) faults.Fail(node, "a module that is no table");
    take(*table,
         static_cast<std::int32_t>(Integer(*table, key::kSlot, kFirstSlot, kLastSlot, faults)),
         ReadModule(*table, faults));
  }
}

}  // namespace

StoredRack ReadState(std::string_view text, const std::filesystem::path& file) {
  const Faults faults(file, "not a rack state file: ");
  // The cut is what the reader needs to hear of, not the fault in the TOML it left.
  const bool whole = text.ends_with(kEndMark) && text.size() > kEndMark.size() &&
                     text[text.size() - kEndMark.size() - 1] == '\n';
  // Names the last line present: "a\nb" has one newline and an unfinished line, so 2; "a\nb\n"
  // also gives 2.
  auto cutShort = [&] {
    const auto lines = static_cast<std::uint32_t>(std::count(text.begin(), text.end(), '\n'));
    faults.FailAtLine(lines + (text.empty() || text.back() == '\n' ? 0 : 1),
                      "cut short: it ends before its end mark");
  };
  toml::table root;
  try {
    root = faults.Parse(text);
  } catch (const RackError&) {
    if (!whole) cutShort();
    throw;
  }
  // A cut before the version can still leave valid TOML. With a version present, that is judged
  // first, since files of other versions need not end with this mark.
  if (!whole && root.get(key::kVersion) == nullptr) cutShort();
  const std::int64_t version = Exact<std::int64_t>(root, key::kVersion, faults);
  // A type of its own, which SharedRack::ReadStateFile catches ahead of RackError: such a file is
  // not treated as damaged, and no copy is made.
  if (version > kStateVersion) {
    throw NewerStateError(file.string() + ": written by a newer version of the simulated rack (" +
                          std::to_string(version) + "; this one reads " +
                          std::to_string(kStateVersion) + ")");
  }
  if (version == 1) {
    faults.Fail(*root.get(key::kVersion),
                "written by an earlier version of the simulated rack (1), whose files do not "
                "show whether they are whole");
  }
  if (version != kStateVersion) faults.Fail(*root.get(key::kVersion), "unknown version");
  // Catches a cut the parser and the counts both miss, such as one inside the end mark, which is
  // only a comment to TOML.
  if (!whole) cutShort();
  StoredRack stored;
  stored.boot = Exact<std::string>(root, key::kBoot, faults);
  stored.layoutDigest = Exact<std::string>(root, key::kLayout, faults);
  stored.portFile = Exact<std::string>(root, key::kPortFile, faults);
  ReadModules(root, key::kModule, key::kModuleCount, kLastSlot, faults,
              [&](const toml::table& table, std::int32_t slot, ModuleState module) {
                std::optional<ModuleState>& place =
                    stored.rack.slots[static_cast<std::size_t>(slot)];
                // Without this, the later of two tables would silently replace the earlier, though
                // the count agrees.
                if (place) faults.Fail(table, "two modules in one slot");
                place = std::move(module);
              });
  // Remembered modules keep the order of the file, and several may name the same slot.
  ReadModules(root, key::kRemembered, key::kRememberedCount,
              static_cast<std::int64_t>(kMaxRemembered), faults,
              [&](const toml::table&, std::int32_t slot, ModuleState module) {
                stored.rack.remembered.push_back({slot, std::move(module)});
              });
  return stored;
}

}  // namespace zubsim
