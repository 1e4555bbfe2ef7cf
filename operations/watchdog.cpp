// The module's watchdog: configure, read back, reset and refresh.
#include <string>

#include "frame.h"
#include "module_operations.h"
#include "resource.h"

namespace operations {

namespace {
constexpr std::u16string_view kConfigWdtError = u"Config WDT error";
constexpr std::u16string_view kGetWdtConfigError = u"Get Module WDT Config error";
constexpr std::u16string_view kResetWdtError = u"Reset Module WDT error";
constexpr std::u16string_view kRefreshWdtError = u"Refresh Module WDT error";

// These two arguments of the configuration call are fixed.
constexpr std::int32_t kWatchdogEnable = 1;
constexpr std::int32_t kWatchdogMode = 0;

// to_string yields plain ASCII digits, so each char widens to one UTF-16 unit. Staying unsigned
// shows 4294967295 as such and not as -1.
std::u16string UnsignedText(std::uint32_t value) {
  const std::string digits = std::to_string(value);
  return {digits.begin(), digits.end()};
}
}  // namespace

// The timeout goes to the library as typed, in tenths of a second: 50 means 5 seconds. The field
// is read leniently, so an empty one gives 0 and is still sent.
void ModuleOperations::ConfigureWatchdog() {
  ModulePort port(library_);
  const std::int32_t slot = ReadIntField(dialog_, IDC_SLOT);
  const std::int32_t timeout = ReadIntField(dialog_, IDC_WDT_TIMEOUT);
  const std::int32_t result =
      library_.zub_SetModuleWDTConfig(port.handle(), slot, kWatchdogEnable, timeout, kWatchdogMode);
  port.Close();
  if (result == 0) ShowError(dialog_, kConfigWdtError);
}

// The library fills three cells, but only the timeout is shown. It goes into the field that
// ConfigureWatchdog reads, in the same unit, so it can be edited and sent back.
void ModuleOperations::GetWatchdogConfig() {
  ModulePort port(library_);
  std::uint32_t enabled = 0;
  std::uint32_t timeout = 0;
  std::uint32_t state = 0;
  const std::int32_t slot = ReadIntField(dialog_, IDC_SLOT);
  const std::int32_t result =
      library_.zub_GetModuleWDTConfig(port.handle(), slot, &enabled, &timeout, &state);
  port.Close();
  // On failure the timeout field keeps what was typed.
  if (result == 0) {
    ShowError(dialog_, kGetWdtConfigError);
  } else {
    dialog_.SetItemText(IDC_WDT_TIMEOUT, UnsignedText(timeout));
  }
}

// Needs only the slot; the timeout field is neither read nor changed.
void ModuleOperations::ResetWatchdog() {
  ModulePort port(library_);
  const std::int32_t slot = ReadIntField(dialog_, IDC_SLOT);
  const std::int32_t result = library_.zub_ResetModuleWDT(port.handle(), slot);
  port.Close();
  if (result == 0) ShowError(dialog_, kResetWdtError);
}

// Same steps as ResetWatchdog, with a different library call and error text. Success is silent in
// both.
void ModuleOperations::RefreshWatchdog() {
  ModulePort port(library_);
  const std::int32_t slot = ReadIntField(dialog_, IDC_SLOT);
  const std::int32_t result = library_.zub_RefreshModuleWDT(port.handle(), slot);
  port.Close();
  if (result == 0) ShowError(dialog_, kRefreshWdtError);
}

}  // namespace operations
