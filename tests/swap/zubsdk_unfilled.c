/* A stand-in libzubsdk that answers every call with success and fills no cell: a read leaves
 * the value and the timeout as the caller handed them. For the record's tests it also notes
 * each change it takes, and can end its process at a chosen call:
 *   STANDIN_CHANGES  a file that gets one line per change taken, "NAME SLOT CHANNEL", before
 *                    the call returns (CHANNEL is -1 for the watchdog's calls);
 *   STANDIN_STOP     "SIGNAL:CALL" raises SIGNAL as the CALLth call (from 1) begins, and
 *                    "SIGNAL:CALL+" as it ends, its change taken. */
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "zubsdk.h"

static char port_token;
static long calls;

/* The signal and the call of STANDIN_STOP, and whether it comes as the call ends. */
static int stop_signal(long *call, int *at_end) {
  const char *text = getenv("STANDIN_STOP");
  char *end = NULL;
  long signal_number;
  if (text == NULL) return 0;
  signal_number = strtol(text, &end, 10);
  if (*end != ':') return 0;
  *call = strtol(end + 1, &end, 10);
  *at_end = *end == '+';
  return (int)signal_number;
}

static void stop_if(int at_end) {
  long call = 0;
  int stop_at_end = 0;
  const int signal_number = stop_signal(&call, &stop_at_end);
  if (signal_number != 0 && call == calls && stop_at_end == at_end) raise(signal_number);
}

static void begin(void) {
  ++calls;
  stop_if(0);
}

static int32_t end(int32_t result) {
  stop_if(1);
  return result;
}

static int32_t change(const char *name, int32_t slot, int32_t channel) {
  const char *path = getenv("STANDIN_CHANGES");
  if (path != NULL) {
    char line[96];
    const int length = snprintf(line, sizeof line, "%s %d %d\n", name, (int)slot, (int)channel);
    const int file = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (file >= 0) {
      if (write(file, line, (size_t)length) != length) perror(path);
      close(file);
    }
  }
  return end(1);
}

/* Each answer looks at the address of a change and at nothing else it is passed. */
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define UNFILLED_Open (end(1) ? &port_token : NULL)
#define UNFILLED_Close end(1)
#define UNFILLED_Command end(1)
#define UNFILLED_Slot end(1)
#define UNFILLED_WriteValue change(__func__, slot, channel)
#define UNFILLED_ReadValue end(1)
#define UNFILLED_WriteWatchdog change(__func__, slot, -1)
#define UNFILLED_ReadWatchdog end(1)
#define UNFILLED_Watchdog change(__func__, slot, -1)
#define UNFILLED_DEFINE(kind, name)                                \
  ZUBSDK_RESULT_##kind ZUBSDK_CALL name ZUBSDK_PARAMETERS_##kind { \
    begin();                                                       \
    return UNFILLED_##kind;                                        \
  }
ZUBSDK_FUNCTIONS(UNFILLED_DEFINE)
