// The companion's command line: one command per button of the form, and the
// form's fields as options.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <variant>

#include "address_field.h"
#include "operation_table.h"

namespace companion {

inline constexpr std::string_view kProgramName = "mz4ao";

struct Invocation {
  const operations::OperationEntry* command = nullptr;  // null with --help or --version alone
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
