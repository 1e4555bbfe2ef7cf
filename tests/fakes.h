// A recording I/O library and a fake dialog that write one shared log, so a
// test sees every library call and every dialog service in the order made.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "call_recorder.h"
#include "framework/dialog_services.h"
#include "scratch_folder.h"

namespace fakes {

using Log = std::vector<std::string>;

std::string Narrow(std::u16string_view text);

// What the recording library's uart_Open returns unless a test says otherwise.
inline const iolib::Handle kOpenedHandle = reinterpret_cast<iolib::Handle>(0x5a5a);

// The call recorder answering by itself (its answer fields are the test's to set), each call
// logged as one line: "zub_WriteAO(port,3,1,4,2.5)", "zub_ReadAO(port,3,1,4,cell=0)", with
// "other-handle" for a handle Open did not give, a command's every byte (zeros as dots) and
// "reply-dirty" for a reply buffer that was not zeroed.
class RecordingLibrary final : public iolib::CallRecorder {
 public:
  explicit RecordingLibrary(Log& log) : log_(log) { openedHandle = kOpenedHandle; }

  // Told each call after it is logged, as a test wants to act during a run.
  std::function<void(const iolib::Call&)> onCall;

 private:
  void Record(const iolib::Call& call) override;

  Log& log_;
};

class FakeDialog final : public fw::DialogServices {
 public:
  explicit FakeDialog(Log& log) : log_(log) {}

  // The form's texts as a fresh start shows them.
  std::map<unsigned, std::u16string> texts;

  std::u16string ItemText(unsigned id, std::size_t room) const override;
  std::u16string WholeItemText(unsigned id) const override;
  void SetItemText(unsigned id, std::u16string_view text) override;
  int ShowMessageBox(const fw::CWnd* owner, std::u16string_view text, std::u16string_view caption,
                     unsigned type) override;

 private:
  Log& log_;
};

// Shortest round-trip text of a float, as the log shows values.
std::string FloatText(float value);

// A pointer as this platform's C library prints "%p" (0x5a5a, 0000000000005A5A, ...).
std::string PrintedPointer(const void* pointer);

// A stand-in for standard output or error, read back whole: a binary file in the temporary
// folder, since no in-memory FILE* is portable and text mode would hide a stray CR.
class CapturedStream {
 public:
  CapturedStream();
  CapturedStream(const CapturedStream&) = delete;
  CapturedStream& operator=(const CapturedStream&) = delete;
  ~CapturedStream();

  std::FILE* stream() const { return stream_; }  // null if no file could be made
  std::string Text() const;

 private:
  ScratchFolder folder_{"mz4_ao_test-"};
  std::filesystem::path path_;
  std::FILE* stream_;
};

}  // namespace fakes
