// mz4ao: the form's eleven operations from a shell.
#include <memory>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "check_library.h"
#include "companion.h"
#include "loaded_calls.h"
#include "standard_streams.h"

int main(int argc, char* argv[]) {
  companion::WriteStandardStreamsAsBytes();
  std::vector<std::string> arguments = companion::ArgumentsInUtf8(argc, argv);
  int status;
  if (arguments.size() >= 2 && arguments[1] == "check-library") {  // reads a file, calls nothing
    status = companion::CheckLibrary(std::span(arguments).subspan(2), stdout, stderr);
  } else {
    std::vector<char*> pointers;
    for (std::string& argument : arguments) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    std::unique_ptr<iolib::LoadedCalls> library;
    const auto open = [&library](std::string& problem) -> iolib::IoLibrary* {
      auto opened = iolib::LoadedCalls::Open();
      if (auto* unusable = std::get_if<iolib::UnusableLibrary>(&opened)) {
        problem = companion::UnusableLibraryText(unusable->file, unusable->problem);
        return nullptr;
      }
      library = std::move(std::get<std::unique_ptr<iolib::LoadedCalls>>(opened));
      return library.get();
    };
    status =
        companion::Run(static_cast<int>(arguments.size()), pointers.data(), open, stdout, stderr);
  }
  companion::HoldOwnConsoleOpen();
  return status;
}
