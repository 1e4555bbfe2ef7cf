/* The I/O library's fourteen functions, written here once. Every other list of them (the C
 * prototypes, the C++ seam, its forwarders and recorder, the simulated library's exports, the
 * check of a library's names) is made from this one by the preprocessor:
 *
 *   ZUBSDK_FUNCTIONS(X) expands X(KIND, NAME) for each function, in the library's own order.
 *
 * KIND says what the call does; calls of one kind have one signature:
 *   ZUBSDK_RESULT_##KIND      the result type,
 *   ZUBSDK_PARAMETERS_##KIND  the parameter list, with its parentheses,
 *   ZUBSDK_PARAMETER_LIST(KIND) the same without them, to put more parameters before it,
 *   ZUBSDK_ARGUMENTS(KIND)    its names alone, for a body that passes them on.
 * ZUBSDK_KINDS(X) expands X(KIND) for each kind. Every result is zero (null) on failure. */
#ifndef ZUBSDK_FUNCTIONS_H
#define ZUBSDK_FUNCTIONS_H

#include <stdint.h>

/* Opaque port handle; NULL is never a valid port. */
typedef void *ZUB_HANDLE;

#define ZUBSDK_FUNCTIONS(X)                    \
  X(Open, uart_Open)                           \
  X(Close, uart_Close)                         \
  X(Command, uart_SendCmdExt)                  \
  X(Slot, zub_ChangeSlot)                      \
  X(WriteValue, zub_WriteAO)                   \
  X(ReadValue, zub_ReadAO)                     \
  X(WriteWatchdog, zub_SetModuleWDTConfig)     \
  X(ReadWatchdog, zub_GetModuleWDTConfig)      \
  X(Watchdog, zub_ResetModuleWDT)              \
  X(Watchdog, zub_RefreshModuleWDT)            \
  X(ReadValue, zub_ReadModulePowerOnValueAO)   \
  X(WriteValue, zub_WriteModulePowerOnValueAO) \
  X(ReadValue, zub_ReadModuleSafeValueAO)      \
  X(WriteValue, zub_WriteModuleSafeValueAO)

/* clang-format off */
#define ZUBSDK_KINDS(X) \
  X(Open)               \
  X(Close)              \
  X(Command)            \
  X(Slot)               \
  X(WriteValue)         \
  X(ReadValue)          \
  X(WriteWatchdog)      \
  X(ReadWatchdog)       \
  X(Watchdog)
/* clang-format on */

/* Opens the port ("" is the controller's own backplane), or closes it. */
#define ZUBSDK_RESULT_Open ZUB_HANDLE
#define ZUBSDK_PARAMETERS_Open (const char *connection)
#define ZUBSDK_ARGUMENTS_Open (connection)
#define ZUBSDK_RESULT_Close int32_t
#define ZUBSDK_PARAMETERS_Close (ZUB_HANDLE port)
#define ZUBSDK_ARGUMENTS_Close (port)

/* Sends commandSize bytes to the selected slot's module; its answer fills at most replySize. */
#define ZUBSDK_RESULT_Command int32_t
#define ZUBSDK_PARAMETERS_Command \
  (ZUB_HANDLE port, const char *command, uint32_t commandSize, char *reply, uint32_t replySize)
#define ZUBSDK_ARGUMENTS_Command (port, command, commandSize, reply, replySize)
/* Selects the slot the next command talks to. */
#define ZUBSDK_RESULT_Slot int32_t
#define ZUBSDK_PARAMETERS_Slot (uint8_t slot)
#define ZUBSDK_ARGUMENTS_Slot (slot)

/* A channel's value: written, or read into the cell. */
#define ZUBSDK_RESULT_WriteValue int32_t
#define ZUBSDK_PARAMETERS_WriteValue \
  (ZUB_HANDLE port, int32_t slot, int32_t channel, int32_t totalChannels, float value)
#define ZUBSDK_ARGUMENTS_WriteValue (port, slot, channel, totalChannels, value)
#define ZUBSDK_RESULT_ReadValue int32_t
#define ZUBSDK_PARAMETERS_ReadValue \
  (ZUB_HANDLE port, int32_t slot, int32_t channel, int32_t totalChannels, float *value)
#define ZUBSDK_ARGUMENTS_ReadValue (port, slot, channel, totalChannels, value)

/* A module's watchdog, its timeout in tenths of a second: set, read into the cells, or reset
 * (or refreshed). */
#define ZUBSDK_RESULT_WriteWatchdog int32_t
#define ZUBSDK_PARAMETERS_WriteWatchdog \
  (ZUB_HANDLE port, int32_t slot, int32_t enable, int32_t timeout, int32_t mode)
#define ZUBSDK_ARGUMENTS_WriteWatchdog (port, slot, enable, timeout, mode)
#define ZUBSDK_RESULT_ReadWatchdog int32_t
#define ZUBSDK_PARAMETERS_ReadWatchdog \
  (ZUB_HANDLE port, int32_t slot, uint32_t * enabled, uint32_t * timeout, uint32_t * state)
#define ZUBSDK_ARGUMENTS_ReadWatchdog (port, slot, enabled, timeout, state)
#define ZUBSDK_RESULT_Watchdog int32_t
#define ZUBSDK_PARAMETERS_Watchdog (ZUB_HANDLE port, int32_t slot)
#define ZUBSDK_ARGUMENTS_Watchdog (port, slot)

#define ZUBSDK_PARAMETER_LIST(kind) ZUBSDK_UNPARENTHESISED(ZUBSDK_PARAMETERS_##kind)
#define ZUBSDK_ARGUMENTS(kind) ZUBSDK_UNPARENTHESISED(ZUBSDK_ARGUMENTS_##kind)
#define ZUBSDK_UNPARENTHESISED(list) ZUBSDK_LIST list
#define ZUBSDK_LIST(...) __VA_ARGS__

#endif
