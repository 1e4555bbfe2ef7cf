#include "companion.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <string>

#include "command_line.h"
#include "console_dialog.h"
#include "console_text.h"
#include "frame.h"
#include "framework/exception.h"
#include "loaded_library.h"
#include "resource.h"
#include "version.h"

namespace companion {

namespace {

// Calls visit(text, number) for each address of the field, in order: the text
// goes into the field, the number names the run.
template <typename Visit>
void ForEachAddress(const AddressField& field, Visit visit) {
  if (!field.IsList()) {
    visit(std::u16string_view(field.text), operations::ParseIntText(field.text));
    return;
  }
  for (const AddressRange& range : field.ranges) {
    for (std::int64_t n = range.first; n <= range.last; ++n) {
      const auto number = static_cast<std::int32_t>(n);
      char digits[16];
      const char* end = std::to_chars(digits, digits + sizeof digits, number).ptr;
      char16_t text[16];
      std::copy(static_cast<const char*>(digits), end, text);
      visit(std::u16string_view(text, static_cast<std::size_t>(end - digits)), number);
    }
  }
}

// One run of the command, with its own port; false when it failed.
bool RunOnce(const operations::OperationEntry& command, operations::ModuleOperations& operations,
             ConsoleDialog& dialog) {
  // As the framework's command dispatch catches what escapes a button.
  try {
    (operations.*command.run)();
  } catch (const fw::CException& error) {
    dialog.ReportError(error.GetErrorMessage());
  } catch (const std::exception&) {
    dialog.ReportError(fw::CException().GetErrorMessage());
  }
  return !dialog.TakeFailure();
}

std::string VersionText() {
  std::string text(kProgramName);
  char separator = ' ';
  for (std::uint16_t part : kProgramVersion) {
    text += separator + std::to_string(part);
    separator = '.';
  }
  return text + "\n";
}

void Print(std::FILE* stream, const std::string& text) { WriteText(stream, text); }

}  // namespace

int Run(int argc, char* argv[], iolib::IoLibrary& library, std::FILE* out, std::FILE* err) {
  const auto parsed = ParseCommandLine(argc, argv);
  if (const auto* error = std::get_if<UsageError>(&parsed)) {
    Print(err, std::string(kProgramName) + ": " + error->reason + "\n" + UsageText() + "Try '" +
                   std::string(kProgramName) + " --help' for more information.\n");
    return kExitUsage;
  }
  const Invocation& invocation = std::get<Invocation>(parsed);
  if (invocation.help) {
    Print(out, HelpText());
    return kExitSuccess;
  }
  if (invocation.version) {
    Print(out, VersionText() + iolib::Describe(iolib::LinkedLibrary()));
    return kExitSuccess;
  }

  const operations::OperationEntry& command = *invocation.command;
  const bool named =
      invocation.slots.IsList() || (command.addressesChannel && invocation.channels.IsList());
  ConsoleDialog dialog(invocation.texts, out, err);
  operations::ModuleOperations operations(dialog, library, out);
  bool failed = false;
  ForEachAddress(invocation.slots, [&](std::u16string_view slotText, std::int32_t slot) {
    dialog.SetFieldText(IDC_SLOT, slotText);
    if (!command.addressesChannel) {
      dialog.SetFieldText(IDC_CHANNEL, invocation.channels.text);
      if (named) dialog.NameAddress(slot, std::nullopt);
      failed |= !RunOnce(command, operations, dialog);
      return;
    }
    ForEachAddress(invocation.channels, [&](std::u16string_view channelText, std::int32_t channel) {
      dialog.SetFieldText(IDC_CHANNEL, channelText);
      if (named) dialog.NameAddress(slot, channel);
      failed |= !RunOnce(command, operations, dialog);
    });
  });
  // A result that never reached its reader is no success.
  if (std::fflush(out) != 0 || std::ferror(out)) {
    Print(err, std::string(kProgramName) + ": cannot write standard output\n");
    return kExitRunFailed;
  }
  return failed ? kExitRunFailed : kExitSuccess;
}

}  // namespace companion
