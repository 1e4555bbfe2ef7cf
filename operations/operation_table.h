// The eleven operations in one list: the form's command table and the companion's commands
// are made from it. A new button also needs its id and control in resources/, its operation in
// ModuleOperations, and the calls the form suite expects of it.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "module_operations.h"

namespace operations {

struct OperationEntry {
  unsigned controlId;        // the button
  std::string_view command;  // the companion's command name
  void (ModuleOperations::*run)();
  bool addressesChannel;     // the watchdog operations address a module by its slot alone
  std::string_view summary;  // one line, for help texts
  // The fields read beyond the address (slot, and total channels and channel
  // where addressesChannel): the value field, the timeout field.
  bool readsValue = false;
  bool readsTimeout = false;
  bool changesModule = false;  // writes, clears or (re)configures something on the module
};

inline constexpr std::size_t kOperationCount = 11;

// In the order of the form's command table; kOperationCount rows.
std::span<const OperationEntry> OperationTable();

}  // namespace operations
