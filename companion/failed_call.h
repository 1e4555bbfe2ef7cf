// Which library call failed: the library gives no error code, so the name of
// the call that answered 0 is all a failure can say beyond the form's text.
#pragma once

#include <string_view>

#include "io_library.h"

namespace companion {

// Passes every call on, and keeps the name of the last one that answered 0.
class CallWatch final : public iolib::IoLibrary {
 public:
  // Keeps a reference and takes no ownership, so the library must outlive this object.
  explicit CallWatch(iolib::IoLibrary& library) : library_(library) {}

  // Since the last StartRun; empty when every call succeeded.
  std::string_view FailedCall() const { return failed_; }
  // A call that succeeds does not clear the name, so without this reset a failure in one run would
  // still be reported after the next.
  void StartRun() { failed_ = {}; }

  iolib::Handle uart_Open(const char* connection) override;
  void uart_Close(iolib::Handle port) override;
  std::int32_t uart_SendCmdExt(iolib::Handle port, const char* command, std::uint32_t commandSize,
                               char* reply, std::uint32_t replySize) override;
  // The one call with a numeric answer whose 0 is not noted.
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
  // Judges by 0 alone, so a negative answer counts as success here. A later failure replaces an
  // earlier one: answers of 1, 0, 1 leave the second call's name, and answers of 0, 1, 0 leave the
  // third's. The result goes back untouched, so callers see what the library said.
  std::int32_t Noted(std::string_view name, std::int32_t result) {
    if (result == 0) failed_ = name;
    return result;
  }

  iolib::IoLibrary& library_;
  // A view, not a copy: the names passed to Noted must outlive this object. String literals do, as
  // they last for the whole program; a name built in a temporary string would dangle.
  std::string_view failed_;
};

}  // namespace companion
