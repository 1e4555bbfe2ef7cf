/*
 * Notes each call made to the I/O library in a Call and answers it, from the real library where
 * library_ is set and otherwise from results set beforehand. The generated methods hand their name
 * and member pointer to the On method of their kind, which fills in the arguments and leaves the
 * rest to Answer or AnswerRead. There Begin decides whether the call goes ahead, and Record takes
 * it with its result; OnOpen does these steps itself, since it returns a handle.
 */
#include "call_recorder.h"

#include <algorithm>
#include <cstring>

namespace iolib {

// For a function F of kind Slot this defines CallRecorder::F, which returns OnSlot("F",
// &IoLibrary::F, ...). The name as text is also the key that Result looks up.
#define IOLIB_DEFINE(kind, name)                                      \
  ZUBSDK_RESULT_##kind CallRecorder::name ZUBSDK_PARAMETERS_##kind {  \
    return On##kind(#name, &IoLibrary::name, ZUBSDK_ARGUMENTS(kind)); \
  }
ZUBSDK_FUNCTIONS(IOLIB_DEFINE)
#undef IOLIB_DEFINE

std::int32_t CallRecorder::Result(const char* name) const {
  // A function without an entry succeeds with 1, so only other results need to be set.
  const auto it = results.find(name);
  return it != results.end() ? it->second : 1;
}

// Notes whether the port is the handle that OnOpen last gave out, rather than the handle itself.
void CallRecorder::PortCall(Call& call, Handle port, std::int32_t slot) const {
  call.ownPort = port == openedHandle;
  call.slot = slot;
}

void CallRecorder::ValueCall(Call& call, Handle port, std::int32_t slot, std::int32_t channel,
                             std::int32_t totalChannels) const {
  PortCall(call, port, slot);
  call.channel = channel;
  call.totalChannels = totalChannels;
}

// When Begin refuses, the result is 0 and neither the library nor the set results are asked.
// Record comes last, so that the Call it takes already has its result.
template <typename Forward>
std::int32_t CallRecorder::Answer(Call& call, Forward forward) {
  if (!Begin(call)) {
    call.result = 0;
  } else {
    call.result = library_ != nullptr ? forward(*library_) : Result(call.name);
  }
  Record(call);
  return call.result;
}

// Answer for calls that write into the caller's cells. preset marks the cells before the library
// is called, fill stands in for the library, and note copies what the cells hold into the Call.
template <typename Forward, typename Preset, typename Fill, typename Note>
std::int32_t CallRecorder::AnswerRead(Call& call, Forward forward, Preset preset, Fill fill,
                                      Note note) {
  if (!Begin(call)) {
    call.result = 0;
  } else if (library_ != nullptr) {
    // A library that reports success without writing the cell then shows up in the record as the
    // unfilled mark.
    if (presetsCells) preset();
    call.result = forward(*library_);
    // After a failure the cells are not read, and the Call keeps its initial values there.
    if (call.result != 0) note();
  } else {
    call.result = Result(call.name);
    // With fillsCell off the call succeeds but leaves the caller's cell as it was, and nothing is
    // noted as read.
    if (call.result != 0 && fillsCell) {
      fill();
      note();
    }
  }
  Record(call);
  return call.result;
}

ZUBSDK_RESULT_Open CallRecorder::OnOpen(const char* name, ForwardOpen forward,
                                        ZUBSDK_PARAMETER_LIST(Open)) {
  Call call{CallKind::Open, name};
  // A null connection leaves the field at its initial value, as a string cannot be made from null.
  if (connection != nullptr) call.connection = connection;
  if (!Begin(call)) {
    // A refused open returns null but leaves openedHandle alone, so later calls are still compared
    // with the earlier handle.
    call.result = 0;
    Record(call);
    return nullptr;
  }
  // Another library's handle is the one its later calls are told apart by.
  if (library_ != nullptr) openedHandle = (library_->*forward)(connection);
  // The Call holds 1 or 0 in place of the handle. Without a library, a null openedHandle set
  // beforehand makes the open fail.
  call.result = openedHandle != nullptr ? 1 : 0;
  Record(call);
  return openedHandle;
}

ZUBSDK_RESULT_Close CallRecorder::OnClose(const char* name, ForwardClose forward,
                                          ZUBSDK_PARAMETER_LIST(Close)) {
  Call call{CallKind::Close, name};
  call.ownPort = port == openedHandle;
  return Answer(call, [&](IoLibrary& library) { return (library.*forward)(port); });
}

