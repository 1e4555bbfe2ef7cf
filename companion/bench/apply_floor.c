/* The benchmark's floor for mz4ao apply: reads a plan of write-safe rows and makes the calls
 * that apply with its read-back makes, and nothing else: per row one port for the write and
 * one for the read, and the value read compared with the one written.
 * Usage: apply_floor PLAN, whose rows are "write-safe,SLOT,CHANNEL,VALUE,,TOTAL". */
#include <stdio.h>

#include "zubsdk.h"

int main(int argc, char *argv[]) {
  if (argc != 2) return 2;
  FILE *plan = fopen(argv[1], "r");
  if (plan == NULL) return 2;
  char header[128];
  if (fgets(header, sizeof header, plan) == NULL) return 2;
  int slot, channel, total, rows = 0, failed = 0;
  float value;
  while (fscanf(plan, "write-safe,%d,%d,%f,,%d\n", &slot, &channel, &value, &total) == 4) {
    ZUB_HANDLE port = uart_Open("");
    const int32_t written = zub_WriteModuleSafeValueAO(port, slot, channel, total, value);
    uart_Close(port);
    float held = 0.0f;
    port = uart_Open("");
    const int32_t read = zub_ReadModuleSafeValueAO(port, slot, channel, total, &held);
    uart_Close(port);
    if (written == 0 || read == 0 || held != value) ++failed;
    ++rows;
  }
  fclose(plan);
  fprintf(stderr, "apply_floor: %d rows, %d failed\n", rows, failed);
  return failed != 0;
}
