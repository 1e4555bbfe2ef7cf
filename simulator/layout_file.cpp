/*
 * Turns the TOML text of a rack layout into a Layout, or stops at the first fault it meets.
 * ParseLayout refuses unknown keys, then takes each module table through the helpers, which check
 * one value each and hand Faults the node to blame. A module reaches Layout::Add once its values
 * have all passed. The code after each Fail relies on it not returning: several lines dereference
 * what was just found missing.
 */
#include "layout_file.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

#include "toml_faults.h"

namespace zubsim {

namespace {

using Faults = TomlFaults;

bool IsModelName(std::string_view name) {
  // Bytes above 127 fail whether char is signed or not: as negative values they are below the
  // blank, otherwise they are not below 127.
  return !name.empty() && name.size() <= kMaxModelLength &&
         std::all_of(name.begin(), name.end(), [](char c) { return c > ' ' && c < 127; });
}

const toml::node& Required(const toml::table& module, std::string_view key, const Faults& faults) {
  const toml::node* node = module.get(key);
  if (node == nullptr) faults.Fail(module, "the module has no " + std::string(key));
  return *node;
}

std::int64_t Integer(const toml::node& node, std::string_view key, std::int64_t low,
                     std::int64_t high, const Faults& faults) {
  // Exact, so nothing is converted: slot = 3.0 is refused although its value is whole.
  const auto value = node.value_exact<std::int64_t>();
  if (!value || *value < low || *value > high) {
    faults.Fail(node, std::string(key) + " must be a whole number from " + std::to_string(low) +
                          " to " + std::to_string(high));
  }
  return *value;
}

float OutputValue(const toml::table& module, std::string_view key, const Faults& faults) {
  const toml::node* node = module.get(key);
  if (node == nullptr) return 0.0f;
  // Unlike Integer, this converts: power_on_value = 5 is taken as 5.0.
  const std::optional<double> value = node->value<double>();
  // TOML can spell nan and inf; nan would slip through the two range comparisons, as both are
  // false for it.
  if (!node->is_number() || !value || !std::isfinite(*value) || *value < kMinOutput ||
      *value > kMaxOutput) {
    faults.Fail(*node, std::string(key) + " must be a number from -10 to 10");
  }
  return static_cast<float>(*value);
}

}  // namespace

void Layout::Add(ModuleSpec spec) {
  // The deque's string is made first and the spec pointed at it, so the caller's text may go away
  // after the call.
  spec.model = models_.emplace_back(spec.model);
  modules_.push_back(spec);
}

Layout ParseLayout(std::string_view text, const std::filesystem::path& file) {
  const Faults faults(file, "");
  // An empty rack takes at least a comment: an empty file is more likely one cut short.
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
    faults.FailAtLine(1, "the file is empty; list the modules, or remove it for the built-in rack");
  }
  const toml::table root = faults.Parse(text);
  for (const auto& [key, node] : root) {
    if (key != "module") faults.Fail(node, "unknown key '" + std::string(key.str()) + "'");
  }
  Layout layout;
  const toml::node* modules = root.get("module");
  // A file with only comments ends here, as a rack without modules.
  if (modules == nullptr) return layout;
  const toml::array* list = modules->as_array();
  // Also what makes the unchecked as_table() in the loop below valid.
  if (list == nullptr || !list->is_array_of_tables()) {
    faults.Fail(*modules, "module must be a list of [[module]] tables");
  }
  std::set<std::int64_t> taken;
  static constexpr std::array<std::string_view, 6> kKeys{
      "slot", "model", "channels", "power_on_read", "power_on_value", "safe_value"};
  for (const toml::node& entry : *list) {
    const toml::table& module = *entry.as_table();
    for (const auto& [key, node] : module) {
      if (std::find(kKeys.begin(), kKeys.end(), key.str()) == kKeys.end()) {
        faults.Fail(node, "unknown key '" + std::string(key.str()) + "' in a module");
      }
    }
    const toml::node& slotNode = Required(module, "slot", faults);
    const std::int64_t slot = Integer(slotNode, "slot", kFirstSlot, kLastSlot, faults);
    // insert gives false for a slot already in the set, so the later of two modules is the one
    // blamed.
    if (!taken.insert(slot).second) {
      faults.Fail(slotNode, "slot " + std::to_string(slot) + " holds a module already");
    }
    const toml::node& modelNode = Required(module, "model", faults);
    const std::optional<std::string_view> model = modelNode.value<std::string_view>();
    // The type is tested first, so that model is dereferenced only for a string.
    if (!modelNode.is_string() || !IsModelName(*model)) {
      faults.Fail(modelNode, "model must be a name of 1 to 16 characters without blanks");
    }
    const std::int64_t channels =
        Integer(Required(module, "channels", faults), "channels", 1, kMaxChannels, faults);
    bool powerOnReadable = true;
    if (const toml::node* node = module.get("power_on_read")) {
      if (!node->is_boolean()) faults.Fail(*node, "power_on_read must be true or false");
      powerOnReadable = node->as_boolean()->get();
    }
    // model still views text inside root, which dies on return; Add's copy outlives it.
    layout.Add({static_cast<std::int32_t>(slot), *model, static_cast<std::int32_t>(channels),
                powerOnReadable, OutputValue(module, "power_on_value", faults),
                OutputValue(module, "safe_value", faults)});
  }
  return layout;
}

}  // namespace zubsim
