/*
 * Ties each button's control id to the ModuleOperations member that carries it out. Both functions
 * read one constant array: OperationTable gives a view of all its rows, and OperationOf searches
 * them by id. The array is static, so the view and the returned pointers stay valid throughout the
 * run.
 */
#include "operation_table.h"

#include <array>

#include "resource.h"

namespace operations {

namespace {

using Ops = ModuleOperations;

constexpr std::array kOperations = {
    OperationEntry{IDC_READ_POWERON, &Ops::ReadPowerOnValue},
    OperationEntry{IDC_WRITE_POWERON, &Ops::WritePowerOnValue},
    OperationEntry{IDC_READ_SAFE, &Ops::ReadSafeValue},
    OperationEntry{IDC_WRITE_SAFE, &Ops::WriteSafeValue},
    OperationEntry{IDC_WRITE_AO, &Ops::WriteOutput},
    OperationEntry{IDC_READ_AO, &Ops::ReadOutput},
    OperationEntry{IDC_CLEAR, &Ops::ClearOutput},
    OperationEntry{IDC_CONFIG_WDT, &Ops::ConfigureWatchdog},
    OperationEntry{IDC_GET_WDT_CONFIG, &Ops::GetWatchdogConfig},
    OperationEntry{IDC_RESET_WDT, &Ops::ResetWatchdog},
    OperationEntry{IDC_REFRESH_WDT, &Ops::RefreshWatchdog},
};

// Adding or removing a row without changing kOperationCount stops the build here.
static_assert(kOperations.size() == kOperationCount);

}  // namespace

std::span<const OperationEntry> OperationTable() { return kOperations; }

const OperationEntry* OperationOf(unsigned controlId) {
  for (const OperationEntry& entry : kOperations) {
    if (entry.controlId == controlId) return &entry;
  }
  return nullptr;
}

}  // namespace operations
