// The library as the companion's runs see it: it notes the value each run
// wrote or read, for the machine-readable formats and the record, and with
// --dry-run it calls nothing and notes each call as text instead.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "io_library.h"

namespace companion {

// What one run sent or got back, as the formats report it.
struct RunValues {
  std::optional<float> value;            // written, or read by a successful call
  std::optional<std::uint32_t> timeout;  // set, or read back by a successful call
};

class RunLibrary final : public iolib::IoLibrary {
 public:
  // Null for a dry run: every call then succeeds and changes nothing, and the
  // cells and the reply stay as the operation left them, so a run goes the
  // way of a module that answers.
  explicit RunLibrary(iolib::IoLibrary* library) : library_(library) {}

  // Since the last StartRun.
  const RunValues& Values() const { return values_; }
  // With a dry run, one text per call, in order.
  const std::vector<std::string>& Calls() const { return calls_; }
  void StartRun() {
    values_ = {};
    calls_.clear();
  }

  iolib::Handle uart_Open(const char* connection) override;
  void uart_Close(iolib::Handle port) override;
  std::int32_t uart_SendCmdExt(iolib::Handle port, const char* command, std::uint32_t commandSize,
                               char* reply, std::uint32_t replySize) override;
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
  std::int32_t Note(std::string call);
  std::int32_t NoteChannelCall(const char* name, std::int32_t slot, std::int32_t channel,
                               std::int32_t totalChannels, const std::string& last);
  std::int32_t Read(std::int32_t result, const float* value);

  iolib::IoLibrary* library_;
  RunValues values_;
  std::vector<std::string> calls_;
};

// A value as every output but the form's lines shows it: the shortest text
// that reads back as the same float, always with a decimal point, whatever
// the locale ("3.5", "-10.0", "0.00001").
std::string NumberText(float value);

}  // namespace companion
