// zubsim: looks at and handles the simulated rack that libzubsdk shares between programs.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "console_text.h"
#include "loaded_library.h"
#include "rack_file.h"
#include "shared_rack.h"
#include "standard_streams.h"
#include "version.h"
#include "visible_text.h"
#include "zubsim_names.h"

namespace {

// The text goes to standard output for --help and to standard error after a wrong command line.
// kDefaultRackPlace has to read on from "else rack.toml in" and up to the semicolon that follows
// it.
std::string Usage() {
  const std::string library(zubsim::kLibraryFile);
  return "Usage: zubsim show | power-cycle | reset [--yes] | --help | --version\n"
         "Looks at and handles the simulated rack that " +
         library +
         " shares between programs.\n"
         "\n"
         "  show           print every module with its outputs, power-on and safe values\n"
         "                 and its watchdog, the remembered modules out of the layout,\n"
         "                 and who holds the port\n"
         "  power-cycle    switch the rack off and on: outputs take their power-on values\n"
         "                 and watchdog trips clear; module memory stays\n"
         "  reset          put every module back as it left the factory and forget the\n"
         "                 remembered ones, after asking\n"
         "    --yes        without asking\n"
         "  --help         print this help\n"
         "  --version      print the version and the " +
         library +
         "\n"
         "                 that the programs beside zubsim load\n"
         "\n"
         "The rack is the file ZUBSIM_RACK names, else rack.toml in\n" +
         std::string(zubsim::kDefaultRackPlace) +
         ";\n"
         "its layout is layout.toml beside it.\n"
         "\n"
         "Exit status: 0 done, 1 the rack could not be used or reset was declined, 2 wrong "
         "usage.\n";
}

// The help text states these numbers in words, so the two change together. A declined reset also
// ends with kFailed, which lets a script tell it from a reset that was done.
constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kUsageError = 2;

// Fixed, with a decimal point whatever the locale.
std::string Fixed(double value, int digits) {
  char text[32];
  // to_chars writes no terminating zero, so the string is built from the two pointers. Fixed(2.5,
  // 4) gives "2.5000".
  const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, digits);
  return {text, end.ptr};
}

