// Prints what channel 1 of slot 3 reads through whichever ZUBSDK.dll the loader found, called
// as the programs call it: 0 on the simulated rack, 42 on the stand-in.
#include <cstdio>

#include "linked_calls.h"

int main() {
  iolib::LinkedCalls library;
  float value = -1.0f;
  iolib::Handle port = library.uart_Open("");
  const std::int32_t read = library.zub_ReadAO(port, 3, 1, 4, &value);
  library.uart_Close(port);
  if (read == 0) {
    std::fputs("the read failed\n", stderr);
    return 1;
  }
  std::printf("%g\n", static_cast<double>(value));
  return 0;
}