ZUBSDK_RESULT_Command CallRecorder::OnCommand(const char* name, ForwardCommand forward,
                                              ZUBSDK_PARAMETER_LIST(Command)) {
  Call call{CallKind::Command, name};
  call.ownPort = port == openedHandle;
  // Taken with its size, so that a NUL byte inside the command is kept.
  call.command.assign(command, commandSize);
  call.replySize = replySize;
  // Must be looked at before anything is written to the reply, or it would describe the answer and
  // not the caller's buffer.
  call.replyZeroed = std::all_of(reply, reply + replySize, [](char c) { return c == '\0'; });
  // Copies no more than fits: 10 reply bytes into a buffer of 4 give the first 4, with no NUL
  // added.
  if (library_ == nullptr)  // the reply bytes even when the call fails, as a module may leave them
    std::memcpy(reply, replyBytes.data(), std::min<std::size_t>(replyBytes.size(), replySize));
  return Answer(call, [&](IoLibrary& library) {
    return (library.*forward)(port, command, commandSize, reply, replySize);
  });
}

ZUBSDK_RESULT_Slot CallRecorder::OnSlot(const char* name, ForwardSlot forward,
                                        ZUBSDK_PARAMETER_LIST(Slot)) {
  Call call{CallKind::Slot, name};
  call.slot = slot;
  return Answer(call, [&](IoLibrary& library) { return (library.*forward)(slot); });
}

ZUBSDK_RESULT_WriteValue CallRecorder::OnWriteValue(const char* name, ForwardWriteValue forward,
                                                    ZUBSDK_PARAMETER_LIST(WriteValue)) {
  Call call{CallKind::WriteValue, name};
  ValueCall(call, port, slot, channel, totalChannels);
  call.value = value;
  return Answer(call, [&](IoLibrary& library) {
    return (library.*forward)(port, slot, channel, totalChannels, value);
  });
}

ZUBSDK_RESULT_ReadValue CallRecorder::OnReadValue(const char* name, ForwardReadValue forward,
                                                  ZUBSDK_PARAMETER_LIST(ReadValue)) {
  Call call{CallKind::ReadValue, name};
  ValueCall(call, port, slot, channel, totalChannels);
  // What the caller left in the cell before the call; valueRead holds what was there after a
  // successful one.
  call.value = *value;
  return AnswerRead(
      call,
      [&](IoLibrary& library) {
        return (library.*forward)(port, slot, channel, totalChannels, value);
      },
      [&] { *value = kUnfilledValue; }, [&] { *value = cellValue; },
      [&] { call.valueRead = *value; });
}

ZUBSDK_RESULT_WriteWatchdog CallRecorder::OnWriteWatchdog(const char* name,
                                                          ForwardWriteWatchdog forward,
                                                          ZUBSDK_PARAMETER_LIST(WriteWatchdog)) {
  Call call{CallKind::WriteWatchdog, name};
  PortCall(call, port, slot);
  call.enable = enable;
  call.timeout = timeout;
  call.mode = mode;
  return Answer(call, [&](IoLibrary& library) {
    return (library.*forward)(port, slot, enable, timeout, mode);
  });
}

ZUBSDK_RESULT_ReadWatchdog CallRecorder::OnReadWatchdog(const char* name,
                                                        ForwardReadWatchdog forward,
                                                        ZUBSDK_PARAMETER_LIST(ReadWatchdog)) {
  Call call{CallKind::ReadWatchdog, name};
  PortCall(call, port, slot);
  // All three cells get the mark and a filling, but only the timeout goes into the record.
  return AnswerRead(
      call,
      [&](IoLibrary& library) { return (library.*forward)(port, slot, enabled, timeout, state); },
      [&] { *enabled = *timeout = *state = kUnfilledTimeout; },
      [&] {
        *enabled = 1;
        *timeout = watchdogTimeout;
        *state = 0;
      },
      [&] { call.timeoutRead = *timeout; });
}

ZUBSDK_RESULT_Watchdog CallRecorder::OnWatchdog(const char* name, ForwardWatchdog forward,
                                                ZUBSDK_PARAMETER_LIST(Watchdog)) {
  Call call{CallKind::Watchdog, name};
  PortCall(call, port, slot);
  return Answer(call, [&](IoLibrary& library) { return (library.*forward)(port, slot); });
}

}  // namespace iolib
