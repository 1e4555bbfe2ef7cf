/* A stand-in libzubsdk: every call succeeds and every read reports 42.0, so a
 * program that shows 42 is plainly talking to this build and not the simulated rack. */
#include <stddef.h>

#include "zubsdk.h"

#define CONSTANT_VALUE 42.0f
#define CONSTANT_TIMEOUT 42u

static char port_token;

ZUB_HANDLE ZUBSDK_CALL uart_Open(const char *connection) {
  (void)connection;
  return &port_token;
}

int32_t ZUBSDK_CALL uart_Close(ZUB_HANDLE port) {
  (void)port;
  return 1;
}

/* Answers any command as a module named K42, cut at replySize like a real reply. */
int32_t ZUBSDK_CALL uart_SendCmdExt(ZUB_HANDLE port, const char *command, uint32_t commandSize,
                                    char *reply, uint32_t replySize) {
  static const char answer[] = "!00K42";
  uint32_t i;
  (void)port;
  (void)command;
  (void)commandSize;
  for (i = 0; reply != NULL && i < replySize && i < sizeof answer; ++i) {
    reply[i] = answer[i];
  }
  return 1;
}

int32_t ZUBSDK_CALL zub_ChangeSlot(uint8_t slot) {
  (void)slot;
  return 1;
}

static int32_t report(float *value) {
  if (value != NULL) {
    *value = CONSTANT_VALUE;
  }
  return 1;
}

int32_t ZUBSDK_CALL zub_WriteAO(ZUB_HANDLE port, int32_t slot, int32_t channel,
                                int32_t totalChannels, float value) {
  (void)port;
  (void)slot;
  (void)channel;
  (void)totalChannels;
  (void)value;
  return 1;
}

int32_t ZUBSDK_CALL zub_ReadAO(ZUB_HANDLE port, int32_t slot, int32_t channel,
                               int32_t totalChannels, float *value) {
  (void)port;
  (void)slot;
  (void)channel;
  (void)totalChannels;
  return report(value);
}

int32_t ZUBSDK_CALL zub_SetModuleWDTConfig(ZUB_HANDLE port, int32_t slot, int32_t enable,
                                           int32_t timeout, int32_t mode) {
  (void)port;
  (void)slot;
  (void)enable;
  (void)timeout;
  (void)mode;
  return 1;
}

/* On, 4.2 s, running normally. */
int32_t ZUBSDK_CALL zub_GetModuleWDTConfig(ZUB_HANDLE port, int32_t slot, uint32_t *enabled,
                                           uint32_t *timeout, uint32_t *state) {
  (void)port;
  (void)slot;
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

int32_t ZUBSDK_CALL zub_ResetModuleWDT(ZUB_HANDLE port, int32_t slot) {
  (void)port;
  (void)slot;
  return 1;
}

int32_t ZUBSDK_CALL zub_RefreshModuleWDT(ZUB_HANDLE port, int32_t slot) {
  (void)port;
  (void)slot;
  return 1;
}

int32_t ZUBSDK_CALL zub_ReadModulePowerOnValueAO(ZUB_HANDLE port, int32_t slot, int32_t channel,
                                                 int32_t totalChannels, float *value) {
  (void)port;
  (void)slot;
  (void)channel;
  (void)totalChannels;
  return report(value);
}

int32_t ZUBSDK_CALL zub_WriteModulePowerOnValueAO(ZUB_HANDLE port, int32_t slot, int32_t channel,
                                                  int32_t totalChannels, float value) {
  (void)port;
  (void)slot;
  (void)channel;
  (void)totalChannels;
  (void)value;
  return 1;
}

int32_t ZUBSDK_CALL zub_ReadModuleSafeValueAO(ZUB_HANDLE port, int32_t slot, int32_t channel,
                                              int32_t totalChannels, float *value) {
  (void)port;
  (void)slot;
  (void)channel;
  (void)totalChannels;
  return report(value);
}

/* Left out, the build is a library that lacks one function, which the program must refuse. */
#ifndef ZUBSDK_LEAVE_OUT_SAFE_WRITE
int32_t ZUBSDK_CALL zub_WriteModuleSafeValueAO(ZUB_HANDLE port, int32_t slot, int32_t channel,
                                               int32_t totalChannels, float value) {
  (void)port;
  (void)slot;
  (void)channel;
  (void)totalChannels;
  (void)value;
  return 1;
}
#endif
