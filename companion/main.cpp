// mz4ao: the form's eleven operations from a shell.
#include <span>
#include <string>
#include <vector>

#include "check_library.h"
#include "companion.h"
#include "linked_calls.h"
#include "standard_streams.h"

int main(int argc, char* argv[]) {
  // Comes before either branch, so that both write to streams already set up.
  companion::WriteStandardStreamsAsBytes();
  std::vector<std::string> arguments = companion::ArgumentsInUtf8(argc, argv);
  int status;
  if (arguments.size() >= 2 && arguments[1] == "check-library") {  // reads a file, calls nothing
    status = companion::CheckLibrary(std::span(arguments).subspan(2), stdout, stderr);
  } else {
    // These point into the strings of arguments, which must stay unchanged while Run uses them.
    // The closing null follows the argv convention and is not counted in the size passed.
    std::vector<char*> pointers;
    for (std::string& argument : arguments) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    iolib::LinkedCalls library;
    status = companion::Run(static_cast<int>(arguments.size()), pointers.data(), library, stdout,
                            stderr);
  }
  companion::HoldOwnConsoleOpen();
  return status;
}
