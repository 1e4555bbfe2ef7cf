// Cost of one libzubsdk call on the shared rack (locked, kept in its file) against its floor,
// the in-process rack the library had before: a Backplane behind a mutex. Runs the two
// alternately, ROUNDS times each, and prints the median per call.
// Usage: rack_call_bench [ROUNDS]; ZUBSIM_RACK names the rack to use.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "backplane.h"
#include "shared_rack.h"
#include "zubsdk.h"

namespace {

constexpr int kCallsPerRound = 200;

struct Floor {
  std::mutex mutex;
  zubsim::Backplane rack{[] { return std::chrono::steady_clock::now(); }};
  template <typename Call>
  auto On(Call call) {
    const std::lock_guard lock(mutex);
    return call(rack);
  }
};

// What each case does once, on either rack; returns non-zero on success.
struct Case {
  const char* name;
  int (*shared)(ZUB_HANDLE port, int i);
  int (*floor)(Floor& f, void* port, int i);
  bool ownPort;  // opens and closes a port itself
};

float Value(int i) { return static_cast<float>(i % 20) / 4.0f - 2.5f; }

const Case kCases[] = {
    {"read-ao (changes nothing)",
     [](ZUB_HANDLE port, int) {
       float v = 0;
       return zub_ReadAO(port, 3, 1, 4, &v);
     },
     [](Floor& f, void* port, int) {
       float v = 0;
       return f.On([&](zubsim::Backplane& b) { return b.zub_ReadAO(port, 3, 1, 4, &v); });
     },
     false},
    {"write-ao (replaces the file)",
     [](ZUB_HANDLE port, int i) { return zub_WriteAO(port, 3, 1, 4, Value(i)); },
     [](Floor& f, void* port, int i) {
       return f.On([&](zubsim::Backplane& b) { return b.zub_WriteAO(port, 3, 1, 4, Value(i)); });
     },
     false},
    {"button press: open, write-ao, close",
     [](ZUB_HANDLE, int i) {
       ZUB_HANDLE port = uart_Open("");
       const int ok = zub_WriteAO(port, 3, 1, 4, Value(i));
       return uart_Close(port) & ok;
     },
     [](Floor& f, void*, int i) {
       void* port = f.On([](zubsim::Backplane& b) { return b.uart_Open(""); });
       const int ok =
           f.On([&](zubsim::Backplane& b) { return b.zub_WriteAO(port, 3, 1, 4, Value(i)); });
       return f.On([&](zubsim::Backplane& b) { return b.uart_Close(port); }) & ok;
     },
     true},
};

template <typename Body>
double NanosecondsPerCall(Body body) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kCallsPerRound; ++i) {
    if (body(i) == 0) {
      std::fprintf(stderr, "rack_call_bench: a call failed\n");
      std::exit(1);
    }
  }
  const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
  return elapsed.count() / kCallsPerRound;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void Print(const char* name, double shared, double inProcess) {
  std::printf("%-36s shared %8.1f us, in-process %6.3f us, ratio %7.0f, added %7.1f us\n", name,
              shared / 1000, inProcess / 1000, shared / inProcess, (shared - inProcess) / 1000);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 50;
  Floor floor;
  double readFloor = 0;
  for (const Case& c : kCases) {
    std::vector<double> sharedTimes, floorTimes;
    for (int round = 0; round < rounds + 2; ++round) {  // two rounds to warm up
      ZUB_HANDLE port = c.ownPort ? nullptr : uart_Open("");
      void* floorPort =
          c.ownPort ? nullptr : floor.On([](zubsim::Backplane& b) { return b.uart_Open(""); });
      const double shared = NanosecondsPerCall([&](int i) { return c.shared(port, i); });
      const double inProcess =
          NanosecondsPerCall([&](int i) { return c.floor(floor, floorPort, i); });
      if (!c.ownPort) {
        uart_Close(port);
        floor.On([&](zubsim::Backplane& b) { return b.uart_Close(floorPort); });
      }
      if (round < 2) continue;
      sharedTimes.push_back(shared);
      floorTimes.push_back(inProcess);
    }
    const double shared = Median(sharedTimes), inProcess = Median(floorTimes);
    Print(c.name, shared, inProcess);
    if (&c == &kCases[0]) readFloor = inProcess;
  }

  // After another process has changed the rack, a call reads and parses the file again.
  zubsim::SharedRack other(std::getenv("ZUBSIM_RACK"));
  ZUB_HANDLE port = uart_Open("");
  std::vector<double> afterOther;
  for (int round = 0; round < rounds + 2; ++round) {
    double total = 0;
    for (int i = 0; i < kCallsPerRound; ++i) {
      other.PowerCycle();  // restarts the countdowns: a new file
      float v = 0;
      const auto start = std::chrono::steady_clock::now();
      const int ok = zub_ReadAO(port, 3, 1, 4, &v);
      total += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start)
                   .count();
      if (ok == 0) std::exit(1);
    }
    if (round >= 2) afterOther.push_back(total / kCallsPerRound);
  }
  uart_Close(port);
  Print("read-ao after another process wrote", Median(afterOther), readFloor);
}
