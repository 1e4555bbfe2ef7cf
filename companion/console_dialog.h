// The three dialog services over the command line: the fields' texts come
// from the options, and what the form would put into a field or show in a
// box is kept for the run's report.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "framework/dialog_services.h"

namespace companion {

class ConsoleDialog final : public fw::DialogServices {
 public:
  explicit ConsoleDialog(std::map<unsigned, std::u16string> texts) : texts_(std::move(texts)) {}

  // Between runs of a list: the next run's field.
  void SetFieldNumber(unsigned id, std::int32_t number);
  void SetFieldText(unsigned id, std::u16string text) { texts_[id] = std::move(text); }

  // What the run put into a field, labelled ("Read AO: 3.5000"), and the text
  // of its boxes on one line; empty if none. Cleared by StartRun.
  const std::u16string& Result() const { return result_; }
  const std::u16string& Error() const { return error_; }
  void StartRun();

  std::u16string ItemText(unsigned id, std::size_t room) const override;
  std::u16string WholeItemText(unsigned id) const override;
  void SetItemText(unsigned id, std::u16string_view text) override;
  // Keeps the box's text and answers OK at once, as an ownerless box leaves
  // the caller free to go on.
  int ShowMessageBox(const fw::CWnd* owner, std::u16string_view text, std::u16string_view caption,
                     unsigned type) override;

  // What the framework's command dispatch shows for a failure that escapes an
  // operation.
  void ReportError(std::u16string_view message);

 private:
  std::map<unsigned, std::u16string> texts_;
  std::u16string result_;
  std::u16string error_;
};

}  // namespace companion
