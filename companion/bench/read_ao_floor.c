/* The benchmark's floor: the library calls of mz4ao read-ao and nothing else.
 * Usage: read_ao_floor [SLOT FIRST LAST TOTAL [REPEATS]] reads channels FIRST..LAST of
 * SLOT, REPEATS times over (once by default), one port per channel, and prints the lines
 * mz4ao prints; without arguments, channel 1 of slot 3 with 4 channels. */
#include <stdio.h>
#include <stdlib.h>

#include "zubsdk.h"

int main(int argc, char *argv[]) {
  const int listed = argc == 5 || argc == 6;
  const int32_t slot = listed ? atoi(argv[1]) : 3;
  const int32_t first = listed ? atoi(argv[2]) : 1;
  const int32_t last = listed ? atoi(argv[3]) : 1;
  const int32_t total = listed ? atoi(argv[4]) : 4;
  const int repeats = argc == 6 ? atoi(argv[5]) : 1;
  int status = 0;
  for (int round = 0; round < repeats; ++round) {
    for (int32_t channel = first; channel <= last; ++channel) {
      float value = 0.0f;
      ZUB_HANDLE port = uart_Open("");
      const int32_t result = zub_ReadAO(port, slot, channel, total, &value);
      uart_Close(port);
      if (result == 0) {
        fprintf(stderr, "read_ao_floor: slot %d channel %d: Read AO error\n", (int)slot,
                (int)channel);
        status = 1;
      } else {
        printf("slot %d channel %d: Read AO: %.4f\n", (int)slot, (int)channel, (double)value);
      }
    }
  }
  return status;
}
