// A call into the I/O library on 32-bit Windows, where a DLL with the same plain names may be
// __stdcall (the function takes its arguments off the stack) or __cdecl (the caller does). The
// call goes through a thunk that puts the arguments below its own frame and sets the stack
// pointer back from its frame pointer afterwards, so that either convention leaves the stack as
// it was. Both pass every argument in a 4-byte stack slot, last first, and the result in EAX.
#pragma once

#include <bit>
#include <cstdint>
#include <type_traits>

extern "C" std::uint32_t zubsdk_call_restoring_stack(void (*function)(),
                                                     const std::uint32_t* arguments,
                                                     std::uint32_t count);

namespace iolib {

namespace call_detail {

template <typename T>
std::uint32_t StackSlot(T value) {
  if constexpr (std::is_pointer_v<T>) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(value));
  } else if constexpr (std::is_same_v<T, float>) {
    return std::bit_cast<std::uint32_t>(value);
  } else {
    static_assert(std::is_integral_v<T> && sizeof(T) <= sizeof(std::uint32_t));
    return static_cast<std::uint32_t>(value);  // a narrower one widened, as a caller pushes it
  }
}

}  // namespace call_detail

template <typename Result, typename Function, typename... Arguments>
Result ZubsdkCall(Function* function, Arguments... arguments) {
  static_assert(sizeof(Result) <= sizeof(std::uint32_t), "the result comes back in EAX");
  const std::uint32_t slots[] = {call_detail::StackSlot(arguments)...};
  const std::uint32_t result =
      zubsdk_call_restoring_stack(reinterpret_cast<void (*)()>(function), slots,
                                  static_cast<std::uint32_t>(sizeof...(arguments)));
  if constexpr (std::is_pointer_v<Result>) {
    return reinterpret_cast<Result>(static_cast<std::uintptr_t>(result));
  } else {
    return static_cast<Result>(result);
  }
}

}  // namespace iolib
