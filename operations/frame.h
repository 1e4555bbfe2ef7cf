// The pieces every button operation is built from: its port, the field
// conversions, the channel address and the two ways of reporting.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "framework/dialog_services.h"
#include "io_library.h"

namespace operations {

// The port of one operation: opened on construction, closed exactly once,
// by Close() or, on an early exit, by the destructor.
class ModulePort {
 public:
  explicit ModulePort(iolib::IoLibrary& library);
  ModulePort(ModulePort&& other) noexcept;
  ModulePort(const ModulePort&) = delete;
  ModulePort& operator=(const ModulePort&) = delete;
  ModulePort& operator=(ModulePort&&) = delete;
  ~ModulePort();

  iolib::Handle handle() const { return handle_; }
  void Close();

 private:
  iolib::IoLibrary& library_;
  iolib::Handle handle_;
  bool open_ = true;
};

struct ChannelTarget {
  std::int32_t slot;
  std::int32_t totalChannels;
  std::int32_t channel;
};

// Lenient: the first 19 characters, leading blanks, a sign, then the leading
// digits (0 if none), clamped to the 32-bit range. Never fails.
std::int32_t ParseIntText(std::u16string_view text);
std::int32_t ReadIntField(const fw::DialogServices& dialog, unsigned id);

// Strict: apart from leading and trailing blanks (space, tab, LF, CR, VT, FF),
// the whole text must be one decimal number within the float range.
std::optional<float> ParseValueText(std::u16string_view text);
// Throws fw::CInvalidArgException, whose message quotes the text on one line
// (control characters escaped) and which names the field, when the text is no value.
float ReadValueField(const fw::DialogServices& dialog, unsigned id);
// That exception's message for a refused text.
std::u16string InvalidValueMessage(std::u16string_view text);
// The text in double quotes, its first 40 characters, control characters escaped.
std::u16string QuotedOnOneLine(std::u16string_view text);

// Slot, total channels, channel: read in this order.
ChannelTarget ReadChannelTarget(const fw::DialogServices& dialog);

void ShowError(fw::DialogServices& dialog, std::u16string_view text);

// The format holds one "%.4f"; the value is shown widened to double with four
// decimals, whatever the locale.
std::u16string FormatResult(std::u16string_view format, float value);
void ShowResult(fw::DialogServices& dialog, std::u16string_view format, float value);

}  // namespace operations
