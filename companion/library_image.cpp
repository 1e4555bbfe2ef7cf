/*
 * Reads a library's format, machine and exported names out of its raw bytes. ReadLibraryImage
 * picks the PE or ELF reader by the leading signature, and both go through Bytes, whose reads give
 * no value when they fall outside the file. Each reader first checks that a whole table lies in
 * the file and only then takes its entries without testing each one, so those checks must stay
 * ahead of the loops. A damaged table ends the reading with an error instead of a partial list.
 * ReadToEnd separately gathers a file's bytes through a callback, up to the size limit.
 */
#include "library_image.h"

#include <algorithm>
#include <optional>

namespace companion {

namespace {

// A bounded view of the file: every read says whether it lay inside.
class Bytes {
 public:
  // Keeps only a view, so the file's bytes must outlive it. The byte order defaults to
  // little-endian, which is what PE uses.
  explicit Bytes(std::span<const std::byte> bytes, bool bigEndian = false)
      : bytes_(bytes), bigEndian_(bigEndian) {}

  std::size_t size() const { return bytes_.size(); }
  // Subtracts instead of adding offset and length, since a sum of two numbers from the file could
  // wrap round and look small. With 100 bytes, offset 96 and length 4 fit, as 4 <= 100 - 96;
  // offset 97 does not.
  bool Holds(std::uint64_t offset, std::uint64_t length) const {
    return offset <= bytes_.size() && length <= bytes_.size() - offset;
  }

  // The unsigned number of `width` bytes at `offset`, in the file's byte order.
  std::optional<std::uint64_t> Number(std::uint64_t offset, unsigned width) const {
    if (!Holds(offset, width)) return std::nullopt;
    std::uint64_t value = 0;
    for (unsigned i = 0; i < width; ++i) {
      // Takes the most significant byte first in either order. The little-endian bytes 50 45 00 00
      // are read at indexes 3, 2, 1, 0 and give 0x00004550.
      const unsigned index = bigEndian_ ? i : width - 1 - i;
      // Inside the file, as Holds said, so within size_t.
      const auto at = static_cast<std::size_t>(offset + index);
      value = (value << 8) | std::to_integer<std::uint64_t>(bytes_[at]);
    }
    return value;
  }

  // The zero-ended text at `offset`, of at most kMaxName characters, ended before `end` (the
  // end of the table or section that holds it).
  std::optional<std::string> Name(std::uint64_t offset, std::uint64_t end) const {
    static constexpr std::size_t kMaxName = 1024;
    std::string name;
    // The section's stated end may lie past the end of a cut-off file, so the nearer of the two
    // stops the search.
    const std::uint64_t last = std::min<std::uint64_t>(end, bytes_.size());
    // The <= allows one more pass after 1024 characters, to find the zero that ends a name of
    // exactly that length.
    for (std::uint64_t at = offset; at < last && name.size() <= kMaxName; ++at) {
      const char c = std::to_integer<char>(bytes_[static_cast<std::size_t>(at)]);
      if (c == '\0') return name;
      name += c;
    }
    // No zero was found in time; the callers report this as damage and do not use the shortened
    // name.
    return std::nullopt;
  }

