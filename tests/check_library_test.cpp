// mz4ao check-library's reading of library files, on small images built here byte by byte:
// PE32 and PE32+ DLLs and ELF shared objects, whole, damaged and cut short.
#include "check_library.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "library_image.h"

namespace {

using companion::CallingBuild;
using companion::ImageFormat;
using companion::ImageMachine;
using companion::LibraryImage;

// A vector, so that cases can drop, decorate or double names. The expected reports below spell out
// 14, so a change in the number of functions has to be carried into those texts.
const std::vector<std::string> kAll(std::begin(companion::kZubsdkFunctions),
                                    std::end(companion::kZubsdkFunctions));

// Works on its own copy, so kAll stays whole. A misspelt name removes nothing, and the case would
// then test a complete library.
std::vector<std::string> Without(std::vector<std::string> names, const std::string& gone) {
  std::erase(names, gone);
  return names;
}

// The names as a 32-bit compiler decorates them: before + name + after.
std::vector<std::string> Decorated(const std::vector<std::string>& names,
                                   const std::string& before = "_",
                                   const std::string& after = "@8") {
  // The defaults turn uart_Open into _uart_Open@8. An empty prefix with "@12" gives uart_Open@12,
  // and "_" with an empty suffix gives the __cdecl form _uart_Open.
  std::vector<std::string> decorated;
  for (const std::string& name : names) decorated.push_back(before + name + after);
  return decorated;
}

// A file of fixed size, zero wherever nothing is put, with numbers in the byte order chosen at
// construction. Each write goes through at(), so a layout that outgrows the image throws and fails
// the test instead of spoiling memory.
class Image {
 public:
  explicit Image(std::size_t size, bool bigEndian = false) : bytes_(size), big_(bigEndian) {}
  void Put(std::size_t at, std::uint64_t value, unsigned width) {
    for (unsigned i = 0; i < width; ++i) {
      // The lowest byte comes first in a little-endian image, the highest in a big-endian one:
      // 0x1234 at width 2 becomes 34 12 or 12 34.
      const unsigned shift = 8 * (big_ ? width - 1 - i : i);
      bytes_.at(at + i) = static_cast<std::byte>((value >> shift) & 0xff);
    }
  }
  // Adds the terminating zero and returns the offset just after it, where the next text can start.
  std::size_t PutText(std::size_t at, const std::string& text) {
    for (char c : text) bytes_.at(at++) = static_cast<std::byte>(c);
    bytes_.at(at++) = std::byte{0};
    return at;
  }
  std::vector<std::byte> bytes() const { return bytes_; }

