// mz4ao: the form's eleven operations from a shell.
#include <string>
#include <vector>

#include "companion.h"
#include "linked_io_library.h"
#include "standard_streams.h"

int main(int argc, char* argv[]) {
  companion::WriteStandardStreamsAsBytes();
  std::vector<std::string> arguments = companion::ArgumentsInUtf8(argc, argv);
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  iolib::LinkedIoLibrary library;
  return companion::Run(static_cast<int>(arguments.size()), pointers.data(), library, stdout,
                        stderr);
}