 private:
  std::span<const std::byte> bytes_;
  bool bigEndian_;
};

// More names than this in one table is no I/O library, and no reason to read on.
constexpr std::uint64_t kMaxExports = 1u << 16;

ImageError Damaged(const std::string& what) { return {"damaged " + what}; }

// --- PE ------------------------------------------------------------------------------

struct PeSection {
  std::uint64_t address, virtualSize, rawSize, rawOffset;
};

// Where a relative virtual address lies in the file, and where its section's data there ends.
struct FilePlace {
  std::uint64_t offset, end;
};

// For a section at address 0x1000 with rawSize 0x200 and rawOffset 0x400, address 0x1010 gives
// offset 0x410 and end 0x600. The result is not compared with the file's size, so callers still
// have to check it through Holds or Name.
std::optional<FilePlace> FileOffset(const std::vector<PeSection>& sections, std::uint64_t address) {
  for (const PeSection& section : sections) {
    // Either size can be the larger: raw data is padded for alignment in the file, while a virtual
    // size beyond it stands for memory filled with zeros.
    const std::uint64_t span = std::max(section.virtualSize, section.rawSize);
    if (address >= section.address && address - section.address < span) {
      const std::uint64_t into = address - section.address;
      // The address belongs to this section but only to its zero-filled part, so there are no
      // bytes to read.
      if (into >= section.rawSize) return std::nullopt;  // not in the file
      return FilePlace{section.rawOffset + into, section.rawOffset + section.rawSize};
    }
  }
  return std::nullopt;
}

std::variant<LibraryImage, ImageError> ReadPe(const Bytes& file) {
  // The DOS header keeps the position of the PE signature at 0x3c.
  const auto header = file.Number(0x3c, 4);
  if (!header) return Damaged("DOS header");
  const std::uint64_t pe = *header;
  const auto signature = file.Number(pe, 4);
  if (!signature || *signature != 0x00004550) return ImageError{"an MZ file, but no PE image"};
  const std::uint64_t coff = pe + 4;
  const auto machine = file.Number(coff, 2);
  const auto sectionCount = file.Number(coff + 2, 2);
  const auto optionalSize = file.Number(coff + 16, 2);
  const auto characteristics = file.Number(coff + 18, 2);
  if (!machine || !sectionCount || !optionalSize || !characteristics)
    return Damaged("PE file header");
  const std::uint64_t optional = coff + 20;
  const auto magic = file.Number(optional, 2);
  if (!magic || (*magic != 0x10b && *magic != 0x20b)) return Damaged("PE optional header");

  LibraryImage image{};
  image.format = ImageFormat::kPe;
  // The magic 0x20b marks PE32+, the 64-bit layout; 0x10b, the only other value let through, is
  // PE32.
  image.bits = *magic == 0x20b ? 64 : 32;
  image.machineNumber = static_cast<std::uint32_t>(*machine);
  image.machine = *machine == 0x14c    ? ImageMachine::kX86
                  : *machine == 0x8664 ? ImageMachine::kX86_64
                                       : ImageMachine::kOther;
  image.isLibrary = (*characteristics & 0x2000) != 0;  // IMAGE_FILE_DLL
  // At the same place in PE32 and PE32+.
  image.windowsCe = file.Number(optional + 68, 2) == 9;  // IMAGE_SUBSYSTEM_WINDOWS_CE_GUI

  // The data directories start 16 bytes later in PE32+. In both layouts the four bytes just before
  // them hold their count.
  const std::uint64_t directories = optional + (image.bits == 64 ? 112 : 96);
  const auto directoryCount = file.Number(directories - 4, 4);
  if (!directoryCount || directories - optional > *optionalSize)
    return Damaged("PE optional header");
  std::vector<PeSection> sections;
  // The section table follows the optional header at its declared size, which can differ from the
  // size its fields would suggest.
  const std::uint64_t table = optional + *optionalSize;
  for (std::uint64_t i = 0; i < *sectionCount; ++i) {
    const std::uint64_t at = table + i * 40;
    const auto virtualSize = file.Number(at + 8, 4), address = file.Number(at + 12, 4);
    const auto rawSize = file.Number(at + 16, 4), rawOffset = file.Number(at + 20, 4);
    if (!virtualSize || !address || !rawSize || !rawOffset) return Damaged("PE section table");
    sections.push_back({*address, *virtualSize, *rawSize, *rawOffset});
  }
  // The export directory is the first data directory; a file without one exports nothing.
  if (*directoryCount == 0) return image;
  const auto exportAddress = file.Number(directories, 4);
  const auto exportSize = file.Number(directories + 4, 4);
  if (!exportAddress || !exportSize || directories + 8 - optional > *optionalSize)
    return Damaged("PE data directories");
  // A directory entry with address zero also means there are no exports.
  if (*exportAddress == 0) return image;
  const auto exports = FileOffset(sections, *exportAddress);
  // All 40 bytes of the export directory are checked here, so the reads at +24 and +32 below do
  // hold a value.
  if (!exports || !file.Holds(exports->offset, 40)) return Damaged("PE export directory");
  // Counts only exports that have a name; functions exported by ordinal alone do not appear in the
  // list.
  const std::uint64_t nameCount = *file.Number(exports->offset + 24, 4);
  const auto names = FileOffset(sections, *file.Number(exports->offset + 32, 4));
  if (nameCount > kMaxExports) return Damaged("PE export directory (too many names)");
  // Comes before names is tested, because a directory without names may give a table address that
  // leads nowhere.
  if (nameCount == 0) return image;
  // The name table must fit both in the file and in its own section's data, at four bytes an
  // entry: 3 names need 12 bytes.
  if (!names || !file.Holds(names->offset, nameCount * 4) ||
      names->end - names->offset < nameCount * 4)
    return Damaged("PE export name table");
  for (std::uint64_t i = 0; i < nameCount; ++i) {
    // Each entry is itself a virtual address, so every name is looked up in the sections again.
    const auto at = FileOffset(sections, *file.Number(names->offset + i * 4, 4));
    const auto name = at ? file.Name(at->offset, at->end) : std::nullopt;
    if (!name) return Damaged("PE export name");
    image.exports.push_back(*name);
  }
  return image;
}

// --- ELF -----------------------------------------------------------------------------

std::variant<LibraryImage, ImageError> ReadElf(std::span<const std::byte> bytes) {
  // The class and byte order are single bytes, so they can be read before the order is known; the
  // second view then uses that order.
  const Bytes ident(bytes);
  const auto elfClass = ident.Number(4, 1), order = ident.Number(5, 1);
  if (!elfClass || !order || (*elfClass != 1 && *elfClass != 2) || (*order != 1 && *order != 2))
    return Damaged("ELF identification");
  const Bytes file(bytes, *order == 2);
  const bool wide = *elfClass == 2;
  // Addresses, offsets and sizes take 8 bytes in 64-bit files and 4 in 32-bit ones, which also
  // moves the fields after them.
  const unsigned word = wide ? 8 : 4;

  LibraryImage image{};
  image.format = ImageFormat::kElf;
  image.bits = wide ? 64 : 32;
  const auto type = file.Number(16, 2), machine = file.Number(18, 2);
  const auto sectionTable = file.Number(wide ? 40 : 32, word);
  const auto entrySize = file.Number(wide ? 58 : 46, 2);
  const auto sectionCount = file.Number(wide ? 60 : 48, 2);
  if (!type || !machine || !sectionTable || !entrySize || !sectionCount)
    return Damaged("ELF header");
  image.machineNumber = static_cast<std::uint32_t>(*machine);
  image.machine = *machine == 3    ? ImageMachine::kX86
                  : *machine == 62 ? ImageMachine::kX86_64
                                   : ImageMachine::kOther;
  image.isLibrary = *type == 3;  // ET_DYN

  struct Section {
    std::uint64_t type, offset, size, link, entrySize;
  };
  // Gives nothing for an index beyond the table or a header outside the file. The index can come
  // from another section's link, so it cannot be assumed valid.
  const auto section = [&](std::uint64_t index) -> std::optional<Section> {
    if (index >= *sectionCount) return std::nullopt;
    const std::uint64_t at = *sectionTable + index * *entrySize;
    const auto sType = file.Number(at + 4, 4);
    const auto offset = file.Number(at + (wide ? 24 : 16), word);
    const auto size = file.Number(at + (wide ? 32 : 20), word);
    const auto link = file.Number(at + (wide ? 40 : 24), 4);
    const auto sEntry = file.Number(at + (wide ? 56 : 36), word);
    if (!sType || !offset || !size || !link || !sEntry) return std::nullopt;
    return Section{*sType, *offset, *size, *link, *sEntry};
  };
  // Smaller entries would make the field reads run into the next header. With no sections the
  // entry size does not matter, and the file is taken to export nothing.
  if (*sectionCount > 0 && *entrySize < (wide ? 64u : 40u)) return Damaged("ELF section table");
  for (std::uint64_t i = 0; i < *sectionCount; ++i) {
    const auto symbols = section(i);
    if (!symbols) return Damaged("ELF section table");
    if (symbols->type != 11) continue;  // SHT_DYNSYM: what the dynamic loader binds
    // A symbol table's link is the index of the section holding its names.
    const auto strings = section(symbols->link);
    const std::uint64_t symbolSize = wide ? 24 : 16;
    // The entry size check also keeps the division below from dividing by zero. Larger entries are
    // accepted and stepped over by their stated size.
    if (!strings || symbols->entrySize < symbolSize ||
        !file.Holds(symbols->offset, symbols->size) || !file.Holds(strings->offset, strings->size))
      return Damaged("ELF dynamic symbol table");
    const std::uint64_t count = symbols->size / symbols->entrySize;
    if (count > kMaxExports) return Damaged("ELF dynamic symbol table (too many symbols)");
    for (std::uint64_t n = 1; n < count; ++n) {  // entry 0 is the null symbol
      const std::uint64_t at = symbols->offset + n * symbols->entrySize;
      const std::uint64_t name = *file.Number(at, 4);
      const std::uint64_t info = *file.Number(at + (wide ? 4 : 12), 1);
      const std::uint64_t other = *file.Number(at + (wide ? 5 : 13), 1);
      const std::uint64_t index = *file.Number(at + (wide ? 6 : 14), 2);
      // The high four bits are the binding: info 0x12 gives 1, a global symbol. Binding 2 is weak,
      // and both can be bound from outside.
      const std::uint64_t binding = info >> 4;
      const bool visible = (other & 3) == 0 || (other & 3) == 3;  // default or protected
      // Section index 0 marks a symbol the file needs from elsewhere, so it is an import.
      if (index == 0 || (binding != 1 && binding != 2) || !visible) continue;  // not exported
      if (name >= strings->size) return Damaged("ELF symbol name");
      const auto text = file.Name(strings->offset + name, strings->offset + strings->size);
      if (!text) return Damaged("ELF symbol name");
      // The symbol's type is not looked at, so exported data is listed beside functions.
      image.exports.push_back(*text);
    }
    // Ends at the first dynamic symbol table; later sections are not read.
    return image;
  }
  return image;  // no dynamic symbols: it exports nothing
}

}  // namespace

std::variant<LibraryImage, ImageError> ReadLibraryImage(std::span<const std::byte> bytes) {
  const Bytes file(bytes);
  // A file too short for a signature gives no number, which equals neither value, so even an empty
  // file reaches the error below.
  if (file.Number(0, 2) == 0x5a4d) return ReadPe(file);        // "MZ"
  if (file.Number(0, 4) == 0x464c457f) return ReadElf(bytes);  // "\x7f" "ELF"
  return ImageError{"neither a Windows DLL (PE) nor an ELF shared library"};
}

std::variant<std::vector<std::byte>, ImageError> ReadToEnd(
    const std::function<long(std::span<char>)>& read) {
  std::vector<std::byte> bytes;
  std::vector<char> buffer(65536);
  for (;;) {
    const long count = read(buffer);
    if (count < 0) return ImageError{"cannot be read"};
    if (count == 0) return bytes;
    // Checked before the bytes are added, so the result never exceeds the limit; a file of exactly
    // that size is accepted.
    if (bytes.size() + static_cast<std::size_t>(count) > kMaxLibraryFileSize)
      return ImageError{"is too large for a library"};
    const auto* from = reinterpret_cast<const std::byte*>(buffer.data());
    // Takes only count bytes, since the rest of the buffer may still hold data from an earlier
    // read.
    bytes.insert(bytes.end(), from, from + count);
  }
}

}  // namespace companion
