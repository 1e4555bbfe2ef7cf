/* Prints what channel 1 of slot 3 reads through whichever ZUBSDK.dll the loader found:
 * 0 on the simulated rack, 42 on the stand-in. */
#include <stdio.h>

#include "zubsdk.h"

int main(void) {
  float value = -1.0f;
  ZUB_HANDLE port = uart_Open("");
  int32_t read = zub_ReadAO(port, 3, 1, 4, &value);
  uart_Close(port);
  if (read == 0) {
    fputs("the read failed\n", stderr);
    return 1;
  }
  printf("%g\n", (double)value);
  return 0;
}
