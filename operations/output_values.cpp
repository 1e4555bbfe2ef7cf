// Write, clear and read back a channel's live output.
#include "frame.h"
#include "module_operations.h"
#include "resource.h"

namespace operations {

namespace {
constexpr std::u16string_view kWriteAoError = u"Write AO error";
constexpr std::u16string_view kClearAoError = u"Clear AO error";
constexpr std::u16string_view kReadAoError = u"Read AO error";
constexpr std::u16string_view kReadAoResult = u"Read AO: %.4f";
}  // namespace

// The port is opened before the fields are read. If the value is refused, ReadValueField throws,
// nothing is written, and the port closes as the function unwinds.
void ModuleOperations::WriteOutput() {
  ModulePort port(library_);
  const ChannelTarget target = ReadChannelTarget(dialog_);
  const float value = ReadValueField(dialog_, IDC_AO_VALUE);
  const std::int32_t result =
      library_.zub_WriteAO(port.handle(), target.slot, target.channel, target.totalChannels, value);
  // Closed before reporting, so the port is not held while the error is shown.
  port.Close();
  if (result == 0) ShowError(dialog_, kWriteAoError);
}

// Writes 0.0 to the channel and does not look at the value field, so an invalid text there cannot
// stop a clear.
void ModuleOperations::ClearOutput() {
  ModulePort port(library_);
  const ChannelTarget target = ReadChannelTarget(dialog_);
  const std::int32_t result =
      library_.zub_WriteAO(port.handle(), target.slot, target.channel, target.totalChannels, 0.0f);
  port.Close();
  if (result == 0) ShowError(dialog_, kClearAoError);
}

void ModuleOperations::ReadOutput() {
  ModulePort port(library_);
  float value = 0.0f;
  const ChannelTarget target = ReadChannelTarget(dialog_);
  const std::int32_t result =
      library_.zub_ReadAO(port.handle(), target.slot, target.channel, target.totalChannels, &value);
  port.Close();
  // The cell is shown only on success; after a failure its initial 0.0 could pass for a reading.
  if (result == 0) {
    ShowError(dialog_, kReadAoError);
  } else {
    ShowResult(dialog_, kReadAoResult, value);
  }
}

}  // namespace operations
