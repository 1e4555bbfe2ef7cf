/*
 * Decides whether a library file can serve this program, and writes the report that says so.
 * CheckLibrary first reads the program's own executable to learn its format and processor, then
 * takes the library named in the arguments or, without one, the file the loader picks, and passes
 * its bytes to JudgeLibrary. JudgeLibrary parses them, compares the exported names with
 * kZubsdkFunctions and asks FittingPackage which package matches. Text and verdict come back
 * together, and CheckLibrary prints the one and turns the other into the exit status.
 */
#include "check_library.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "console_text.h"
#include "loaded_library.h"

namespace companion {

namespace {

constexpr std::size_t kFunctionCount = std::size(kZubsdkFunctions);

constexpr const char* kUsage = "Usage: mz4ao check-library [PATH]\n";

// Lowercase hexadecimal, so 452 gives "0x1c4". A 32-bit number needs 8 digits at most, so the
// buffer cannot run out and the error code of to_chars is not looked at. to_chars writes no
// terminating zero, hence the string built from a pointer range.
std::string Hex(std::uint32_t number) {
  char digits[16];
  const char* end = std::to_chars(digits, digits + sizeof digits, number, 16).ptr;
  return "0x" + std::string(static_cast<const char*>(digits), end);
}

// The processors of the controller, which runs Windows CE on ARM, by their PE numbers.
struct ControllerMachine {
  std::uint32_t number;
  const char* name;
};
constexpr ControllerMachine kControllerMachines[] = {
    {0x1c0, "ARM"}, {0x1c2, "ARM Thumb"}, {0x1c4, "ARM Thumb-2"}};

// The matching row of kControllerMachines, or nullptr. ELF files number their processors
// differently, so their number must not be looked up among the PE ones. The pointer leads into a
// constant array and stays valid.
const ControllerMachine* ControllersMachine(const LibraryImage& image) {
  if (image.format != ImageFormat::kPe) return nullptr;
  for (const ControllerMachine& machine : kControllerMachines)
    if (machine.number == image.machineNumber) return &machine;
  return nullptr;
}

std::string MachineName(const LibraryImage& image) {
  switch (image.machine) {
    case ImageMachine::kX86:
      return "x86";
    case ImageMachine::kX86_64:
      return "x86-64";
    case ImageMachine::kOther:
      break;
  }
  if (const ControllerMachine* machine = ControllersMachine(image))
    return std::string(machine->name) + " (machine " + Hex(image.machineNumber) + ")";
  return "machine " + Hex(image.machineNumber);
}

// How 32-bit Windows C compilers decorate a function's name: __cdecl with a leading underscore
// (_f), __stdcall with '@' and its argument bytes after it, with that underscore or without
// (_f@8, f@8).
enum class Decoration { kNone, kCdecl, kStdcall };

// Anything but kCdecl reads as "__stdcall", kNone included, so a caller must rule out kNone first,
// as both callers here do.
const char* ConventionOf(Decoration decoration) {
  return decoration == Decoration::kCdecl ? "__cdecl" : "__stdcall";
}

// The decoration of `exported` as the name of `function`; kNone for the plain name or another.
Decoration DecorationOf(std::string_view exported, std::string_view function) {
  // A leading underscore counts as decoration unless the function's own name begins with one,
  // where stripping it would spoil the comparison below.
  const bool underscore = exported.starts_with('_') && !function.starts_with('_');
  if (underscore) exported.remove_prefix(1);
  if (!exported.starts_with(function)) return Decoration::kNone;
  // Equal length means nothing follows the name, so this return also guarantees that the character
  // after the name, read below, exists. For the function f, "_f@8" loses its underscore, then
  // shows '@' and the digit 8, which makes it kStdcall; "f@" and "fx" are kNone.
  if (exported.size() == function.size())
    return underscore ? Decoration::kCdecl : Decoration::kNone;
  const std::string_view bytes = exported.substr(function.size() + 1);
  if (exported[function.size()] != '@' || bytes.empty() ||
      !std::all_of(bytes.begin(), bytes.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return Decoration::kNone;
  return Decoration::kStdcall;
}

// The package or build whose programs load this library, if any, or why none does.
struct Fit {
  std::optional<std::string> package;
  std::string why;   // when none fits
  std::string note;  // what the names cannot tell
};

// `decorated`: the convention whose decoration the names carry where only decorated names give
// some of the functions, else kNone.
Fit FittingPackage(const LibraryImage& image, Decoration decorated) {
  if (!image.isLibrary) return {std::nullopt, "it is a program, not a library", ""};
  // The likeliest wrong file on a PC: the one the controller itself loads.
  if (image.windowsCe || ControllersMachine(image) != nullptr)
    return {std::nullopt,
            "it is the controller's own DLL, built for " + MachineName(image) +
                (image.windowsCe ? " under Windows CE" : "") +
                ", which a PC cannot load; a PC needs the maker's x86 or x64 ZUBSDK.dll, for "
                "the win32 or win64 package",
            ""};
  if (image.format == ImageFormat::kPe) {
    // Must come before the plain x86 case, which would otherwise name the win32 package for a DLL
    // whose functions it cannot find by name.
    if (image.machine == ImageMachine::kX86 && decorated != Decoration::kNone)
      return {std::nullopt,
              std::string("its names carry the ") + ConventionOf(decorated) +
                  " decoration, and the win32 package imports the plain names",
              ""};
    if (image.machine == ImageMachine::kX86_64) return {"the win64 package", "", ""};
    if (image.machine == ImageMachine::kX86)
      return {"the win32 package", "",
              "plain names do not tell the calling convention, and need not: the win32 package "
              "calls a __stdcall and a __cdecl DLL alike"};
    return {std::nullopt, "no package here is built for " + MachineName(image), ""};
  }
  // What is left is ELF, for whatever processor; whether this program can use it is settled by the
  // comparison in JudgeLibrary.
  return {"a Linux build for " + MachineName(image), "", ""};
}

std::string BuildName(const LibraryImage& program) {
  if (program.format == ImageFormat::kElf) return "Linux " + MachineName(program);
  if (program.machine == ImageMachine::kX86_64) return "win64";
  if (program.machine == ImageMachine::kX86) return "win32";
  return "Windows " + MachineName(program);
}

}  // namespace

LibraryVerdict JudgeLibrary(const std::string& name, std::span<const std::byte> bytes,
                            const CallingBuild& build) {
  // This variant owns the parsed image, and image below is a reference into it, so it has to live
  // to the end of the function.
  const auto read = ReadLibraryImage(bytes);
  if (const auto* error = std::get_if<ImageError>(&read))
    return {name + ": not a library: " + error->reason + "\n", false};
  const LibraryImage& image = std::get<LibraryImage>(read);

  std::string report = name + ": ";
  if (image.format == ImageFormat::kPe)
    report += std::string(image.isLibrary ? "Windows DLL" : "Windows program") +
              (image.bits == 64 ? " (PE32+)" : " (PE32)");
  else
    report += image.isLibrary ? "ELF shared library" : "ELF file, not a shared library";
  report += ", " + std::to_string(image.bits) + "-bit, " + MachineName(image) + "\n";

  const std::set<std::string> exported(image.exports.begin(), image.exports.end());
  std::vector<std::string> missing;
  // A decorated name it exports, as an example, and its convention.
  std::optional<std::pair<std::string, Decoration>> decoration;
  std::size_t plain = 0;
  for (const std::string function : kZubsdkFunctions) {
    const bool hasPlain = exported.contains(function);
    bool hasDecorated = false;
    if (image.format == ImageFormat::kPe && image.bits == 32) {  // x64 decorates no name
      for (const std::string& exportedName : image.exports) {
        const Decoration found = DecorationOf(exportedName, function);
        if (found == Decoration::kNone) continue;
        hasDecorated = true;
        if (!decoration) decoration.emplace(exportedName, found);
        break;
      }
    }
    if (hasPlain) ++plain;
    if (!hasPlain && !hasDecorated) missing.push_back(function);
  }
  // The functions found number kFunctionCount less the missing ones; fewer plain names than that
  // means some exist under a decorated name alone. With 14 functions and 1 missing, 13 are found:
  // 13 plain names leave kNone, 10 give the convention. A DLL that exports both forms of every
  // name is thus treated as plain.
  const Decoration decoratedOnly = decoration && plain < kFunctionCount - missing.size()
                                       ? decoration->second
                                       : Decoration::kNone;
  if (decoration)
    report += std::string("names: with the ") + ConventionOf(decoration->second) + " decoration (" +
              decoration->first + ")\n";
  else if (image.format == ImageFormat::kPe)
    report += "names: plain, without a __cdecl or __stdcall decoration\n";
  if (missing.empty()) {
    report += "functions: all " + std::to_string(kFunctionCount) + "\n";
  } else if (missing.size() == kFunctionCount) {
    report += "functions: none of the " + std::to_string(kFunctionCount) + "\n";
  } else {
    report += "functions: lacks " + std::to_string(missing.size()) + " of " +
              std::to_string(kFunctionCount) + ":";
    for (const std::string& function : missing) report += " " + function;
    report += "\n";
  }

  const Fit fit = FittingPackage(image, decoratedOnly);
  // A program that lacks functions skips this branch, so that its report gives the better reason:
  // that it is no library.
  if (!missing.empty() && image.isLibrary)
    report += "fits: no package or build, since it lacks functions the programs import\n";
  else if (fit.package)
    report += "fits: " + *fit.package + "\n" + (fit.note.empty() ? "" : "note: " + fit.note + "\n");
  else
    report += "fits: no package or build: " + fit.why + "\n";

  // fit.package is set for a library that some package could load, so format and processor are
  // still compared with this build: a complete win64 DLL judged by a Linux build has a package and
  // yet does not fit.
  const bool fits = missing.empty() && fit.package && image.format == build.format &&
                    image.machine == build.machine;
  if (fits)
    report += "this mz4ao (" + build.name + "): fits\n";
  else if (missing.empty() && fit.package)
    report += "this mz4ao (" + build.name + "): does not fit; take " + *fit.package + "\n";
  else
    report += "this mz4ao (" + build.name + "): does not fit\n";
  return {report, fits};
}

// problem is taken by value because the prefix is cut from the copy. With the file "a.so", the
// text "a.so: no access" loses 6 characters, the name's 4 and the 2 of ": ", and the name is not
// printed twice.
std::string UnusableLibraryText(const std::string& file, std::string problem) {
  // The loader's own message may open with the file's name already.
  if (problem.starts_with(file + ": ")) problem.erase(0, file.size() + 2);
  return "cannot use the I/O library " + file + ": " + problem +
         "; 'mz4ao check-library' says which library this program needs";
}

int CheckLibrary(std::span<const std::string> arguments, std::FILE* out, std::FILE* err) {
  const auto print = [](std::FILE* stream, const std::string& text) { WriteText(stream, text); };
  if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
    print(out, std::string(kUsage) +
                   "Reads the library's file, without loading it, and says whether this program "
                   "can use it.\nWithout PATH, the library this program has loaded.\n");
    return 0;
  }
  // A lone "-" is let through as a path; other texts that begin with a hyphen are refused as
  // options. The help option is accepted above as the sole argument, so together with a PATH it
  // ends here.
  if (arguments.size() > 1 ||
      (arguments.size() == 1 && arguments[0].starts_with('-') && arguments[0] != "-")) {
    print(err,
          "mz4ao: check-library takes one PATH at most, and no options\n" + std::string(kUsage));
    return 2;
  }
  if (arguments.size() == 1 && arguments[0].empty()) {
    print(err, "mz4ao: check-library: the PATH is empty\n" + std::string(kUsage));
    return 2;
  }

  const std::optional<std::string> program = ThisProgramPath();
  // A step that fails hands an ImageError to the next, so one test of self below covers an unknown
  // path, an unreadable file and a malformed image. self points into programImage, which must
  // outlive it.
  const auto programBytes = program ? ReadLibraryFile(*program) : ImageError{"unknown"};
  const auto* programFile = std::get_if<std::vector<std::byte>>(&programBytes);
  const auto programImage = programFile ? ReadLibraryImage(*programFile) : ImageError{"unknown"};
  const auto* self = std::get_if<LibraryImage>(&programImage);
  if (self == nullptr) {
    print(err, "mz4ao: cannot read this program's own file\n");
    return 1;
  }
  const CallingBuild build{BuildName(*self), self->format, self->machine};

  std::optional<std::string> path;
  if (!arguments.empty()) {
    path = arguments[0];
  } else {
    // The file this program would call: judged even when it cannot be loaded, wherever the
    // loader says which file it tried.
    const iolib::OpenedLibrary opened = iolib::OpenProgramLibrary();
    // With no module loaded, a bare file name tells nothing of where the loader looked, so there
    // is no file to judge; an absolute path is judged even though loading failed.
    if (opened.module == nullptr && !std::filesystem::u8path(opened.file).is_absolute()) {
      print(err,
            "mz4ao: cannot tell which library this program would load: " + opened.problem + "\n");
      return 1;
    }
    path = opened.file;
  }
  const auto bytes = ReadLibraryFile(*path);
  if (const auto* error = std::get_if<ImageError>(&bytes)) {
    print(err, "mz4ao: " + *path + ": " + error->reason + "\n");
    return 1;
  }
  const LibraryVerdict verdict =
      JudgeLibrary(*path, std::get<std::vector<std::byte>>(bytes), build);
  print(out, verdict.report);
  return verdict.fits ? 0 : 1;
}

}  // namespace companion
