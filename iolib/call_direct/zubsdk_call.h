// A call into the I/O library where there is one calling convention: a plain call. (32-bit
// Windows has two; its ZubsdkCall is in call_win32_x86/.)
#pragma once

namespace iolib {

template <typename Result, typename Function, typename... Arguments>
Result ZubsdkCall(Function* function, Arguments... arguments) {
  return function(arguments...);
}

}  // namespace iolib
