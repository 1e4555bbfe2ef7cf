// The port and channel cases that both rack tests run: simulator_test on the Backplane itself,
// zubsdk_exports_test through libzubsdk's C functions. The including file defines Api, with the
// calls these cases make, before including this one.
#pragma once

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(Port, IsExclusiveAndClosedHandlesGoStale) {
  Api api;
  void* first = api.uart_Open("");
  ASSERT_NE(first, nullptr);
  // The port has one holder at a time; a refused open returns a null pointer and leaves the first
  // handle working, as the write after it shows.
  EXPECT_EQ(api.uart_Open(""), nullptr);
  EXPECT_EQ(api.zub_WriteAO(first, 3, 1, 4, 1.5f), 1);
  EXPECT_EQ(api.uart_Close(first), 1);

  EXPECT_EQ(api.uart_Close(first), 0);
  // 2.5 differs from the 1.5 written before, so the read through the second handle would show it
  // if this write got through.
  EXPECT_EQ(api.zub_WriteAO(first, 3, 1, 4, 2.5f), 0);
  void* second = api.uart_Open("");
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  // A value no write here uses: a failed read must leave the caller's variable as it was.
  float value = -99.0f;
  EXPECT_EQ(api.zub_ReadAO(first, 3, 1, 4, &value), 0);
  EXPECT_EQ(value, -99.0f);
  EXPECT_EQ(api.zub_ReadAO(nullptr, 3, 1, 4, &value), 0);
  EXPECT_EQ(value, -99.0f);
  EXPECT_EQ(api.zub_ReadAO(second, 3, 1, 4, &value), 1);
  EXPECT_EQ(value, 1.5f) << "the stale write must have changed nothing";
  EXPECT_EQ(api.uart_Close(nullptr), 0);
  EXPECT_EQ(api.uart_Close(second), 1);
}

TEST(Port, HandlesNeverRepeatAndOnlyTheLocalBackplaneOpens) {
  Api api;
  for (const char* connection : {"COM1", " ", "local", static_cast<const char*>(nullptr)}) {
    EXPECT_EQ(api.uart_Open(connection), nullptr) << (connection ? connection : "nullptr");
  }
  // Only the addresses are kept, after the ports are closed; insert reports false when one comes
  // back.
  std::set<void*> seen;
  for (int i = 0; i < 50; ++i) {
    void* port = api.uart_Open("");
    ASSERT_NE(port, nullptr) << "a refused connection must not have taken the port";
    EXPECT_TRUE(seen.insert(port).second) << "handle repeated on open " << i;
    ASSERT_EQ(api.uart_Close(port), 1);
  }
}

// All three writes come before the first read, so a channel or slot that shares storage with
// another would return the wrong number. The values are exact in binary, which lets EXPECT_EQ
// compare floats.
TEST(Channels, WriteReadRoundTripPerChannel) {
  Api api;
  void* port = api.uart_Open("");
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(api.zub_WriteAO(port, 3, 0, 4, -7.25f), 1);
  EXPECT_EQ(api.zub_WriteAO(port, 3, 1, 4, 3.5f), 1);
  EXPECT_EQ(api.zub_WriteAO(port, 1, 7, 8, 9.75f), 1);
  float value = 0.0f;
  EXPECT_EQ(api.zub_ReadAO(port, 3, 0, 4, &value), 1);
  EXPECT_EQ(value, -7.25f);
  EXPECT_EQ(api.zub_ReadAO(port, 3, 1, 4, &value), 1);
  EXPECT_EQ(value, 3.5f);
  EXPECT_EQ(api.zub_ReadAO(port, 1, 7, 8, &value), 1);
  EXPECT_EQ(value, 9.75f);
  EXPECT_EQ(api.uart_Close(port), 1);
}

}  // namespace
