#include "console_dialog.h"

#include "framework/decimal_text.h"
#include "framework/styles.h"
#include "resource.h"

namespace companion {

namespace {

// The result box's lines name their operation; the timeout field's text is
// labelled as its button's, so that every result line reads alike.
constexpr std::u16string_view kTimeoutLabel = u"Get WDT Config: ";

// A box's line breaks would split one report over several lines of a log.
void AppendOneLine(std::u16string& line, std::u16string_view text) {
  bool inBreak = false;
  for (char16_t c : text) {
    const bool isBreak = c == u'\n' || c == u'\r';
    if (isBreak && !inBreak) line += u' ';
    if (!isBreak) line += c;
    inBreak = isBreak;
  }
}

}  // namespace

void ConsoleDialog::SetFieldNumber(unsigned id, std::int32_t number) {
  texts_[id] = fw::DecimalText(number);
}

void ConsoleDialog::StartRun() {
  result_.clear();
  error_.clear();
}

std::u16string ConsoleDialog::ItemText(unsigned id, std::size_t room) const {
  return std::u16string(fw::FitRoom(WholeItemText(id), room));
}

std::u16string ConsoleDialog::WholeItemText(unsigned id) const {
  const auto it = texts_.find(id);
  return it != texts_.end() ? it->second : std::u16string();
}

// Keeps no field text, so each run of a list starts from the texts given.
void ConsoleDialog::SetItemText(unsigned id, std::u16string_view text) {
  if (!result_.empty()) result_ += u"; ";
  if (id == IDC_WDT_TIMEOUT) result_ += kTimeoutLabel;
  result_ += text;
}

int ConsoleDialog::ShowMessageBox(const fw::CWnd*, std::u16string_view text, std::u16string_view,
                                  unsigned) {
  ReportError(text);
  return fw::IDOK;
}

void ConsoleDialog::ReportError(std::u16string_view message) {
  if (!error_.empty()) error_ += u"; ";
  AppendOneLine(error_, message);
}

}  // namespace companion
