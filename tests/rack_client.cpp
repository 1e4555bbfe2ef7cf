// A program on the simulated rack for the tests that need more than one process. Each argument
// is one step; each step prints one line:
//   open | close                      "ok" or "fail"
//   write|poweron|safe S C T V        zub_WriteAO / ...PowerOnValueAO / ...SafeValueAO
//   read|readpoweron|readsafe S C T   the value, or "fail"
//   hold                              "held", then waits for standard input to end
//   wait                              "waiting", then waits for a line on standard input
//   writes N                          power-on writes of Churned(k) to channel k % 4 of slot 3,
//                                     k = 0 to N-1; then "done", or "fail" at the first failure
//   churn START                       power-on writes of value Churned(k) to channel k % 4 of
//                                     slot 3, k = START, START+1, ...; prints k after each,
//                                     until killed
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include "churn.h"
#include "zubsdk.h"

namespace {

void Say(const std::string& line) {
  std::cout << line << std::endl;  // flushed: the test reads along
}

}  // namespace

int main(int argc, char** argv) {
  ZUB_HANDLE port = nullptr;
  auto number = [&](int& i) { return i + 1 < argc ? std::atof(argv[++i]) : 0.0; };
  for (int i = 1; i < argc; ++i) {
    const std::string_view step = argv[i];
    if (step == "open") {
      port = uart_Open("");
      Say(port != nullptr ? "ok" : "fail");
    } else if (step == "close") {
      Say(uart_Close(port) != 0 ? "ok" : "fail");
    } else if (step == "write" || step == "poweron" || step == "safe") {
      const auto slot = static_cast<int32_t>(number(i));
      const auto channel = static_cast<int32_t>(number(i));
      const auto total = static_cast<int32_t>(number(i));
      const auto value = static_cast<float>(number(i));
      auto write = step == "write"     ? zub_WriteAO
                   : step == "poweron" ? zub_WriteModulePowerOnValueAO
                                       : zub_WriteModuleSafeValueAO;
      Say(write(port, slot, channel, total, value) != 0 ? "ok" : "fail");
    } else if (step == "read" || step == "readpoweron" || step == "readsafe") {
      const auto slot = static_cast<int32_t>(number(i));
      const auto channel = static_cast<int32_t>(number(i));
      const auto total = static_cast<int32_t>(number(i));
      auto read = step == "read"          ? zub_ReadAO
                  : step == "readpoweron" ? zub_ReadModulePowerOnValueAO
                                          : zub_ReadModuleSafeValueAO;
      float value = 0.0f;
      Say(read(port, slot, channel, total, &value) != 0 ? std::to_string(value) : "fail");
    } else if (step == "hold") {
      Say("held");
      std::string ignored;
      while (std::getline(std::cin, ignored)) {
      }
    } else if (step == "wait") {
      Say("waiting");
      std::string ignored;
      std::getline(std::cin, ignored);
    } else if (step == "writes") {
      const auto count = static_cast<long>(number(i));
      long k = 0;
      while (k < count && zub_WriteModulePowerOnValueAO(port, 3, static_cast<int32_t>(k % 4), 4,
                                                        zubsim_test::Churned(k)) != 0) {
        ++k;
      }
      Say(k == count ? "done" : "fail");
    } else if (step == "churn") {
      for (auto k = static_cast<long>(number(i));; ++k) {
        if (zub_WriteModulePowerOnValueAO(port, 3, static_cast<int32_t>(k % 4), 4,
                                          zubsim_test::Churned(k)) == 0) {
          Say("fail");
          return 1;
        }
        Say(std::to_string(k));
      }
    } else {
      std::cerr << "rack_client: unknown step " << step << '\n';
      return 2;
    }
  }
  return 0;
}
