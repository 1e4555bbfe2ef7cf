// mz4ao: the form's eleven operations from a shell.
#include "companion.h"
#include "io_library_c.h"
#include "standard_streams.h"

int main(int argc, char* argv[]) {
  companion::WriteStandardStreamsAsBytes();
  iolib::IoLibraryC library;
  return companion::Run(argc, argv, library, stdout, stderr);
}
