// A channel's power-on and safe values, and the module query that guards the
// power-on read on the one model that lacks it.
#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "frame.h"
#include "framework/styles.h"
#include "module_operations.h"
#include "resource.h"

namespace operations {

namespace {
constexpr std::u16string_view kReadPowerOnError = u"Read PowerOn ValueAO error";
constexpr std::u16string_view kReadPowerOnResult = u"Read PowerOn ValueAO: %.4f";
constexpr std::u16string_view kWritePowerOnError = u"Write PowerOn ValueAO error";
constexpr std::u16string_view kReadSafeError = u"Read Safe ValueAO error";
constexpr std::u16string_view kReadSafeResult = u"Read Safe ValueAO: %.4f";
constexpr std::u16string_view kWriteSafeError = u"Write Safe ValueAO error";
constexpr std::u16string_view kNoPowerOnReadNotice =
    u"Your module is QB482(W).\n\r\n\rThe module do not support Read_AO_Power_On function";
constexpr std::u16string_view kNoticeCaption = u"Message";

constexpr std::size_t kBufferSize = 20;
constexpr std::string_view kModuleNameCommand = "$00M";
constexpr std::string_view kModelWithoutPowerOnRead = "QB482";

enum class Identity { kExchangeFailed, kLacksPowerOnRead, kOther };

// Hands the open port on with the answer, so the power-on read can go through the same port as the
// query.
struct Identification {
  ModulePort port;  // still open
  Identity identity;
};

// Selects the slot, asks the module for its name and traces the exchange.
Identification IdentifyModule(const fw::DialogServices& dialog, iolib::IoLibrary& library,
                              std::FILE* trace) {
  // Zero-filled because all 20 bytes are passed to the library: the four characters of the
  // command, then 16 zeros. A reply left untouched likewise reads as empty text.
  std::array<char, kBufferSize> command{};
  std::array<char, kBufferSize> reply{};
  const std::int32_t slot = ReadIntField(dialog, IDC_SLOT);
  // Only the low byte of the slot is used here: 256 selects 0 and -1 selects 255. The later read
  // call gets the full number.
  library.zub_ChangeSlot(static_cast<std::uint8_t>(slot & 0xFF));
  std::memcpy(command.data(), kModuleNameCommand.data(), kModuleNameCommand.size());
  ModulePort port(library);
  const std::int32_t sent = library.uart_SendCmdExt(port.handle(), command.data(), kBufferSize,
                                                    reply.data(), kBufferSize);

  // The reply ends at its first zero byte, and never past the buffer.
  const std::string_view replyText(
      reply.data(),
      static_cast<std::size_t>(std::find(reply.begin(), reply.end(), '\0') - reply.begin()));
  std::fprintf(trace, "%p\r\n", port.handle());
  // The precision is an upper bound; printing stops at the first zero byte, so the line shows just
  // the command.
  std::fprintf(trace, "%.*s\r\n", static_cast<int>(kBufferSize), command.data());
  std::fprintf(trace, "%.*s\r\n", static_cast<int>(replyText.size()), replyText.data());
  // Traced and flushed before the result is judged, so a failed exchange leaves its lines too.
  std::fflush(trace);

  Identity identity = Identity::kOther;
  // Tested first, so that whatever a failed exchange left in the reply is not taken for a model
  // name.
  if (sent == 0) {
    identity = Identity::kExchangeFailed;
  } else if (replyText.find(kModelWithoutPowerOnRead) != std::string_view::npos) {
    identity = Identity::kLacksPowerOnRead;
  }
  // The move passes on the duty to close; the local port's destructor then leaves the handle open
  // for the caller.
  return {std::move(port), identity};
}
}  // namespace

// Asks the module for its name first, and reads the value only if the exchange succeeded and the
// model is not the one without this function. Each path closes the port before it reports.
void ModuleOperations::ReadPowerOnValue() {
  // The port lives in the unnamed Identification behind these two names, so it is also closed if
  // something below throws.
  auto [port, identity] = IdentifyModule(dialog_, library_, trace_);
  if (identity == Identity::kExchangeFailed) {
    port.Close();
    ShowError(dialog_, kReadPowerOnError);
    return;
  }
  if (identity == Identity::kLacksPowerOnRead) {
    port.Close();
    dialog_.ShowMessageBox(nullptr, kNoPowerOnReadNotice, kNoticeCaption, fw::MB_OK);
    return;
  }
  float value = 0.0f;
  // The slot field is read again here, after IdentifyModule has used it for the query.
  const ChannelTarget target = ReadChannelTarget(dialog_);
  const std::int32_t result = library_.zub_ReadModulePowerOnValueAO(
      port.handle(), target.slot, target.channel, target.totalChannels, &value);
  port.Close();
  if (result == 0) {
    ShowError(dialog_, kReadPowerOnError);
  } else {
    ShowResult(dialog_, kReadPowerOnResult, value);
  }
}

// Unlike the read, this sends no model query. A refused value throws before the library's write
// call, and the port's destructor closes the port.
void ModuleOperations::WritePowerOnValue() {
  ModulePort port(library_);
  const ChannelTarget target = ReadChannelTarget(dialog_);
  const float value = ReadValueField(dialog_, IDC_AO_VALUE);
  const std::int32_t result = library_.zub_WriteModulePowerOnValueAO(
      port.handle(), target.slot, target.channel, target.totalChannels, value);
  port.Close();
  if (result == 0) ShowError(dialog_, kWritePowerOnError);
}

// Needs no model query either, so the port is opened here directly. The result field changes only
// on success; after a failure it keeps its earlier text.
void ModuleOperations::ReadSafeValue() {
  ModulePort port(library_);
  float value = 0.0f;
  const ChannelTarget target = ReadChannelTarget(dialog_);
  const std::int32_t result = library_.zub_ReadModuleSafeValueAO(
      port.handle(), target.slot, target.channel, target.totalChannels, &value);
  port.Close();
  if (result == 0) {
    ShowError(dialog_, kReadSafeError);
  } else {
    ShowResult(dialog_, kReadSafeResult, value);
  }
}

// Takes its number from the same value field as WriteOutput and WritePowerOnValue; only the
// library call decides which of the channel's values is set.
void ModuleOperations::WriteSafeValue() {
  ModulePort port(library_);
  const ChannelTarget target = ReadChannelTarget(dialog_);
  const float value = ReadValueField(dialog_, IDC_AO_VALUE);
  const std::int32_t result = library_.zub_WriteModuleSafeValueAO(
      port.handle(), target.slot, target.channel, target.totalChannels, value);
  port.Close();
  if (result == 0) ShowError(dialog_, kWriteSafeError);
}

}  // namespace operations
