// The seam between the operations and the I/O library: one virtual per C
// function, so tests can record every call.
#pragma once

#include <cstdint>

#include "zubsdk_functions.h"

namespace iolib {

using Handle = ZUB_HANDLE;

class IoLibrary {
 public:
  virtual ~IoLibrary() = default;

#define IOLIB_PURE_VIRTUAL(kind, name) \
  virtual ZUBSDK_RESULT_##kind name ZUBSDK_PARAMETERS_##kind = 0;
  ZUBSDK_FUNCTIONS(IOLIB_PURE_VIRTUAL)
#undef IOLIB_PURE_VIRTUAL
};

}  // namespace iolib
