// One of the processes of the contention benchmark: from START (seconds since the epoch) for
// SECONDS, opens the port, writes one output and closes it, again and again, and prints how
// many of these port cycles it completed. A refused open is tried again at once.
// Usage: rack_contender START SECONDS; ZUBSIM_RACK names the rack.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "zubsdk.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: rack_contender START SECONDS\n");
    return 2;
  }
  using Clock = std::chrono::system_clock;
  const Clock::time_point start{std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(std::atof(argv[1])))};
  const Clock::time_point end =
      start + std::chrono::duration_cast<Clock::duration>(
                  std::chrono::duration<double>(std::atof(argv[2])));
  std::this_thread::sleep_until(start);
  long cycles = 0;
  while (Clock::now() < end) {
    ZUB_HANDLE port = uart_Open("");
    if (port == nullptr) continue;
    const int written = zub_WriteAO(port, 3, 1, 4, static_cast<float>(cycles % 10));
    if (uart_Close(port) != 0 && written != 0) ++cycles;
  }
  std::printf("%ld\n", cycles);
  return 0;
}
