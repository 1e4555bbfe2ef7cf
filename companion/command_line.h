// The companion's command line: one command per button of the form, and the
// form's fields as options.
#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "address_field.h"
#include "module_operations.h"

namespace companion {

inline constexpr std::string_view kProgramName = "mz4ao";

struct CommandSpec {
  std::string_view name;
  void (operations::ModuleOperations::*run)();
  // The watchdog commands address a module by its slot alone.
  bool addressesChannel;
  std::string_view summary;
};

std::span<const CommandSpec> Commands();

struct Invocation {
  const CommandSpec* command = nullptr;  // null with --help or --version alone
  bool help = false;
  bool version = false;
  AddressField slots;
  AddressField channels;
  // The other fields' texts by control id, the form's initial texts unless given.
  std::map<unsigned, std::u16string> texts;
};

struct UsageError {
  std::string reason;  // one line, without the program name
};

// Reads argv as getopt_long does; makes no library call and prints nothing.
std::variant<Invocation, UsageError> ParseCommandLine(int argc, char* argv[]);

// The synopsis, and the full help that --help prints.
std::string UsageText();
std::string HelpText();

}  // namespace companion
