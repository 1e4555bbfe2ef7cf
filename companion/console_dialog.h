// The three dialog services over the terminal: the fields' texts come from the
// command line, what the form would put in a field goes to standard output,
// and what it would show in a box goes to standard error.
#pragma once

#include <cstdio>
#include <map>
#include <string>

#include "framework/dialog_services.h"

namespace companion {

class ConsoleDialog final : public fw::DialogServices {
 public:
  // label names the run's address on every line it prints; empty for none.
  ConsoleDialog(std::map<unsigned, std::u16string> texts, std::FILE* out, std::FILE* err,
                std::string label);

  std::u16string ItemText(unsigned id, std::size_t room) const override;
  std::u16string WholeItemText(unsigned id) const override;
  void SetItemText(unsigned id, std::u16string_view text) override;
  // Prints the box's text and answers OK at once, as an ownerless box leaves
  // the caller free to go on.
  int ShowMessageBox(const fw::CWnd* owner, std::u16string_view text, std::u16string_view caption,
                     unsigned type) override;

  // What the framework's command dispatch shows for a failure that escapes an
  // operation.
  void ReportError(std::u16string_view message);

  // True once anything went to standard error: the run failed.
  bool Failed() const { return failed_; }

 private:
  void WriteLine(std::FILE* stream, std::string_view prefix, std::u16string_view text);

  std::map<unsigned, std::u16string> texts_;
  std::FILE* out_;
  std::FILE* err_;
  std::string label_;
  bool failed_ = false;
};

}  // namespace companion
