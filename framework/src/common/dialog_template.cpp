/*
 * Serialises a form into the bytes of an extended dialog template: a header, the font if the style
 * asks for one, then a record per control. The writer only appends, so the order of the calls is
 * the format itself, and a field added, dropped or moved shifts everything after it.
 */
#include "dialog_template.h"

#include <string_view>
#include <utility>

#include "framework/styles.h"

namespace fw::detail {

namespace {

constexpr std::uint32_t kChild = 0x40000000;  // WS_CHILD
constexpr std::uint8_t kDefaultCharset = 1;

// Predefined window classes, by atom.
std::uint16_t ClassAtom(ControlClass kind) {
  switch (kind) {
    case ControlClass::kButton:
      return 0x0080;
    case ControlClass::kEdit:
      return 0x0081;
    case ControlClass::kStatic:
      return 0x0082;
    case ControlClass::kComboBox:
      return 0x0085;
  }
  return 0;
}

// Little-endian, whatever the host.
class TemplateWriter {
 public:
  void Word(std::uint16_t value) {
    bytes_.push_back(static_cast<std::uint8_t>(value & 0xFF));
    bytes_.push_back(static_cast<std::uint8_t>(value >> 8));
  }
  void Dword(std::uint32_t value) {
    Word(static_cast<std::uint16_t>(value & 0xFFFF));
    Word(static_cast<std::uint16_t>(value >> 16));
  }
  // The signed 16-bit step keeps a negative coordinate in two's complement: -1 goes out as FF FF.
  void Short(int value) { Word(static_cast<std::uint16_t>(static_cast<std::int16_t>(value))); }
  void Byte(std::uint8_t value) { bytes_.push_back(value); }
  void Rect(const DluRect& rect) {
    Short(rect.x);
    Short(rect.y);
    Short(rect.width);
    Short(rect.height);
  }
  // Zero-terminated UTF-16.
  void Text(std::u16string_view text) {
    for (char16_t c : text) Word(static_cast<std::uint16_t>(c));
    Word(0);
  }
  // Counts from the start of the buffer, so 30 bytes grow to 32 and 32 stay as they are.
  void AlignToDword() {
    while (bytes_.size() % 4 != 0) bytes_.push_back(0);
  }
  std::vector<std::uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace

std::vector<std::uint8_t> BuildDialogTemplate(const DialogTemplate& form, TitleBarOk titleBarOk) {
  TemplateWriter out;
  out.Word(1);       // version
  out.Word(0xFFFF);  // extended
  out.Dword(0);      // help id
  out.Dword(titleBarOk == TitleBarOk::kKeep ? form.exStyle : form.exStyle & ~WS_EX_CAPTIONOKBTN);
  out.Dword(form.style);
  out.Word(static_cast<std::uint16_t>(form.controls.size()));
  out.Rect(form.rect);
  out.Word(0);  // no menu
  out.Word(0);  // the dialog manager's own window class
  out.Text(form.caption);
  // The reader looks at the same style bit to decide whether font fields follow, so the two must
  // agree or it would misread every control.
  if (form.style & DS_SETFONT) {
    out.Short(form.fontPointSize);
    out.Word(0);  // weight: the face's own
    out.Byte(0);  // not italic
    out.Byte(kDefaultCharset);
    out.Text(form.fontName);
  }
  for (const ControlTemplate& control : form.controls) {
    // Each record must start on a four-byte boundary, which the variable-length texts before it do
    // not ensure.
    out.AlignToDword();
    out.Dword(0);  // help id
    out.Dword(0);  // extended style
    out.Dword(control.style | kChild | WS_VISIBLE);
    out.Rect(control.rect);
    out.Dword(control.id);
    // 0xFFFF announces a class given by atom; any other word here would be read as the start of a
    // class name.
    out.Word(0xFFFF);
    out.Word(ClassAtom(control.kind));
    out.Text(control.text);
    out.Word(0);  // no creation data
  }
  return out.Take();
}

}  // namespace fw::detail
