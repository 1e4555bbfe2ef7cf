// libzubsdk on the machine's shared rack (SharedRack, found by FindRack on the first call).
// Calls from this process's threads take turns on one mutex; the rack's own lock serialises
// them with other processes. No exception leaves a call: a rack that cannot be used fails the
// call and says why on standard error, once for each new reason, and again when a fault comes
// back after it was mended. A layout that does not read stops only a power-up: it is said once
// for as long as it lasts, and the calls go on. A call on a handle that is not this process's open
// port fails at once, without the rack, so an operation whose open failed ends without further
// waits.
#include "zubsdk.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include "console_text.h"
#endif

#include <cstdio>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>

#include "backplane.h"
#include "rack_file.h"
#include "shared_rack.h"
#include "visible_text.h"

static_assert(std::is_same_v<ZUB_HANDLE, zubsim::Handle>);

namespace {

struct Rack {
  std::mutex mutex;
  std::optional<zubsim::SharedRack> shared;
  std::string reported;        // the last reason given on standard error, until mended
  std::string layoutReported;  // likewise for a layout that does not read
  zubsim::RackError::Stops stops = zubsim::RackError::Stops::EveryCall;
};

// One line on standard error, as the program's own lines beside it are written: on Windows a
// console shows every character of it whatever its code page, and a file gets CR LF. A stream
// in text mode makes the CR itself; the companion's are in binary mode.
void SayOnStandardError(const std::string &line) {
#ifdef _WIN32
  std::fflush(stderr);
  const int descriptor = _fileno(stderr);
  const int mode = descriptor >= 0 ? _setmode(descriptor, _O_BINARY) : -1;
  if (mode != -1 && mode != _O_BINARY) _setmode(descriptor, mode);
  companion::WriteText(stderr, line + (mode == _O_BINARY ? "\r\n" : "\n"));
#else
  std::fputs((line + '\n').c_str(), stderr);
#endif
}

void Report(Rack &rack, const std::string &reason, zubsim::RackError::Stops stops) {
  if (rack.reported == reason) return;
  rack.reported = reason;
  rack.stops = stops;
  // A path in the reason may hold anything, a line break or an escape sequence.
  SayOnStandardError("libzubsdk: " + platform::VisibleText(reason) + "; " +
                     (stops == zubsim::RackError::Stops::Changes
                          ? "every call that changes the rack fails"
                          : "every call fails") +
                     " until this is mended");
}

// Mended once a call of the kind the fault stopped has gone through.
void ForgetMended(Rack &rack, zubsim::SharedRack::CallCounts before) {
  const zubsim::SharedRack::CallCounts after = rack.shared->Counts();
  const bool mended = rack.stops == zubsim::RackError::Stops::Changes
                          ? after.writes != before.writes
                          : after.calls != before.calls;
  if (mended) rack.reported.clear();
}

Rack &TheRack() {
  static Rack rack;
  return rack;
}

// Not the place for the static: each instantiation would get a rack of its own.
template <typename Call>
auto OnRack(Call call) -> std::invoke_result_t<Call, zubsim::SharedRack &> {
  Rack &rack = TheRack();
  const std::lock_guard lock(rack.mutex);
  try {
    if (!rack.shared) {
      const zubsim::RackLocation where = zubsim::FindRack();
      rack.shared.emplace(where.file, where.isDefault);
    }
    const zubsim::SharedRack::CallCounts before = rack.shared->Counts();
    auto result = call(*rack.shared);
    if (!rack.reported.empty()) ForgetMended(rack, before);
    if (const std::string &fault = rack.shared->LayoutFault(); fault != rack.layoutReported) {
      rack.layoutReported = fault;
      if (!fault.empty()) {
        std::fprintf(stderr, "libzubsdk: %s; the rack keeps the modules it has until it reads\n",
                     fault.c_str());
      }
    }
    return result;
  } catch (const zubsim::RackError &e) {
    Report(rack, e.what(), e.stops());
  } catch (const std::exception &e) {
    Report(rack, e.what(), zubsim::RackError::Stops::EveryCall);
  }
  return {};
}

// A call through the port.
template <typename Call>
auto OnBackplane(ZUB_HANDLE port, Call call) {
  return OnRack([&](zubsim::SharedRack &rack) -> std::invoke_result_t<Call, zubsim::Backplane &> {
    if (!rack.HoldsPort(port)) return {};
    return rack.Run(call);
  });
}

}  // namespace

// Each function's body by its kind: the port's own calls on the rack, the rest through the
// port, but for the selected slot, which is this process's alone.
#define ZUBSIM_CALL_Open(name) \
  OnRack([&](zubsim::SharedRack &rack) { return rack.Open(connection); })
#define ZUBSIM_CALL_Close(name) OnRack([&](zubsim::SharedRack &rack) { return rack.Close(port); })
#define ZUBSIM_CALL_Slot(name)                                                \
  OnRack([&](zubsim::SharedRack &rack) {                                      \
    return rack.RunLocal([&](zubsim::Backplane &b) { return b.name(slot); }); \
  })
#define ZUBSIM_THROUGH_PORT(kind, name) \
  OnBackplane(port, [&](zubsim::Backplane &b) { return b.name(ZUBSDK_ARGUMENTS(kind)); })
#define ZUBSIM_CALL_Command(name) ZUBSIM_THROUGH_PORT(Command, name)
#define ZUBSIM_CALL_WriteValue(name) ZUBSIM_THROUGH_PORT(WriteValue, name)
#define ZUBSIM_CALL_ReadValue(name) ZUBSIM_THROUGH_PORT(ReadValue, name)
#define ZUBSIM_CALL_WriteWatchdog(name) ZUBSIM_THROUGH_PORT(WriteWatchdog, name)
#define ZUBSIM_CALL_ReadWatchdog(name) ZUBSIM_THROUGH_PORT(ReadWatchdog, name)
#define ZUBSIM_CALL_Watchdog(name) ZUBSIM_THROUGH_PORT(Watchdog, name)

extern "C" {

#define ZUBSIM_EXPORT(kind, name)                                  \
  ZUBSDK_RESULT_##kind ZUBSDK_CALL name ZUBSDK_PARAMETERS_##kind { \
    return ZUBSIM_CALL_##kind(name);                               \
  }
ZUBSDK_FUNCTIONS(ZUBSIM_EXPORT)
#undef ZUBSIM_EXPORT

// Only the simulation has this: a program's --version looks it up by name
// (iolib::kSimulatedRackMarker) to tell the simulated rack from another library.
ZUBSDK_API const char *zubsim_SimulatedRack(void) { return "mz4_ao_poweron_safe simulated rack"; }

}  // extern "C"
