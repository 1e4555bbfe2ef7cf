// The I/O library opened when the program runs, not linked: a program whose library is missing,
// of the other bitness or short of a function still starts, and can say so and what to do,
// where a linked one is refused by the loader before its first line runs. Each call goes
// through ZubsdkCall, as LinkedCalls' do, so either 32-bit calling convention fits.
#pragma once

#include <memory>
#include <string>
#include <variant>

#include "io_library.h"
#include "zubsdk_call.h"

namespace iolib {

// Why the library cannot serve: the file tried, and one sentence.
struct UnusableLibrary {
  std::string file;
  std::string problem;
};

class LoadedCalls final : public IoLibrary {
 public:
  // The library the programs load, with all fourteen functions found, opened for the
  // program's life.
  static std::variant<std::unique_ptr<LoadedCalls>, UnusableLibrary> Open();

#define IOLIB_FORWARD_LOADED(kind, name)                                              \
  ZUBSDK_RESULT_##kind name ZUBSDK_PARAMETERS_##kind override {                       \
    return ZubsdkCall<ZUBSDK_RESULT_##kind>(functions_.name, ZUBSDK_ARGUMENTS(kind)); \
  }
  ZUBSDK_FUNCTIONS(IOLIB_FORWARD_LOADED)
#undef IOLIB_FORWARD_LOADED

 private:
  // Plain function types; the convention is ZubsdkCall's to meet.
  struct Functions {
#define IOLIB_POINTER(kind, name) ZUBSDK_RESULT_##kind(*name) ZUBSDK_PARAMETERS_##kind = nullptr;
    ZUBSDK_FUNCTIONS(IOLIB_POINTER)
#undef IOLIB_POINTER
  };
  explicit LoadedCalls(const Functions& functions) : functions_(functions) {}
  Functions functions_;
};

}  // namespace iolib
