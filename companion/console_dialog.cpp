#include "console_dialog.h"

#include <utility>

#include "command_line.h"
#include "framework/styles.h"
#include "text.h"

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

}  // namespace

ConsoleDialog::ConsoleDialog(std::map<unsigned, std::u16string> texts, std::FILE* out,
                             std::FILE* err, std::string label)
    : texts_(std::move(texts)), out_(out), err_(err), label_(std::move(label)) {}

std::u16string ConsoleDialog::ItemText(unsigned id, std::size_t room) const {
  return WholeItemText(id).substr(0, room > 0 ? room - 1 : 0);
}

std::u16string ConsoleDialog::WholeItemText(unsigned id) const {
  const auto it = texts_.find(id);
  return it != texts_.end() ? it->second : std::u16string();
}

void ConsoleDialog::SetItemText(unsigned id, std::u16string_view text) {
  texts_[id] = std::u16string(text);
  WriteLine(out_, "", text);
}

int ConsoleDialog::ShowMessageBox(const fw::CWnd*, std::u16string_view text, std::u16string_view,
                                  unsigned) {
  ReportError(text);
  return fw::IDOK;
}

void ConsoleDialog::ReportError(std::u16string_view message) {
  failed_ = true;
  WriteLine(err_, std::string(kProgramName) + ": ", OneLine(message));
}

void ConsoleDialog::WriteLine(std::FILE* stream, std::string_view prefix,
                              std::u16string_view text) {
  std::string line(prefix);
  if (!label_.empty()) line += label_ + ": ";
  line += ToUtf8(text);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stream);
}

}  // namespace companion