 private:
  std::vector<std::byte> bytes_;
  bool big_;
};

// Where the names of Pe's export directory end, from the start of its section.
std::size_t PeNamesEnd(const std::vector<std::string>& names) {
  // Has to follow the layout Pe writes: a directory of 40 bytes, a 4-byte pointer for each name,
  // then the names with their zeros. The single name "ab" would end at 40 + 4 + 3 = 47.
  std::size_t end = 40 + 4 * names.size();
  for (const std::string& name : names) end += name.size() + 1;
  return end;
}

// A DLL (or program) with one section holding its export directory and names; the section's
// data in the file is `sectionData` bytes long, its whole space unless said.
std::vector<std::byte> Pe(std::uint16_t machine, bool wide, const std::vector<std::string>& names,
                          bool dll = true, std::uint16_t subsystem = 2,
                          std::size_t sectionData = 0x600) {
  // Inside the section, addresses and file offsets differ by a fixed amount: address 0x1028 lies
  // at 0x228 in the file. The section's 0x600 bytes from 0x200 on fill the image exactly to 0x800.
  constexpr std::size_t kPe = 0x40, kSectionRva = 0x1000, kSectionFile = 0x200;
  Image image(0x800);
  image.Put(0, 0x5a4d, 2);
  image.Put(0x3c, kPe, 4);
  image.Put(kPe, 0x4550, 4);
  image.Put(kPe + 4, machine, 2);
  image.Put(kPe + 6, 1, 2);  // one section
  // The fixed part is 112 bytes in the wide form and 96 in the other, followed by 16 directory
  // entries of 8 bytes, which makes 240 or 224.
  const std::size_t optionalSize = (wide ? 112 : 96) + 16 * 8;
  image.Put(kPe + 20, optionalSize, 2);
  image.Put(kPe + 22, dll ? 0x2002 : 0x0002, 2);
  const std::size_t optional = kPe + 24;
  image.Put(optional, wide ? 0x20b : 0x10b, 2);
  image.Put(optional + 68, subsystem, 2);
  // The entries follow the fixed part directly, and their number stands in its last four bytes.
  // The first entry is the one for exports, here the whole section.
  const std::size_t directories = optional + (wide ? 112 : 96);
  image.Put(directories - 4, 16, 4);
  image.Put(directories, kSectionRva, 4);
  image.Put(directories + 4, 0x600, 4);
  const std::size_t section = optional + optionalSize;
  // The size in memory stays 0x600 whatever sectionData says. A smaller sectionData thus puts
  // names inside the section but past its data, though their bytes are still in the file; the
  // damage cases rely on that.
  image.Put(section + 8, 0x600, 4);
  image.Put(section + 12, kSectionRva, 4);
  image.Put(section + 16, sectionData, 4);
  image.Put(section + 20, kSectionFile, 4);
  // The export directory, then the name pointers, then the names.
  image.Put(kSectionFile + 24, names.size(), 4);
  image.Put(kSectionFile + 32, kSectionRva + 40, 4);
  // Counted from the section's start, so one number serves both the address in the pointer and the
  // place in the file. PutText returns a file offset, hence the subtraction in the loop. With 14
  // names the first text lies at 40 + 56 = 96.
  std::size_t text = 40 + 4 * names.size();
  for (std::size_t i = 0; i < names.size(); ++i) {
    image.Put(kSectionFile + 40 + 4 * i, kSectionRva + text, 4);
    text = image.PutText(kSectionFile + text, names[i]) - kSectionFile;
  }
  return image.bytes();
}

// A shared object whose dynamic symbols are the names, defined, plus `undefined` ones it
// imports. The string table's size is given `stringsCut` bytes short, and lies at
// `stringsAt` (its own place unless said).
std::vector<std::byte> Elf(bool wide, bool bigEndian, std::uint16_t machine,
                           const std::vector<std::string>& names,
                           const std::vector<std::string>& undefined = {},
                           std::size_t stringsCut = 0, std::size_t stringsAt = 0x80) {
  Image image(0x480, bigEndian);
  image.Put(0, 0x464c457f, 4);
  // The mark is the same run of bytes in both byte orders, while Put turns a number round in a
  // big-endian image, so it is set here byte by byte. The zero that PutText adds falls on byte 4,
  // which the next line overwrites.
  image.Put(0, 0x7f, 1);
  image.PutText(1, "ELF");
  image.Put(4, wide ? 2 : 1, 1);
  image.Put(5, bigEndian ? 2 : 1, 1);
  image.Put(16, 3, 2);  // ET_DYN
  image.Put(18, machine, 2);
  const unsigned word = wide ? 8 : 4;
  // Strings and symbols have 0x180 bytes each before the next table begins. At 24 bytes a symbol
  // that is room for 16, the empty first one included, so a wide image takes at most 15 names,
  // imports counted.
  constexpr std::size_t kStrings = 0x80, kSymbols = 0x200, kSections = 0x380;
  const std::size_t symbolSize = wide ? 24 : 16, sectionSize = wide ? 64 : 40;
  image.Put(wide ? 40 : 32, kSections, word);
  image.Put(wide ? 58 : 46, sectionSize, 2);
  // Three section headers: the first stays all zero, as ELF wants it, and the other two are filled
  // in at the end.
  image.Put(wide ? 60 : 48, 3, 2);

  // Symbol 0 and the string at offset 0 are the empty ones ELF reserves. Both counters start at 1
  // to leave them zero.
  std::size_t text = 1, count = 1;
  // Adds one symbol and its name, moving both counters on. The 32-bit and 64-bit forms keep the
  // same fields at different offsets, hence the pairs of numbers.
  const auto symbol = [&](const std::string& name, bool defined) {
    const std::size_t at = kSymbols + count++ * symbolSize;
    image.Put(at, text, 4);
    image.Put(at + (wide ? 4 : 12), (1 << 4) | 2, 1);  // global function
    // Section index 0 marks a symbol as undefined, that is, imported. A defined one only needs
    // some other index.
    image.Put(at + (wide ? 6 : 14), defined ? 9 : 0, 2);
    text = image.PutText(kStrings + text, name) - kStrings;
  };
  for (const std::string& name : names) symbol(name, true);
  for (const std::string& name : undefined) symbol(name, false);
  const auto section = [&](std::size_t index, std::uint32_t type, std::size_t offset,
                           std::size_t size, std::uint32_t link, std::size_t entry) {
    const std::size_t at = kSections + index * sectionSize;
    image.Put(at + 4, type, 4);
    image.Put(at + (wide ? 24 : 16), offset, word);
    image.Put(at + (wide ? 32 : 20), size, word);
    image.Put(at + (wide ? 40 : 24), link, 4);
    image.Put(at + (wide ? 56 : 36), entry, word);
  };
  // Written last, when count and text have their final values. The link 2 tells a reader that the
  // names of these symbols are in section 2.
  section(1, 11, kSymbols, count * symbolSize, 2, symbolSize);  // .dynsym
  // stringsCut lowers only the size stated here; the names themselves stay in the file, so a
  // reader that ignored the size would still find them.
  section(2, 3, stringsAt, text - stringsCut, 0, 0);            // .dynstr
  return image.bytes();
}

// The programs a library is judged for. The name in each comes back in the report, as in "this
// mz4ao (win64)".
const CallingBuild kWin64{"win64", ImageFormat::kPe, ImageMachine::kX86_64};
const CallingBuild kWin32{"win32", ImageFormat::kPe, ImageMachine::kX86};
const CallingBuild kLinux{"Linux x86-64", ImageFormat::kElf, ImageMachine::kX86_64};

// `fits` speaks of the calling build alone: a sound 32-bit DLL is false for kWin64 although its
// report names the win32 package.
struct Case {
  const char* what;
  std::vector<std::byte> file;
  CallingBuild build;
  bool fits;
  std::vector<std::string> said;  // lines the report holds
};

TEST(CheckLibraryTest, SaysFormatBitnessNamesMissingFunctionsAndWhatFits) {
  const Case cases[] = {
      {"the 64-bit DLL, by the win64 program",
       Pe(0x8664, true, kAll),
       kWin64,
       true,
       {"Windows DLL (PE32+), 64-bit, x86-64", "functions: all 14", "fits: the win64 package",
        "this mz4ao (win64): fits"}},
      {"the 32-bit DLL, by the win64 program",
       Pe(0x14c, false, kAll),
       kWin64,
       false,
       {"Windows DLL (PE32), 32-bit, x86",
        "names: plain, without a __cdecl or __stdcall decoration", "fits: the win32 package",
        "calls a __stdcall and a __cdecl DLL alike",
        "this mz4ao (win64): does not fit; take the win32 package"}},
      {"the 64-bit DLL, by the win32 program",
       Pe(0x8664, true, kAll),
       kWin32,
       false,
       {"this mz4ao (win32): does not fit; take the win64 package"}},
      {"a DLL lacking one function",
       Pe(0x8664, true, Without(kAll, "zub_WriteModuleSafeValueAO")),
       kWin64,
       false,
       {"functions: lacks 1 of 14: zub_WriteModuleSafeValueAO",
        "fits: no package or build, since it lacks functions the programs import",
        "this mz4ao (win64): does not fit"}},
      {"decorated __stdcall names",
       Pe(0x14c, false, Decorated(kAll)),
       kWin32,
       false,
       {"names: with the __stdcall decoration (_uart_Open@8)", "functions: all 14",
        "fits: no package or build: its names carry the __stdcall decoration"}},
      {"decorated __stdcall names without the underscore",
       Pe(0x14c, false, Decorated(kAll, "", "@12")),
       kWin32,
       false,
       {"names: with the __stdcall decoration (uart_Open@12)", "functions: all 14",
        "fits: no package or build: its names carry the __stdcall decoration"}},
      {"decorated __cdecl names",
       Pe(0x14c, false, Decorated(kAll, "_", "")),
       kWin32,
       false,
       {"names: with the __cdecl decoration (_uart_Open)", "functions: all 14",
        "fits: no package or build: its names carry the __cdecl decoration, and the win32 "
        "package imports the plain names"}},
      {"a 64-bit DLL's names with an underscore, which x64 does not decorate",
       Pe(0x8664, true, Decorated(kAll, "_", "")),
       kWin64,
       false,
       {"names: plain", "functions: none of the 14"}},
      {"decorated names beside the plain ones",
       Pe(0x14c, false,
          [] {
            // Gives 28 names, each function both plain and decorated. The plain ones are enough
            // for the DLL to fit, and the decorated ones must not spoil that.
            auto both = kAll;
            for (const auto& name : Decorated(kAll)) both.push_back(name);
            return both;
          }()),
       kWin32,
       true,
       {"this mz4ao (win32): fits"}},
      {"a program, not a DLL",
       Pe(0x8664, true, kAll, false),
       kWin64,
       false,
       {"Windows program (PE32+)", "it is a program, not a library"}},
      {"the controller's own DLL, for Windows CE on ARM",
       Pe(0x1c2, false, kAll, true, 9),
       kWin32,
       false,
       {"Windows DLL (PE32), 32-bit, ARM Thumb (machine 0x1c2)",
        "fits: no package or build: it is the controller's own DLL, built for ARM Thumb (machine "
        "0x1c2) under Windows CE, which a PC cannot load; a PC needs the maker's x86 or x64 "
        "ZUBSDK.dll, for the win32 or win64 package",
        "this mz4ao (win32): does not fit"}},
      {"an ARM DLL of no stated subsystem",
       Pe(0x1c4, false, kAll),
       kWin64,
       false,
       {"32-bit, ARM Thumb-2 (machine 0x1c4)",
        "it is the controller's own DLL, built for ARM Thumb-2 (machine 0x1c4), which a PC"}},
      {"a DLL for Windows CE on another processor",
       Pe(0x166, false, kAll, true, 9),
       kWin32,
       false,
       {"32-bit, machine 0x166",
        "it is the controller's own DLL, built for machine 0x166 under "
        "Windows CE"}},
      {"a 64-bit ARM DLL, for no controller",
       Pe(0xaa64, true, kAll),
       kWin64,
       false,
       {"64-bit, machine 0xaa64",
        "fits: no package or build: no package here is built for "
        "machine 0xaa64"}},
      {"names that end in a bare @",
       Pe(0x14c, false,
          [] {
            // With no number after the @, a name is no __stdcall decoration. The report must call
            // such names plain and then find none of the functions among them.
            std::vector<std::string> bare;
            for (const auto& name : kAll) bare.push_back(name + "@");
            return bare;
          }()),
       kWin32,
       false,
       {"names: plain, without a __cdecl or __stdcall decoration", "functions: none of the 14"}},
      {"the Linux library, by the Linux program",
       Elf(true, false, 62, kAll),
       kLinux,
       true,
       {"ELF shared library, 64-bit, x86-64", "fits: a Linux build for x86-64",
        "this mz4ao (Linux x86-64): fits"}},
      {"a Linux library that imports the function it should export",
       Elf(true, false, 62, Without(kAll, "zub_ReadAO"), {"zub_ReadAO"}),
       kLinux,
       false,
       {"functions: lacks 1 of 14: zub_ReadAO"}},
      {"a 32-bit big-endian ELF library",
       Elf(false, true, 20, kAll),
       kLinux,
       false,
       {"ELF shared library, 32-bit, machine 0x14", "fits: a Linux build for machine 0x14",
        "does not fit; take a Linux build for machine 0x14"}},
      {"an ELF library, by the win64 program",
       Elf(true, false, 62, kAll),
       kWin64,
       false,
       {"this mz4ao (win64): does not fit; take a Linux build for x86-64"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto verdict = companion::JudgeLibrary("lib", c.file, c.build);
    EXPECT_EQ(verdict.fits, c.fits) << verdict.report;
    // Each text is looked for anywhere in the report, so it may be part of a line, and neither the
    // order nor additional lines are checked.
    for (const std::string& line : c.said)
      EXPECT_NE(verdict.report.find(line), std::string::npos) << verdict.report;
  }
}

// Every prefix of a file, and the file with any one byte changed, is read without a read
// outside it (the sanitizer build runs this), and a prefix too short for its tables is an
// error rather than a shorter list.
TEST(CheckLibraryTest, DamagedOrCutShortFilesGiveAnErrorNeverAWrongRead) {
  // Both PE forms and both ELF forms, the narrow ELF one big-endian, so that each way of reading a
  // field meets the damage.
  for (const auto& file : {Pe(0x8664, true, kAll), Pe(0x14c, false, kAll),
                           Elf(true, false, 62, kAll), Elf(false, true, 3, kAll)}) {
    // The undamaged file has to read in full first. The loop below accepts an error for any cut,
    // so without this check a reader that refused everything would pass.
    const auto whole = companion::ReadLibraryImage(file);
    ASSERT_TRUE(std::holds_alternative<LibraryImage>(whole));
    EXPECT_EQ(std::get<LibraryImage>(whole).exports.size(), kAll.size());
    for (std::size_t size = 0; size < file.size(); ++size) {
      const auto cut = companion::ReadLibraryImage(std::span(file).first(size));
      // A cut may go unnoticed where it takes only bytes no table uses, such as the end of the ELF
      // image after its section headers. The list must then still be complete.
      if (const auto* image = std::get_if<LibraryImage>(&cut)) {
        EXPECT_EQ(image->exports.size(), kAll.size()) << "cut at " << size;
      }
    }
    for (std::size_t at = 0; at < file.size(); ++at) {
      // One value sets every bit and the other only the top one, to make sizes and offsets huge.
      // The result is not looked at, since some changes do no harm; what counts is that the read
      // ends without a crash.
      for (const auto value : {std::byte{0xff}, std::byte{0x80}}) {
        // A new copy for each change, so that damages do not add up.
        auto changed = file;
        changed[at] = value;
        (void)companion::ReadLibraryImage(changed);
      }
    }
  }
  EXPECT_TRUE(std::holds_alternative<companion::ImageError>(companion::ReadLibraryImage({})));
}

// What a damaged file's reader says, so that a damage read as fewer names shows.
TEST(CheckLibraryTest, TablesThatRunPastTheirDataAreDamaged) {
  // Two bytes less than this takes the last name's zero and its last letter out of the section's
  // data.
  const std::size_t namesEnd = PeNamesEnd(kAll);
  // The ELF string table's full size: the empty string's one byte, then each name with its zero.
  // Cutting it by stringsEnd - 12 leaves a stated size of 12 bytes.
  const std::size_t stringsEnd = [] {
    std::size_t end = 1;
    for (const auto& name : kAll) end += name.size() + 1;
    return end;
  }();
  // The other cuts follow from the layouts above. Data of 40 + 4 * 14 = 96 bytes ends exactly
  // where the first PE name begins; 48 bytes leave room for two of the 14 name pointers; and a
  // string table placed at 0x480 - 8 has only 8 bytes of file behind it.
  const struct {
    const char* what;
    std::vector<std::byte> file;
    std::string reason;
  } cases[] = {
      {"the last export name runs past its section's data",
       Pe(0x8664, true, kAll, true, 2, namesEnd - 2), "damaged PE export name"},
      {"the export names lie past their section's data",
       Pe(0x8664, true, kAll, true, 2, 40 + 4 * kAll.size()), "damaged PE export name"},
      {"the name table runs past its section's data", Pe(0x14c, false, kAll, true, 2, 48),
       "damaged PE export name table"},
      {"the string table cut short inside its last name", Elf(true, false, 62, kAll, {}, 2),
       "damaged ELF symbol name"},
      {"the string table cut short before most names",
       Elf(false, true, 3, kAll, {}, stringsEnd - 12), "damaged ELF symbol name"},
      {"the string table running past the file's end", Elf(true, false, 62, kAll, {}, 0, 0x480 - 8),
       "damaged ELF dynamic symbol table"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto read = companion::ReadLibraryImage(c.file);
    ASSERT_TRUE(std::holds_alternative<companion::ImageError>(read));
    // The exact reason is compared, so that a case failing at an earlier table than the one it
    // damages does not pass by chance.
    EXPECT_EQ(std::get<companion::ImageError>(read).reason, c.reason);
    // An unreadable file gives the same report for any calling build, so kWin64 serves for the ELF
    // images too.
    const auto verdict = companion::JudgeLibrary("lib", c.file, kWin64);
    EXPECT_FALSE(verdict.fits);
    EXPECT_EQ(verdict.report, "lib: not a library: " + c.reason + "\n");
  }
}

TEST(CheckLibraryTest, UsageErrorsExitTwo) {
  // Takes both the output and the error text, which are not examined here; only the exit status
  // counts. The file is removed when it is closed.
  std::FILE* sink = std::tmpfile();
  ASSERT_NE(sink, nullptr);
  // Two paths, an option in place of a path and an empty path are each wrong usage. Asking for
  // help is not, and gives 0.
  EXPECT_EQ(companion::CheckLibrary(std::vector<std::string>{"a", "b"}, sink, sink), 2);
  EXPECT_EQ(companion::CheckLibrary(std::vector<std::string>{"--slot"}, sink, sink), 2);
  EXPECT_EQ(companion::CheckLibrary(std::vector<std::string>{""}, sink, sink), 2);
  EXPECT_EQ(companion::CheckLibrary(std::vector<std::string>{"--help"}, sink, sink), 0);
  std::fclose(sink);
}

}  // namespace
