#include "console_dialog.h"

#include <utf8.h>

#include <charconv>
#include <iterator>
#include <utility>

#include "command_line.h"
#include "console_text.h"
#include "framework/styles.h"

namespace companion {

namespace {

// A box's line breaks would split one report over several lines of a log.
std::u16string OneLine(std::u16string_view text) {
  std::u16string line;
  bool inBreak = false;
  for (char16_t c : text) {
    const bool isBreak = c == u'\n' || c == u'\r';
    if (isBreak && !inBreak) line += u' ';
    if (!isBreak) line += c;
    inBreak = isBreak;
  }
  return line;
}

void AppendNumber(std::string& line, std::int32_t number) {
  char digits[16];
  line.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
}

}  // namespace

ConsoleDialog::ConsoleDialog(std::map<unsigned, std::u16string> texts, std::FILE* out,
                             std::FILE* err)
    : texts_(std::move(texts)), out_(out), err_(err) {}

void ConsoleDialog::NameAddress(std::int32_t slot, std::optional<std::int32_t> channel) {
  slot_ = slot;
  channel_ = channel;
}

bool ConsoleDialog::TakeFailure() { return std::exchange(failed_, false); }

std::u16string ConsoleDialog::ItemText(unsigned id, std::size_t room) const {
  return WholeItemText(id).substr(0, room > 0 ? room - 1 : 0);
}

std::u16string ConsoleDialog::WholeItemText(unsigned id) const {
  const auto it = texts_.find(id);
  return it != texts_.end() ? it->second : std::u16string();
}

void ConsoleDialog::SetItemText(unsigned, std::u16string_view text) {
  WriteLine(out_, false, text);
}

int ConsoleDialog::ShowMessageBox(const fw::CWnd*, std::u16string_view text, std::u16string_view,
                                  unsigned) {
  ReportError(text);
  return fw::IDOK;
}

void ConsoleDialog::ReportError(std::u16string_view message) {
  failed_ = true;
  WriteLine(err_, true, OneLine(message));
}

void ConsoleDialog::WriteLine(std::FILE* stream, bool withProgramName, std::u16string_view text) {
  line_.clear();
  if (withProgramName) line_.append(kProgramName).append(": ");
  if (slot_) {
    AppendNumber(line_.append("slot "), *slot_);
    if (channel_) AppendNumber(line_.append(" channel "), *channel_);
    line_.append(": ");
  }
  utf8::utf16to8(text.begin(), text.end(), std::back_inserter(line_));
  line_ += '\n';
  WriteText(stream, line_);
}

}  // namespace companion
