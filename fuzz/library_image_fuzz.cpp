// A file offered to `mz4ao check-library`: any bytes at all, PE or ELF or neither.
#include <span>

#include "fuzz_target.h"
#include "library_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  companion::ReadLibraryImage(std::as_bytes(std::span(data, size)));
  return 0;
}
