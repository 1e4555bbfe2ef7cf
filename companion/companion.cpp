#include "companion.h"

#include <exception>
#include <string>

#include "command_line.h"
#include "console_dialog.h"
#include "frame.h"
#include "framework/exception.h"
#include "resource.h"
#include "text.h"
#include "version.h"

namespace companion {

namespace {

// Calls visit(text, number) for each address of the field, in order: the text
// goes into the field, the number names the run.
template <typename Visit>
void ForEachAddress(const AddressField& field, Visit visit) {
  if (!field.IsList()) {
    visit(field.text, operations::ParseIntText(field.text));
    return;
  }
  for (const AddressRange& range : field.ranges) {
    for (std::int64_t n = range.first; n <= range.last; ++n) {
      const auto number = static_cast<std::int32_t>(n);
      visit(FromUtf8(std::to_string(number)), number);
    }
  }
}

// One run of the command, with its own dialog and so its own port; false when
// it failed.
bool RunOnce(const Invocation& invocation, std::u16string slotText, std::u16string channelText,
             std::string label, iolib::IoLibrary& library, std::FILE* out, std::FILE* err) {
  std::map<unsigned, std::u16string> texts = invocation.texts;
  texts[IDC_SLOT] = std::move(slotText);
  texts[IDC_CHANNEL] = std::move(channelText);
  ConsoleDialog dialog(std::move(texts), out, err, std::move(label));
  operations::ModuleOperations operations(dialog, library, out);
  // As the framework's command dispatch catches what escapes a button.
  try {
    (operations.*invocation.command->run)();
  } catch (const fw::CException& error) {
    dialog.ReportError(error.GetErrorMessage());
  } catch (const std::exception&) {
    dialog.ReportError(fw::CException().GetErrorMessage());
  }
  return !dialog.Failed();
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

void Print(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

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
    Print(out, VersionText());
    return kExitSuccess;
  }

  const bool perChannel = invocation.command->addressesChannel;
  const bool labelled = invocation.slots.IsList() || (perChannel && invocation.channels.IsList());
  bool failed = false;
  ForEachAddress(invocation.slots, [&](const std::u16string& slotText, std::int32_t slot) {
    const std::string slotLabel = labelled ? "slot " + std::to_string(slot) : "";
    if (!perChannel) {
      failed |=
          !RunOnce(invocation, slotText, invocation.channels.text, slotLabel, library, out, err);
      return;
    }
    ForEachAddress(invocation.channels, [&](const std::u16string& channelText,
                                            std::int32_t channel) {
      const std::string label = labelled ? slotLabel + " channel " + std::to_string(channel) : "";
      failed |= !RunOnce(invocation, slotText, channelText, label, library, out, err);
    });
  });
  std::fflush(out);
  return failed ? kExitRunFailed : kExitSuccess;
}

}  // namespace companion
