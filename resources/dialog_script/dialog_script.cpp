// Writes the program's forms as a resource script: one DIALOGEX per form, read back from the
// template bytes the framework makes of the form table, so that the resource compiler gives the
// same bytes and the table stays the one place the form is written. Run on the build machine.
// Usage: dialog_script OUTPUT.rc
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "dialog_template.h"
#include "framework/program_resources.h"
#include "framework/styles.h"

namespace {

// Walks an extended dialog template as the dialog manager does; anything beyond what the
// framework writes (a menu, a class by name, creation data) is refused rather than guessed at.
class TemplateReader {
 public:
  explicit TemplateReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::uint16_t Word() {
    if (at_ + 2 > bytes_.size()) throw std::runtime_error("the template ends early");
    const auto value = static_cast<std::uint16_t>(bytes_[at_] | bytes_[at_ + 1] << 8);
    at_ += 2;
    return value;
  }
  std::uint32_t Dword() {
    const std::uint32_t low = Word();
    return low | static_cast<std::uint32_t>(Word()) << 16;
  }
  int Short() { return static_cast<std::int16_t>(Word()); }
  std::uint8_t Byte() {
    if (at_ + 1 > bytes_.size()) throw std::runtime_error("the template ends early");
    return bytes_[at_++];
  }
  std::u16string Text() {
    std::u16string text;
    for (std::uint16_t c = Word(); c != 0; c = Word()) text += static_cast<char16_t>(c);
    return text;
  }
  void Expect(std::uint16_t value, const char* what) {
    if (Word() != value) throw std::runtime_error(std::string("unexpected ") + what);
  }
  void AlignToDword() { at_ = (at_ + 3) & ~std::size_t{3}; }
  bool AtEnd() const { return at_ == bytes_.size(); }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

std::string Hex(std::uint32_t value, int digits = 8) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

// A wide string literal that the resource compiler turns back into these UTF-16 units: printable
// ASCII as it is, a quote doubled, a backslash escaped, anything else as its unit in hex.
std::string Literal(const std::u16string& text) {
  std::string literal = "L\"";
  for (const char16_t c : text) {
    if (c == u'"') {
      literal += "\"\"";
    } else if (c == u'\\') {
      literal += "\\\\";
    } else if (c >= 0x20 && c < 0x7F) {
      literal += static_cast<char>(c);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%04X", static_cast<unsigned>(c));
      literal += escape;
    }
  }
  return literal + "\"";
}

std::string Place(TemplateReader& in) {
  const int x = in.Short(), y = in.Short(), width = in.Short(), height = in.Short();
  return std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(width) + ", " +
         std::to_string(height);
}

std::string DialogScript(unsigned id, std::span<const std::uint8_t> bytes) {
  TemplateReader in(bytes);
  in.Expect(1, "template version");
  in.Expect(0xFFFF, "template signature");
  if (in.Dword() != 0) throw std::runtime_error("a help id");
  const std::uint32_t exStyle = in.Dword();
  const std::uint32_t style = in.Dword();
  const std::uint16_t count = in.Word();
  std::string script = std::to_string(id) + " DIALOGEX " + Place(in) + "\n";
  in.Expect(0, "menu");
  in.Expect(0, "window class");
  const std::u16string caption = in.Text();
  // The compiler adds WS_CAPTION for a caption, and DS_SETFONT for a font.
  if (!caption.empty() && (style & fw::WS_CAPTION) != fw::WS_CAPTION)
    throw std::runtime_error("a caption without WS_CAPTION");
  script += "STYLE " + Hex(style) + "\nEXSTYLE " + Hex(exStyle) + "\n";
  if (!caption.empty()) script += "CAPTION " + Literal(caption) + "\n";
  if (style & fw::DS_SETFONT) {
    const int points = in.Short();
    const std::uint16_t weight = in.Word();
    const unsigned italic = in.Byte();
    const unsigned charset = in.Byte();
    script += "FONT " + std::to_string(points) + ", " + Literal(in.Text()) + ", " +
              std::to_string(weight) + ", " + std::to_string(italic) + ", " +
              std::to_string(charset) + "\n";
  }
  script += "BEGIN\n";
  for (std::uint16_t i = 0; i < count; ++i) {
    in.AlignToDword();
    if (in.Dword() != 0) throw std::runtime_error("a control's help id");
    const std::uint32_t controlExStyle = in.Dword();
    const std::uint32_t controlStyle = in.Dword();
    const std::string place = Place(in);
    const std::uint32_t controlId = in.Dword();
    in.Expect(0xFFFF, "class by name");
    const std::uint16_t atom = in.Word();
    const std::u16string text = in.Text();
    in.Expect(0, "creation data");
    script += "  CONTROL " + Literal(text) + ", " + std::to_string(controlId) + ", " +
              Hex(atom, 4) + ", " + Hex(controlStyle) + ", " + place + ", " + Hex(controlExStyle) +
              "\n";
  }
  if (!in.AtEnd()) throw std::runtime_error("bytes after the last control");
  return script + "END\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: dialog_script OUTPUT.rc\n");
    return 2;
  }
  std::string script =
      "// The program's forms as dialog resources, written at build time from the form table "
      "by\n// resources/dialog_script: edit the table, not this.\n";
  try {
    for (const fw::DialogTemplate& form : fw::ProgramResources().dialogs) {
      // For the desktop's Windows, which has no title-bar OK (a CE build keeps it).
      const std::vector<std::uint8_t> bytes =
          fw::detail::BuildDialogTemplate(form, fw::detail::TitleBarOk::kDrop);
      script += '\n';
      script += DialogScript(form.id, bytes);
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "dialog_script: %s\n", error.what());
    return 1;
  }
  std::ofstream out(argv[1], std::ios::binary);
  out << script;
  out.close();
  if (!out) {
    std::fprintf(stderr, "dialog_script: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
