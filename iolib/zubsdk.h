// The controller maker's I/O library, as this program calls it. Linked by
// name (libzubsdk), so any build with these functions can take its place.
#ifndef ZUBSDK_H
#define ZUBSDK_H

#include <stdint.h>

#if defined(_WIN32) && defined(ZUBSDK_BUILDING)
#define ZUBSDK_API __declspec(dllexport)
#elif defined(_WIN32)
#define ZUBSDK_API __declspec(dllimport)
#elif defined(ZUBSDK_BUILDING)
#define ZUBSDK_API __attribute__((visibility("default")))
#else
#define ZUBSDK_API
#endif

/* The calling convention: the maker's 32-bit Windows DLL uses __stdcall (build with
 * ZUBSDK_STDCALL to match it); x64 and other targets have only one. */
#if defined(_WIN32) && !defined(_WIN64) && defined(ZUBSDK_STDCALL)
#define ZUBSDK_CALL __stdcall
#else
#define ZUBSDK_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Opaque port handle; NULL is never a valid port. */
typedef void *ZUB_HANDLE;

/* Every result is zero on failure and non-zero on success. */
ZUBSDK_API ZUB_HANDLE ZUBSDK_CALL uart_Open(const char *connection);
ZUBSDK_API int32_t ZUBSDK_CALL uart_Close(ZUB_HANDLE port);
ZUBSDK_API int32_t ZUBSDK_CALL uart_SendCmdExt(ZUB_HANDLE port, const char *command,
                                               uint32_t commandSize, char *reply,
                                               uint32_t replySize);
ZUBSDK_API int32_t ZUBSDK_CALL zub_ChangeSlot(uint8_t slot);

ZUBSDK_API int32_t ZUBSDK_CALL zub_WriteAO(ZUB_HANDLE port, int32_t slot, int32_t channel,
                                           int32_t totalChannels, float value);
ZUBSDK_API int32_t ZUBSDK_CALL zub_ReadAO(ZUB_HANDLE port, int32_t slot, int32_t channel,
                                          int32_t totalChannels, float *value);

/* Timeouts are in tenths of a second. */
ZUBSDK_API int32_t ZUBSDK_CALL zub_SetModuleWDTConfig(ZUB_HANDLE port, int32_t slot, int32_t enable,
                                                      int32_t timeout, int32_t mode);
ZUBSDK_API int32_t ZUBSDK_CALL zub_GetModuleWDTConfig(ZUB_HANDLE port, int32_t slot,
                                                      uint32_t *enabled, uint32_t *timeout,
                                                      uint32_t *state);
ZUBSDK_API int32_t ZUBSDK_CALL zub_ResetModuleWDT(ZUB_HANDLE port, int32_t slot);
ZUBSDK_API int32_t ZUBSDK_CALL zub_RefreshModuleWDT(ZUB_HANDLE port, int32_t slot);

ZUBSDK_API int32_t ZUBSDK_CALL zub_ReadModulePowerOnValueAO(ZUB_HANDLE port, int32_t slot,
                                                            int32_t channel, int32_t totalChannels,
                                                            float *value);
ZUBSDK_API int32_t ZUBSDK_CALL zub_WriteModulePowerOnValueAO(ZUB_HANDLE port, int32_t slot,
                                                             int32_t channel, int32_t totalChannels,
                                                             float value);
ZUBSDK_API int32_t ZUBSDK_CALL zub_ReadModuleSafeValueAO(ZUB_HANDLE port, int32_t slot,
                                                         int32_t channel, int32_t totalChannels,
                                                         float *value);
ZUBSDK_API int32_t ZUBSDK_CALL zub_WriteModuleSafeValueAO(ZUB_HANDLE port, int32_t slot,
                                                          int32_t channel, int32_t totalChannels,
                                                          float value);

#ifdef __cplusplus
}
#endif

#endif
