// GoogleTest's main for the Windows test programs, in place of gtest_main.cc.
//
// On Windows, GoogleTest keeps a thread's own state (SCOPED_TRACE's stack, the failure reporter)
// with a watcher thread that it starts the first time the thread uses that state. 32-bit Wine
// (8.0) cannot end a process while one of its threads is still starting: the thread takes the
// end-of-process signal before Wine has saved its %gs, its handler then runs without the C
// library's thread data, and the process dies of SIGSEGV after the tests have passed. A short
// test with a SCOPED_TRACE ended the process that soon about once in 250 runs. So the main thread
// starts its watcher here, before any test, and waits until the watcher runs: Windows calls a
// program's TLS callbacks in a new thread only once it is fully started.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>

namespace {

std::atomic<unsigned> threadsStarted{0};

void NTAPI CountThreadStart(PVOID /*module*/, DWORD reason, PVOID /*reserved*/) {
  if (reason == DLL_THREAD_ATTACH) threadsStarted.fetch_add(1);
}

// Between the runtime's .CRT$XLA and .CRT$XLZ, so the loader calls it with the other callbacks.
extern "C" __attribute__((section(".CRT$XLM"), used))
const PIMAGE_TLS_CALLBACK zubCountThreadStart = CountThreadStart;

void StartGoogleTestsWatcher() {
  const unsigned before = threadsStarted.load();
  { testing::ScopedTrace firstUse(__FILE__, __LINE__, "starts the watcher of this thread"); }
  // Bounded: should the watcher never come, the tests still run, as they did before.
  const ULONGLONG deadline = GetTickCount64() + 10000;
  while (threadsStarted.load() == before && GetTickCount64() < deadline) Sleep(1);
}

}  // namespace

int main(int argc, char** argv) {
  StartGoogleTestsWatcher();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
