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
#include <map>
#include <string>
#include <string_view>

#include "churn.h"
#include "zubsdk.h"

namespace {

void Say(const std::string& line) {
  std::cout << line << std::endl;  // flushed: the test reads along
}

const std::map<std::string_view, decltype(&zub_WriteAO)> kWrites{
    {"write", zub_WriteAO},
    {"poweron", zub_WriteModulePowerOnValueAO},
    {"safe", zub_WriteModuleSafeValueAO}};
const std::map<std::string_view, decltype(&zub_ReadAO)> kReads{
    {"read", zub_ReadAO},
    {"readpoweron", zub_ReadModulePowerOnValueAO},
    {"readsafe", zub_ReadModuleSafeValueAO}};

struct Address {
  int32_t slot, channel, total;
};

}  // namespace

int main(int argc, char** argv) {
  ZUB_HANDLE port = nullptr;
  auto number = [&](int& i) { return i + 1 < argc ? std::atof(argv[++i]) : 0.0; };
  auto address = [&](int& i) {
    Address at{};
    for (int32_t* field : {&at.slot, &at.channel, &at.total})
      *field = static_cast<int32_t>(number(i));
    return at;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string_view step = argv[i];
    if (step == "open") {
      port = uart_Open("");
      Say(port != nullptr ? "ok" : "fail");
    } else if (step == "close") {
      Say(uart_Close(port) != 0 ? "ok" : "fail");
    } else if (const auto write = kWrites.find(step); write != kWrites.end()) {
      const Address at = address(i);
      const auto value = static_cast<float>(number(i));
      Say(write->second(port, at.slot, at.channel, at.total, value) != 0 ? "ok" : "fail");
    } else if (const auto read = kReads.find(step); read != kReads.end()) {
      const Address at = address(i);
      float value = 0.0f;
      Say(read->second(port, at.slot, at.channel, at.total, &value) != 0 ? std::to_string(value)
                                                                         : "fail");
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
