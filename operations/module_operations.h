// The eleven button operations of the main form. Each is one flat sequence:
// open the port, read the fields, call the library, close the port, report.
#pragma once

#include <cstdio>

#include "framework/dialog_services.h"
#include "io_library.h"

namespace operations {

class ModuleOperations {
 public:
  // The module query's trace lines go to trace.
  ModuleOperations(fw::DialogServices& dialog, iolib::IoLibrary& library, std::FILE* trace = stdout)
      : dialog_(dialog), library_(library), trace_(trace) {}

  // Output values
  void WriteOutput();
  void ClearOutput();
  void ReadOutput();

  // Watchdog
  void ConfigureWatchdog();
  void GetWatchdogConfig();
  void ResetWatchdog();
  void RefreshWatchdog();

  // Power-on and safe values
  void ReadPowerOnValue();
  void WritePowerOnValue();
  void ReadSafeValue();
  void WriteSafeValue();

 private:
  fw::DialogServices& dialog_;
  iolib::IoLibrary& library_;
  std::FILE* trace_;
};

}  // namespace operations
