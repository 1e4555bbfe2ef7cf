// The three dialog services over the terminal: the fields' texts come from the
// command line, what the form would put in a field goes to standard output,
// and what it would show in a box goes to standard error.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>

#include "framework/dialog_services.h"

namespace companion {

class ConsoleDialog final : public fw::DialogServices {
 public:
  ConsoleDialog(std::map<unsigned, std::u16string> texts, std::FILE* out, std::FILE* err);

  // Between runs of a list: the next run's field text.
  void SetFieldText(unsigned id, std::u16string_view text) { texts_[id].assign(text); }
  // From now on every line printed starts with this address; a slot alone for
  // the commands that address only a module.
  void NameAddress(std::int32_t slot, std::optional<std::int32_t> channel);
  // Whether anything went to standard error since the last call.
  bool TakeFailure();

  std::u16string ItemText(unsigned id, std::size_t room) const override;
  std::u16string WholeItemText(unsigned id) const override;
  // Prints the text and keeps none, so each run of a list starts from the texts given.
  void SetItemText(unsigned id, std::u16string_view text) override;
  // Prints the box's text and answers OK at once, as an ownerless box leaves
  // the caller free to go on.
  int ShowMessageBox(const fw::CWnd* owner, std::u16string_view text, std::u16string_view caption,
                     unsigned type) override;

  // What the framework's command dispatch shows for a failure that escapes an
  // operation.
  void ReportError(std::u16string_view message);

 private:
  void WriteLine(std::FILE* stream, bool withProgramName, std::u16string_view text);

  std::map<unsigned, std::u16string> texts_;
  std::FILE* out_;
  std::FILE* err_;
  std::optional<std::int32_t> slot_;
  std::optional<std::int32_t> channel_;
  bool failed_ = false;
  std::string line_;  // kept, so a long list prints without allocating
};

}  // namespace companion
