// ZubsdkCall on 32-bit Windows: one call fits a function of either convention with the same
// plain name, each argument arriving in its own slot and the stack left as it was, call after
// call. A thunk that took the stack back by the arguments' size, as a __cdecl caller does, would
// run a __stdcall function's caller off its frame at the first return. Then the program's own
// calls, through LinkedCalls, on the ZUBSDK.dll beside this test: it runs beside the simulated
// one built __stdcall and beside it built __cdecl.
#include "zubsdk_call.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "linked_calls.h"

namespace {

// What a call saw, so that an argument in another's slot, or cut short, shows.
struct Seen {
  void* port = nullptr;
  std::int32_t slot = 0;
  std::uint8_t small = 0;
  float value = 0.0f;
};

Seen seen;

std::int32_t Take(void* port, std::int32_t slot, std::uint8_t small, float value) {
  seen = {port, slot, small, value};
  return slot * 1000 + small;
}

__attribute__((stdcall)) std::int32_t Stdcall(void* port, std::int32_t slot, std::uint8_t small,
                                              float value) {
  return Take(port, slot, small, value);
}
__attribute__((cdecl)) std::int32_t Cdecl(void* port, std::int32_t slot, std::uint8_t small,
                                          float value) {
  return Take(port, slot, small, value);
}
__attribute__((stdcall)) void* StdcallOpen(const char* connection) {
  return const_cast<char*>(connection + 1);
}
__attribute__((cdecl)) void* CdeclOpen(const char* connection) {
  return const_cast<char*>(connection + 1);
}

template <typename Four, typename One>
void CallsComeBackRight(Four four, One one) {
  char token[2] = {};
  for (std::int32_t i = -500; i < 500; ++i) {
    const auto small = static_cast<std::uint8_t>(i);
    const float value = static_cast<float>(i) * -0.25f;
    ASSERT_EQ(iolib::ZubsdkCall<std::int32_t>(four, static_cast<void*>(token), i, small, value),
              i * 1000 + small);
    ASSERT_EQ(seen.port, token);
    ASSERT_EQ(seen.slot, i);
    ASSERT_EQ(seen.small, small);
    ASSERT_EQ(seen.value, value);
    ASSERT_EQ(iolib::ZubsdkCall<void*>(one, static_cast<const char*>(token)), token + 1);
  }
}

TEST(ZubsdkCall, FitsAStdcallFunction) { CallsComeBackRight(&Stdcall, &StdcallOpen); }

TEST(ZubsdkCall, FitsACdeclFunction) { CallsComeBackRight(&Cdecl, &CdeclOpen); }

// A call that leaves the stack pointer off does not always crash at once: the caller may take
// its frame back from EBP. So the stack pointer is looked at where the loop comes round, where
// the compiler keeps it the same from one round to the next.
TEST(LinkedCalls, LeaveTheStackPointerWhereItWasRoundAfterRound) {
  iolib::LinkedCalls library;
  std::uintptr_t first = 0;
  for (int round = 0; round < 100; ++round) {
    std::uintptr_t now = 0;
    asm volatile("movl %%esp, %0" : "=r"(now));
    if (round == 0) first = now;
    ASSERT_EQ(now, first) << "after " << round << " rounds";

    const iolib::Handle port = library.uart_Open("");
    ASSERT_NE(port, nullptr);
    char reply[16] = {};
    EXPECT_EQ(library.zub_ChangeSlot(3), 1);
    EXPECT_EQ(library.uart_SendCmdExt(port, "$00M", 5, reply, sizeof reply), 1);
    EXPECT_STREQ(reply, "!00QB484");
    const float written = static_cast<float>(round % 80) / 8.0f;  // within the range
    float value = -1.0f;
    EXPECT_EQ(library.zub_WriteAO(port, 3, 1, 4, written), 1);
    EXPECT_EQ(library.zub_ReadAO(port, 3, 1, 4, &value), 1);
    EXPECT_EQ(value, written);
    EXPECT_EQ(library.zub_WriteModuleSafeValueAO(port, 3, 2, 4, -written), 1);
    EXPECT_EQ(library.zub_ReadModuleSafeValueAO(port, 3, 2, 4, &value), 1);
    EXPECT_EQ(value, -written);
    std::uint32_t enabled = 9, timeout = 9, state = 9;
    // Minutes long, however slowly the rounds go, and off again before the round ends.
    EXPECT_EQ(library.zub_SetModuleWDTConfig(port, 3, 1, 2000 + round, 0), 1);
    EXPECT_EQ(library.zub_GetModuleWDTConfig(port, 3, &enabled, &timeout, &state), 1);
    EXPECT_EQ(timeout, static_cast<std::uint32_t>(2000 + round));
    EXPECT_EQ(library.zub_RefreshModuleWDT(port, 3), 1);
    EXPECT_EQ(library.zub_SetModuleWDTConfig(port, 3, 1, 0, 0), 1);
    EXPECT_EQ(library.uart_Close(port), 1);
  }
}

}  // namespace
