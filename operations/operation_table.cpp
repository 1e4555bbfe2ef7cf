#include "operation_table.h"

#include <array>

#include "resource.h"

namespace operations {

namespace {

using Ops = ModuleOperations;

// The last three columns, named.
constexpr bool kValue = true, kNoValue = false;
constexpr bool kTimeout = true, kNoTimeout = false;
constexpr bool kChanges = true;

constexpr std::array kOperations = {
    OperationEntry{IDC_READ_POWERON, "read-poweron", &Ops::ReadPowerOnValue, true,
                   "ask the module its name, then read the channel's power-on value"},
    OperationEntry{IDC_WRITE_POWERON, "write-poweron", &Ops::WritePowerOnValue, true,
                   "write --value as the channel's power-on value", kValue, kNoTimeout, kChanges},
    OperationEntry{IDC_READ_SAFE, "read-safe", &Ops::ReadSafeValue, true,
                   "read the channel's safe value"},
    OperationEntry{IDC_WRITE_SAFE, "write-safe", &Ops::WriteSafeValue, true,
                   "write --value as the channel's safe value", kValue, kNoTimeout, kChanges},
    OperationEntry{IDC_WRITE_AO, "write-ao", &Ops::WriteOutput, true,
                   "write --value to the channel's output", kValue, kNoTimeout, kChanges},
    OperationEntry{IDC_READ_AO, "read-ao", &Ops::ReadOutput, true, "read the channel's output"},
    OperationEntry{IDC_CLEAR, "clear", &Ops::ClearOutput, true, "write 0.0 to the channel's output",
                   kNoValue, kNoTimeout, kChanges},
    OperationEntry{IDC_CONFIG_WDT, "config-wdt", &Ops::ConfigureWatchdog, false,
                   "set the module's watchdog timeout from --timeout", kNoValue, kTimeout,
                   kChanges},
    OperationEntry{IDC_GET_WDT_CONFIG, "get-wdt-config", &Ops::GetWatchdogConfig, false,
                   "read the module's watchdog timeout back"},
    OperationEntry{IDC_RESET_WDT, "reset-wdt", &Ops::ResetWatchdog, false,
                   "clear a tripped watchdog and restart its countdown", kNoValue, kNoTimeout,
                   kChanges},
    OperationEntry{IDC_REFRESH_WDT, "refresh-wdt", &Ops::RefreshWatchdog, false,
                   "restart the watchdog's countdown", kNoValue, kNoTimeout, kChanges},
};

static_assert(kOperations.size() == kOperationCount);

}  // namespace

std::span<const OperationEntry> OperationTable() { return kOperations; }

}  // namespace operations
