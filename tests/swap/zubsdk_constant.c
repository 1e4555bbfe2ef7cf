/* A stand-in libzubsdk: every call succeeds and every read reports 42.0, so a
 * program that shows 42 is plainly talking to this build and not the simulated rack. */
#include <stddef.h>

#include "zubsdk.h"

/* Left out, the build is a library that lacks one function, which the program must refuse:
 * under another name, which nothing declares for export. */
#ifdef ZUBSDK_LEAVE_OUT_SAFE_WRITE
#define zub_WriteModuleSafeValueAO constant_left_out
#endif

#define CONSTANT_VALUE 42.0f
#define CONSTANT_TIMEOUT 42u

static char port_token;

/* Answers any command as a module named K42, cut at replySize like a real reply. */
static int32_t answer(char *reply, uint32_t replySize) {
  static const char text[] = "!00K42";
  uint32_t i;
  for (i = 0; reply != NULL && i < replySize && i < sizeof text; ++i) {
    reply[i] = text[i];
  }
  return 1;
}

static int32_t report(float *value) {
  if (value != NULL) {
    *value = CONSTANT_VALUE;
  }
  return 1;
}

/* On, 4.2 s, running normally. */
static int32_t report_watchdog(uint32_t *enabled, uint32_t *timeout, uint32_t *state) {
  if (enabled != NULL) {
    *enabled = 1;
  }
  if (timeout != NULL) {
    *timeout = CONSTANT_TIMEOUT;
  }
  if (state != NULL) {
    *state = 0;
  }
  return 1;
}

/* Each answer looks at the cells it fills and at nothing else it is passed. */
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define CONSTANT_Open &port_token
#define CONSTANT_Close 1
#define CONSTANT_Command answer(reply, replySize)
#define CONSTANT_Slot 1
#define CONSTANT_WriteValue 1
#define CONSTANT_ReadValue report(value)
#define CONSTANT_WriteWatchdog 1
#define CONSTANT_ReadWatchdog report_watchdog(enabled, timeout, state)
#define CONSTANT_Watchdog 1
#define CONSTANT_DEFINE(kind, name) \
  ZUBSDK_RESULT_##kind ZUBSDK_CALL name ZUBSDK_PARAMETERS_##kind { return CONSTANT_##kind; }
ZUBSDK_FUNCTIONS(CONSTANT_DEFINE)
