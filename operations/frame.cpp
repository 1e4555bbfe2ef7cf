/*
 * Turns dialog text into numbers and library results back into dialog text, and holds the open
 * port for as long as an operation runs. Whole-number fields go through a lenient parser that
 * yields a number for whatever it is given. Value fields go through a strict one, whose refusal
 * becomes an exception carrying the quoted text and the field's id. Results take the opposite
 * path: the number is formatted first, then put into the caller's line and the result field.
 */
#include "frame.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <limits>
#include <string>
#include <utility>

#include "framework/decimal_text.h"
#include "framework/exception.h"
#include "framework/styles.h"
#include "resource.h"
#include "visible_text.h"

namespace operations {

ModulePort::ModulePort(iolib::IoLibrary& library)
    : library_(library), handle_(library.uart_Open("")) {}

// The open flag moves with the handle, so only the new object closes the port; the source's
// destructor then finds nothing to do.
ModulePort::ModulePort(ModulePort&& other) noexcept
    : library_(other.library_), handle_(other.handle_), open_(other.open_) {
  other.open_ = false;
}

ModulePort::~ModulePort() { Close(); }

void ModulePort::Close() {
  if (!open_) return;
  // Cleared before the library call, so that a later Close(), such as the destructor's after an
  // explicit one, returns at once.
  open_ = false;
  library_.uart_Close(handle_);
}

namespace {

constexpr std::size_t kIntFieldRoom = 20;
constexpr std::size_t kQuotedValueLength = 40;

bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f';
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Control characters and line separators as escapes, so that the quote stays
// on one line and shows what was pasted.
std::u16string Visible(std::u16string_view text) {
  std::u16string shown;
  for (const char16_t c : text) {
    if (c == u'\\') {
      shown += u"\\\\";  // a typed backslash must not read as an escape
    } else if (!platform::AppendEscape(c, shown)) {
      shown += c;
    }
  }
  return shown;
}

}  // namespace

std::int32_t ParseIntText(std::u16string_view text) {
  text = text.substr(0, kIntFieldRoom - 1);
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  // One more than the largest int32, 2147483648, so that the magnitude of the smallest int32 still
  // fits before the sign is applied.
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  std::int64_t magnitude = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    // Capped at each digit: the product stays near 2.1e10 at most, so int64 cannot overflow
    // however many digits follow. "-2147483648" comes out exact, while "2147483648" reaches the
    // limit here and the clamp below brings it to 2147483647.
    magnitude = std::min(kLimit, magnitude * 10 + (text[i] - u'0'));
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

std::int32_t ReadIntField(const fw::DialogServices& dialog, unsigned id) {
  return ParseIntText(dialog.ItemText(id, kIntFieldRoom));
}

std::optional<float> ParseValueText(std::u16string_view text) {
  // The whole-number fields' blanks: a pasted cell ends in a line break.
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);

  std::string ascii;
  for (char16_t c : text) {
    // Must come before the narrowing cast, which keeps only the low byte: U+0131 would turn into
    // 0x31, the digit 1.
    if (c > 0x7F) return std::nullopt;
    ascii += static_cast<char>(c);
  }
  std::string_view number = ascii;
  bool negative = false;
  // Taken off by hand because from_chars accepts no plus sign. A second sign, as in "+-5", then
  // fails the digit test below.
  if (!number.empty() && (number.front() == '+' || number.front() == '-')) {
    negative = number.front() == '-';
    number.remove_prefix(1);
  }
  // from_chars would also take "inf" and "nan"; a number starts with a digit
  // or its decimal point.
  if (number.empty() || !(IsDigit(static_cast<char16_t>(number.front())) || number.front() == '.'))
    return std::nullopt;
  float value = 0.0f;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value,
                                            std::chars_format::general);
  // Parsing must use up the whole text, so "3.5V" and "1,5" are refused, as is "1e39", which is
  // beyond the float range.
  if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
  return negative ? -value : value;
}

// The cut counts UTF-16 units and comes before escaping, so the shown text can be longer than 40.
// With 41 units or more, a leading surrogate in 40th place is dropped too, leaving 39 and the
// ellipsis.
std::u16string QuotedOnOneLine(std::u16string_view text) {
  std::u16string_view quoted = text.substr(0, kQuotedValueLength);
  // Never cut a character in half.
  if (text.size() > kQuotedValueLength && quoted.back() >= 0xD800 && quoted.back() <= 0xDBFF)
    quoted.remove_suffix(1);
  std::u16string shown = Visible(quoted);
  if (text.size() > kQuotedValueLength) shown += u'\u2026';
  return u"\"" + shown + u"\"";
}

std::u16string InvalidValueMessage(std::u16string_view text) {
  return QuotedOnOneLine(text) +
         u" is not a valid AO value. Type a decimal number such as 3.5 or -10.";
}

// An empty or blank field throws here, whereas ReadIntField gives 0 for it.
float ReadValueField(const fw::DialogServices& dialog, unsigned id) {
  const std::u16string text = dialog.WholeItemText(id);
  if (const std::optional<float> value = ParseValueText(text)) return *value;
  throw fw::CInvalidArgException(InvalidValueMessage(text), id);
}

ChannelTarget ReadChannelTarget(const fw::DialogServices& dialog) {
  ChannelTarget target{};
  target.slot = ReadIntField(dialog, IDC_SLOT);
  target.totalChannels = ReadIntField(dialog, IDC_TOTAL_CHANNELS);
  target.channel = ReadIntField(dialog, IDC_CHANNEL);
  return target;
}

void ShowError(fw::DialogServices& dialog, std::u16string_view text) {
  dialog.ShowMessageBox(nullptr, text, kProgramTitle, fw::MB_OK);
}

std::u16string FormatResult(std::u16string_view format, float value) {
  const std::u16string number =
      fw::DecimalText(static_cast<double>(value), std::chars_format::fixed, 4);
  std::u16string line(format);
  // Plain text replacement, not printf: 2.5 puts "2.5000" in place of the four characters, and a
  // format without them comes back unchanged.
  if (const std::size_t at = line.find(u"%.4f"); at != std::u16string::npos) {
    line.replace(at, 4, number);
  }
  return line;
}

void ShowResult(fw::DialogServices& dialog, std::u16string_view format, float value) {
  dialog.SetItemText(IDC_RESULT, FormatResult(format, value));
}

}  // namespace operations
