// A recording I/O library and a fake dialog that write one shared log, so a
// test sees every library call and every dialog service in the order made.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "framework/dialog_services.h"
#include "io_library.h"
#include "scratch_folder.h"

namespace fakes {

using Log = std::vector<std::string>;

std::string Narrow(std::u16string_view text);

// What the recording library's uart_Open returns unless a test says otherwise.
inline const iolib::Handle kOpenedHandle = reinterpret_cast<iolib::Handle>(0x5a5a);

class RecordingLibrary final : public iolib::IoLibrary {
 public:
  explicit RecordingLibrary(Log& log) : log_(log) {}

  // What the fake answers. A zero result fails the call of that name.
  std::map<std::string, std::int32_t> results;
  float cellValue = 0.0f;
  bool fillsCell = true;
  std::uint32_t watchdogTimeout = 0;
  std::string reply;  // bytes copied into the reply buffer, at most its size
  iolib::Handle openedHandle = kOpenedHandle;

  iolib::Handle uart_Open(const char* connection) override;
  void uart_Close(iolib::Handle port) override;
  std::int32_t uart_SendCmdExt(iolib::Handle port, const char* command, std::uint32_t commandSize,
                               char* replyBuffer, std::uint32_t replySize) override;
  std::int32_t zub_ChangeSlot(std::uint8_t slot) override;
  std::int32_t zub_WriteAO(iolib::Handle port, std::int32_t slot, std::int32_t channel,
                           std::int32_t totalChannels, float value) override;
  std::int32_t zub_ReadAO(iolib::Handle port, std::int32_t slot, std::int32_t channel,
                          std::int32_t totalChannels, float* value) override;
  std::int32_t zub_SetModuleWDTConfig(iolib::Handle port, std::int32_t slot, std::int32_t enable,
                                      std::int32_t timeout, std::int32_t mode) override;
  std::int32_t zub_GetModuleWDTConfig(iolib::Handle port, std::int32_t slot, std::uint32_t* enabled,
                                      std::uint32_t* timeout, std::uint32_t* state) override;
  std::int32_t zub_ResetModuleWDT(iolib::Handle port, std::int32_t slot) override;
  std::int32_t zub_RefreshModuleWDT(iolib::Handle port, std::int32_t slot) override;
  std::int32_t zub_ReadModulePowerOnValueAO(iolib::Handle port, std::int32_t slot,
                                            std::int32_t channel, std::int32_t totalChannels,
                                            float* value) override;
  std::int32_t zub_WriteModulePowerOnValueAO(iolib::Handle port, std::int32_t slot,
                                             std::int32_t channel, std::int32_t totalChannels,
                                             float value) override;
  std::int32_t zub_ReadModuleSafeValueAO(iolib::Handle port, std::int32_t slot,
                                         std::int32_t channel, std::int32_t totalChannels,
                                         float* value) override;
  std::int32_t zub_WriteModuleSafeValueAO(iolib::Handle port, std::int32_t slot,
                                          std::int32_t channel, std::int32_t totalChannels,
                                          float value) override;

 private:
  std::int32_t Result(const std::string& name) const;
  std::string Port(iolib::Handle port) const;
  std::int32_t Write(const char* name, iolib::Handle port, std::int32_t slot, std::int32_t channel,
                     std::int32_t totalChannels, float value);
  std::int32_t Read(const char* name, iolib::Handle port, std::int32_t slot, std::int32_t channel,
                    std::int32_t totalChannels, float* value);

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
