// The production form of the seam: each call goes into the linked libzubsdk through ZubsdkCall
// (zubsdk_call.h, one per platform), which on 32-bit Windows fits either calling convention.
// Kept apart so that only the program itself refers to the library's symbols.
#pragma once

#include "io_library.h"
#include "zubsdk.h"
#include "zubsdk_call.h"

namespace iolib {

class LinkedCalls final : public IoLibrary {
 public:
#define IOLIB_FORWARD(kind, name)                                             \
  ZUBSDK_RESULT_##kind name ZUBSDK_PARAMETERS_##kind override {               \
    return ZubsdkCall<ZUBSDK_RESULT_##kind>(&::name, ZUBSDK_ARGUMENTS(kind)); \
  }
  ZUBSDK_FUNCTIONS(IOLIB_FORWARD)
#undef IOLIB_FORWARD
};

}  // namespace iolib
