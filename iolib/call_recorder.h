// An I/O library that sees every call: what was passed and what came back, told to Record()
// once the call is over. It answers through another library, or with none by itself, as its
// answer fields say. The tests' recording library and the companion's runs (its dry run too)
// are this one recorder with their own Record().
#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>

#include "io_library.h"

namespace iolib {

enum class CallKind {
#define IOLIB_KIND(kind) kind,
  ZUBSDK_KINDS(IOLIB_KIND)
#undef IOLIB_KIND
};

// One call, with the fields its kind has (zubsdk_functions.h).
struct Call {
  Call(CallKind callKind, const char* callName) : kind(callKind), name(callName) {}

  CallKind kind;
  const char* name;

  std::string connection;  // Open
  bool ownPort = true;     // through the port: the handle Open gave, not another
  std::int32_t slot = 0;   // Slot, and every call through the port but Command
  std::int32_t channel = 0;
  std::int32_t totalChannels = 0;
  float value = 0.0f;       // WriteValue: the value; ReadValue: the cell as the call found it
  std::int32_t enable = 0;  // WriteWatchdog
  std::int32_t timeout = 0;
  std::int32_t mode = 0;
  std::string command;  // Command: all commandSize bytes
  std::uint32_t replySize = 0;
  bool replyZeroed = true;

  std::int32_t result = 0;                   // Open: 1 for a handle, 0 for none
  std::optional<float> valueRead;            // ReadValue: what a successful call gave
  std::optional<std::uint32_t> timeoutRead;  // ReadWatchdog: likewise
};

// What a read's cells hold before the call when the recorder presets them: no module holds a
// NaN, and no timeout can be set this high, so a read that answers success and leaves them so
// gave no value.
inline constexpr float kUnfilledValue = std::numeric_limits<float>::quiet_NaN();
inline constexpr std::uint32_t kUnfilledTimeout = 0xFFFFFFFFu;

class CallRecorder : public IoLibrary {
 public:
  // Null: the recorder answers by itself.
  explicit CallRecorder(IoLibrary* library = nullptr) : library_(library) {}

  // How the recorder answers by itself. A zero result fails the call of that name (Open gives
  // openedHandle whatever); a successful read fills its cells with these values when fillsCell
  // says so, and Command copies replyBytes into the reply buffer, at most its size.
  std::map<std::string, std::int32_t> results;
  float cellValue = 0.0f;
  bool fillsCell = true;
  std::uint32_t watchdogTimeout = 0;
  std::string replyBytes;
  Handle openedHandle = reinterpret_cast<Handle>(0x5a5a);
  // A read passed on to another library has its cells set to kUnfilledValue and
  // kUnfilledTimeout first, and the call notes what they hold after it.
  bool presetsCells = false;

#define IOLIB_RECORDED(kind, name) ZUBSDK_RESULT_##kind name ZUBSDK_PARAMETERS_##kind override;
  ZUBSDK_FUNCTIONS(IOLIB_RECORDED)
#undef IOLIB_RECORDED

 protected:
  virtual void Record(const Call& call) = 0;
  // Told each call before it is made, its arguments in place; false withholds it: the call then
  // answers 0 (Open no handle) without being made, and is recorded so.
  virtual bool Begin(const Call& /*call*/) { return true; }

 private:
  // One per kind: the call recorded, answered through `forward` or by the recorder itself.
#define IOLIB_ANSWER(kind)                                                           \
  using Forward##kind = ZUBSDK_RESULT_##kind(IoLibrary::*) ZUBSDK_PARAMETERS_##kind; \
  ZUBSDK_RESULT_##kind On##kind(const char* name, Forward##kind forward,             \
                                ZUBSDK_PARAMETER_LIST(kind));
  ZUBSDK_KINDS(IOLIB_ANSWER)
#undef IOLIB_ANSWER

  // The call answered through `forward` or by the recorder's own result, then recorded; a read
  // has its cells preset (`preset`) before it is passed on, or fills them by itself (`fill`),
  // and `note` puts what they got into the call.
  template <typename Forward>
  std::int32_t Answer(Call& call, Forward forward);
  template <typename Forward, typename Preset, typename Fill, typename Note>
  std::int32_t AnswerRead(Call& call, Forward forward, Preset preset, Fill fill, Note note);

  std::int32_t Result(const char* name) const;
  void PortCall(Call& call, Handle port, std::int32_t slot) const;
  void ValueCall(Call& call, Handle port, std::int32_t slot, std::int32_t channel,
                 std::int32_t totalChannels) const;

  IoLibrary* library_;
};

}  // namespace iolib