// Aligns to the right: "7" at width 4 gets three spaces before it. A text longer than the width
// comes back whole and pushes its row's later columns along.
std::string Padded(std::string text, std::size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

std::string Watchdog(const zubsim::ModuleState& module, zubsim::TimePoint now) {
  // A trip is looked at before the timeout, because a module whose timeout is 0 can still be
  // tripped and then has to read "off, tripped" rather than "off".
  if (module.tripped) {
    return module.watchdogTimeout == 0 ? "off, tripped"
                                       : Fixed(module.watchdogTimeout / 10.0, 1) + " s, tripped";
  }
  if (module.watchdogTimeout == 0) return "off";
  // The timeout counts tenths of a second, so times 100 it is milliseconds. A timeout of 25 with
  // 700 ms gone leaves 2500 - 700 = 1800 ms, printed as "2.5 s, running, 1.8 s left".
  const auto left = std::chrono::milliseconds(module.watchdogTimeout * 100) -
                    std::chrono::duration_cast<std::chrono::milliseconds>(
                        zubsim::Elapsed(module.countdownStart, now));
  return Fixed(module.watchdogTimeout / 10.0, 1) + " s, running, " +
         Fixed(static_cast<double>(left.count()) / 1000.0, 1) + " s left";
}

// The widths follow kModuleHeader in Show: 4, 16, 8 and 13 characters with two spaces between,
// then the watchdog text, which may have any length as the last column.
std::string ModuleRow(std::size_t slot, const zubsim::ModuleState& module, zubsim::TimePoint now) {
  std::string model = module.model;
  // Pads a short model name and also cuts one longer than 16, so the columns after it stay in
  // line.
  model.resize(16, ' ');
  return Padded(std::to_string(slot), 4) + "  " + model + "  " +
         Padded(std::to_string(module.channels.size()), 8) + "  " +
         (module.powerOnReadable ? "yes          " : "no           ") + "  " +
         Watchdog(module, now) + '\n';
}

// A path as UTF-8, which the console text shows whatever the system's code page.
std::string Utf8(const std::filesystem::path& path) {
  // u8string gives char8_t characters, which do not convert to std::string by themselves; the
  // bytes are copied over one by one.
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

// Everything zubsim writes goes out through here: false when it could not be written.
bool Write(std::FILE* stream, const std::string& text) {
  // The flush brings out a failure, such as a full disk, while the exit status can still tell of
  // it.
  return companion::WriteText(stream, text) && std::fflush(stream) == 0;
}

// The whole listing is gathered in memory and written once at the end, so a rack call that throws
// on the way leaves no half listing on standard output; Run then reports the error.
int Show(zubsim::SharedRack& rack) {
  const zubsim::RackState state = rack.ModulesNow();
  // Read after the modules, so that a countdown already running in the snapshot is measured up to
  // a later moment.
  const zubsim::TimePoint now = zubsim::MonotonicNow();
  // With an error code to fill, exists() does not throw for a path it cannot examine; it answers
  // false, and the layout is then shown as built in.
  std::error_code error;
  std::ostringstream out;
  out << "Rack:   " << platform::VisibleText(Utf8(rack.File())) << '\n'
      << "Layout: " << platform::VisibleText(Utf8(rack.LayoutFile()))
      << (std::filesystem::exists(rack.LayoutFile(), error) ? "" : " (none: built in)") << '\n';
  if (!rack.LayoutFault().empty()) {
    out << "        does not read, so the rack keeps the modules it has: "
        << platform::VisibleText(rack.LayoutFault()) << '\n';
  }
  out << "Port:   ";
  if (const std::optional<std::string> holder = rack.PortHolder()) {
    out << "open, held by " << *holder << "\n\n";
  } else {
    out << "free\n\n";
  }

  constexpr std::string_view kModuleHeader =
      "Slot  Model             Channels  Power-on read  Watchdog\n";
  out << kModuleHeader;
  // Empty slots are passed over, but the index stays the slot's own number, so the numbers printed
  // may have gaps.
  for (std::size_t slot = 0; slot < state.slots.size(); ++slot) {
    if (state.slots[slot]) out << ModuleRow(slot, *state.slots[slot], now);
  }
  if (!state.remembered.empty()) {
    out << "\nOut of the layout, remembered for when they come back to their slot:\n"
        << kModuleHeader;
    for (const zubsim::RememberedModule& r : state.remembered) {
      out << ModuleRow(static_cast<std::size_t>(r.slot), r.module, now);
    }
  }
  // Its columns are 4, 7 and three times 8 wide, matched by the Padded calls below; a change of
  // width belongs in both.
  out << "\nSlot  Channel    Output  Power-on      Safe\n";
  for (std::size_t slot = 0; slot < state.slots.size(); ++slot) {
    const auto& module = state.slots[slot];
    if (!module) continue;
    for (std::size_t ch = 0; ch < module->channels.size(); ++ch) {
      const zubsim::ChannelState& c = module->channels[ch];
      out << Padded(std::to_string(slot), 4) << "  " << Padded(std::to_string(ch), 7) << "  "
          << Padded(Fixed(c.output, 4), 8) << "  " << Padded(Fixed(c.powerOn, 4), 8) << "  "
          << Padded(Fixed(c.safe, 4), 8) << '\n';
    }
  }
  return Write(stdout, out.str()) ? kDone : kFailed;
}

// Only "y", "Y" and "yes" agree. An empty line or the end of input leaves the answer empty and so
// declines. The question has no line break, so it is the flush in Write that shows it before the
// wait.
bool Confirmed(const zubsim::SharedRack& rack) {
  Write(stdout, "Reset every module of " + platform::VisibleText(Utf8(rack.File())) +
                    " to its factory state? [y/N] ");
  std::string answer;
  std::getline(std::cin, answer);
  return answer == "y" || answer == "Y" || answer == "yes";
}

// Takes the arguments without the program's name and returns the exit status.
int Run(const std::vector<std::string>& args) {
  // Help wherever it is asked for, after a command too (on Windows /? is --help).
  const bool help = std::any_of(args.begin(), args.end(), [](const std::string& arg) {
    return arg == "--help" || arg == "-h";
  });
  if (help || (args.size() == 1 && args[0] == "--version")) {
    const auto& v = kProgramVersion;
    const std::string text = help ? Usage()
                                  : "zubsim " + std::to_string(v[0]) + '.' + std::to_string(v[1]) +
                                        '.' + std::to_string(v[2]) + '.' + std::to_string(v[3]) +
                                        '\n' + iolib::Describe(iolib::LibraryByName());
    // A text that never reached its reader is no success.
    if (!Write(stdout, text)) {
      Write(stderr, "zubsim: cannot write standard output\n");
      return kFailed;
    }
    return kDone;
  }
  const bool show = args.size() == 1 && args[0] == "show";
  const bool cycle = args.size() == 1 && args[0] == "power-cycle";
  // --yes counts only after reset. Without it there is one argument, which is how the code below
  // knows to ask.
  const bool reset = (args.size() == 1 || (args.size() == 2 && args[1] == "--yes")) &&
                     !args.empty() && args[0] == "reset";
  // Decided before FindRack, so a mistyped command never gets as far as the rack.
  if (!show && !cycle && !reset) {
    Write(stderr, std::string("zubsim: ") +
                      (args.empty() ? "a command is needed" : "unknown usage") + '\n' + Usage());
    return kUsageError;
  }
  // Whatever throws while the rack is found, opened or used ends here as one line on standard
  // error and status 1.
  try {
    const zubsim::RackLocation where = zubsim::FindRack();
    zubsim::SharedRack rack(where.file, where.isDefault);
    if (show) return Show(rack);
    if (cycle) {
      rack.PowerCycle();
      Write(stdout,
            "Power cycled: outputs are at their power-on values, watchdog trips cleared.\n");
      return kDone;
    }
    if (args.size() == 1 && !Confirmed(rack)) {
      Write(stdout, "Nothing reset.\n");
      return kFailed;
    }
    const std::optional<std::filesystem::path> kept = rack.FactoryReset();
    Write(stdout, "Every module is as it left the factory.\n");
    if (kept) {
      Write(stdout, "The state it replaced did not read; it is kept as " +
                        platform::VisibleText(Utf8(*kept)) + ".\n");
    }
    return kDone;
  } catch (const std::exception& e) {
    Write(stderr, "zubsim: " + platform::VisibleText(e.what()) + '\n');
    return kFailed;
  }
}

}  // namespace

int main(int argc, char** argv) {
  companion::WriteStandardStreamsAsBytes();
  const std::vector<std::string> arguments = companion::ArgumentsInUtf8(argc, argv);
  // An empty argument list has no program name to skip; stepping over one would go past its end.
  const int status = Run({arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end()});
  companion::HoldOwnConsoleOpen();
  return status;
}
