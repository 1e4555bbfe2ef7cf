// The eleven operations in one list, each with its button: the form's command
// table is made from it, and the companion finds an operation by its button. A new
// button also needs its id and control in resources/, its operation in
// ModuleOperations, its command in companion/commands.h, and the calls the form
// suite expects of it.
#pragma once

#include <cstddef>
#include <span>

#include "module_operations.h"

namespace operations {

struct OperationEntry {
  unsigned controlId;  // the button
  void (ModuleOperations::*run)();
};

inline constexpr std::size_t kOperationCount = 11;

// In the order of the form's command table; kOperationCount rows.
std::span<const OperationEntry> OperationTable();

// The operation of a button; null for a control that is none.
const OperationEntry* OperationOf(unsigned controlId);

}  // namespace operations
