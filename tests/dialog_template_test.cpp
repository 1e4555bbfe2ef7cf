// The form data turned into the dialog manager's in-memory template, byte by byte.
#include "dialog_template.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/program_resources.h"
#include "framework/styles.h"
#include "resource.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Pins the whole layout for one small form, so a changed field order, width or padding shows as a
// differing byte. The fixed part with menu and class takes 30 bytes, "Ab" brings it to 36, the
// font's numbers to 42 and "F" to 46; two padding bytes then put the first control at 48 and the
// second at 80. The end at 114 is not padded.
TEST(DialogTemplateTest, SmallFormGivesTheExactBytes) {
  using namespace fw;
  // The four numbers of the first rectangle differ, so two swapped fields can't pass. In the
  // second, -1 must come out as 0xFFFF, and 300, which is 0x012C, needs its high byte.
  static constexpr ControlTemplate controls[] = {
      {7, ControlClass::kEdit, u"", {1, 2, 3, 4}, ES_AUTOHSCROLL | WS_TABSTOP},
      {IDC_STATIC, ControlClass::kStatic, u"\u00e9", {-1, 0, 300, 5}, SS_LEFT | WS_GROUP},
  };
  // DS_SETFONT is what brings the font block into the template; the next test leaves it out.
  const DialogTemplate form = {1,
                               WS_POPUP | DS_SETFONT,
                               WS_EX_CAPTIONOKBTN | WS_EX_APPWINDOW,
                               {0, 0, 10, 20},
                               u"Ab",
                               u"F",
                               8,
                               controls};
  // Numbers stand low byte first, so the style 0x80000040 reads 40 00 00 80.
  const Bytes expected = {
      0x01, 0x00, 0xFF, 0xFF,                          // extended template, version 1
      0x00, 0x00, 0x00, 0x00,                          // help id
      0x00, 0x00, 0x04, 0x00,                          // WS_EX_APPWINDOW, the OK button gone
      0x40, 0x00, 0x00, 0x80,                          // WS_POPUP | DS_SETFONT
      0x02, 0x00,                                      // two controls
      0x00, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x14, 0x00,  // 0, 0, 10 x 20
      0x00, 0x00, 0x00, 0x00,                          // no menu, own class
      0x41, 0x00, 0x62, 0x00, 0x00, 0x00,              // "Ab"
      0x08, 0x00, 0x00, 0x00, 0x00, 0x01,              // 8 points, weight 0, upright, charset 1
      0x46, 0x00, 0x00, 0x00,                          // "F"
      0x00, 0x00,                                      // to a four-byte boundary
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // help id, extended style
      0x80, 0x00, 0x01, 0x50,  // ES_AUTOHSCROLL|WS_TABSTOP|WS_CHILD|WS_VISIBLE
      0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00,  // 1, 2, 3 x 4
      0x07, 0x00, 0x00, 0x00,                          // id 7
      0xFF, 0xFF, 0x81, 0x00,                          // the edit class
      0x00, 0x00, 0x00, 0x00,                          // no text, no creation data
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // help id, extended style
      0x00, 0x00, 0x02, 0x50,                          // SS_LEFT|WS_GROUP|WS_CHILD|WS_VISIBLE
      0xFF, 0xFF, 0x00, 0x00, 0x2C, 0x01, 0x05, 0x00,  // -1, 0, 300 x 5
      0xFF, 0xFF, 0x00, 0x00,                          // id 65535
      0xFF, 0xFF, 0x82, 0x00,                          // the static class
      0xE9, 0x00, 0x00, 0x00,                          // "é" in UTF-16
      0x00, 0x00,                                      // no creation data
  };
  EXPECT_EQ(fw::detail::BuildDialogTemplate(form, fw::detail::TitleBarOk::kDrop), expected);
}

// The form still names a font and a size here, which must leave no trace in the bytes when the
// style lacks DS_SETFONT.
TEST(DialogTemplateTest, EachKindGetsItsWindowClassAndNoFontWithoutSetFont) {
  using fw::ControlClass;
  // The class goes into the template as a number after an 0xFFFF marker, not as a name.
  const struct {
    ControlClass kind;
    std::uint16_t atom;
  } cases[] = {{ControlClass::kButton, 0x80},
               {ControlClass::kEdit, 0x81},
               {ControlClass::kStatic, 0x82},
               {ControlClass::kComboBox, 0x85}};
  for (const auto& c : cases) {
    const fw::ControlTemplate controls[] = {{5, c.kind, u"", {0, 0, 1, 1}, 0}};
    const fw::DialogTemplate form = {1, fw::WS_POPUP, 0, {0, 0, 1, 1}, u"", u"Unused", 8, controls};
    const Bytes bytes = fw::detail::BuildDialogTemplate(form, fw::detail::TitleBarOk::kDrop);
    // A 30-byte header and an empty caption, then no font block: the control at 32.
    ASSERT_EQ(bytes.size(), 32u + 32u);
    // Help id, extended style, style, rectangle and id take 4 + 4 + 4 + 8 + 4 = 24 bytes, so the
    // class marker starts there and the class number two bytes later.
    EXPECT_EQ(bytes[32 + 24], 0xFF);
    EXPECT_EQ(bytes[32 + 26] | bytes[32 + 27] << 8, c.atom) << static_cast<int>(c.kind);
  }
}

// Reads a template back the way the dialog manager walks it.
class TemplateReader {
 public:
  explicit TemplateReader(const Bytes& bytes) : bytes_(bytes) {}
  // Past the end this fails the test but returns 0 without moving on, so Text() stops there too
  // instead of looping or reading outside the vector.
  std::uint16_t Word() {
    EXPECT_LE(at_ + 2, bytes_.size());
    if (at_ + 2 > bytes_.size()) return 0;
    const auto value = static_cast<std::uint16_t>(bytes_[at_] | bytes_[at_ + 1] << 8);
    at_ += 2;
    return value;
  }
  // The low half is read in a statement of its own, because C++ doesn't fix which operand of | is
  // evaluated first.
  std::uint32_t Dword() {
    const std::uint32_t low = Word();
    return low | static_cast<std::uint32_t>(Word()) << 16;
  }
  // Takes the closing zero as well, so the next read starts behind the string; an empty text still
  // uses two bytes.
  std::u16string Text() {
    std::u16string text;
    for (std::uint16_t c = Word(); c != 0; c = Word()) text += static_cast<char16_t>(c);
    return text;
  }
  // Each word is taken as signed, so 0xFFFF gives -1. Separate declarators keep the reads in the
  // order x, y, width, height.
  fw::DluRect Rect() {
    auto s = [this] { return static_cast<int>(static_cast<std::int16_t>(Word())); };
    const int x = s(), y = s(), w = s(), h = s();
    return {x, y, w, h};
  }
  // Does not check the end itself; a skip too far shows at the next Word() or in AtEnd().
  void Skip(std::size_t count) { at_ += count; }
  std::size_t Offset() const { return at_; }
  // Rounds up to a multiple of four: 46 becomes 48, and 48 stays.
  void AlignToDword() { at_ = (at_ + 3) & ~std::size_t{3}; }
  bool AtEnd() const { return at_ == bytes_.size(); }

 private:
  // Only a reference, so the vector must outlive the reader.
  const Bytes& bytes_;
  std::size_t at_ = 0;
};

bool SameRect(const fw::DluRect& a, const fw::DluRect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// Checks the real form against its own data, so most edits to a control need no change here; the
// number of controls, the form's size, its caption and its font are written out and must follow
// the form.
TEST(DialogTemplateTest, TheProgramsFormReadsBackControlByControl) {
  const fw::DialogTemplate& form = fw::ProgramResources().dialogs[0];
  ASSERT_EQ(form.id, IDD_MAIN);
  const Bytes bytes = fw::detail::BuildDialogTemplate(form, fw::detail::TitleBarOk::kDrop);
  TemplateReader in(bytes);
  // Version 1 is the low word and the 0xFFFF signature the high one.
  EXPECT_EQ(in.Dword(), 0xFFFF0001u);
  in.Skip(4);
  EXPECT_EQ(in.Dword(), fw::WS_EX_APPWINDOW);
  EXPECT_EQ(in.Dword(), form.style);
  EXPECT_EQ(in.Word(), 22);
  EXPECT_TRUE(SameRect(in.Rect(), {0, 0, 270, 325}));
  EXPECT_EQ(in.Dword(), 0u);  // no menu, own class
  EXPECT_EQ(in.Text(), u"mz4_ao_poweron_safe");
  EXPECT_EQ(in.Word(), 8);
  // Weight, italic and charset: 2 + 1 + 1 bytes.
  in.Skip(4);
  EXPECT_EQ(in.Text(), u"MS Sans Serif");
  for (const fw::ControlTemplate& control : form.controls) {
    // Aligned before each control rather than after it, since the last one has no padding behind
    // it and AtEnd() would otherwise fail.
    in.AlignToDword();
    EXPECT_EQ(in.Offset() % 4, 0u);
    in.Skip(8);
    // The added bits are WS_CHILD and WS_VISIBLE, which the form data need not carry.
    EXPECT_EQ(in.Dword(), control.style | 0x50000000u) << control.id;
    EXPECT_TRUE(SameRect(in.Rect(), control.rect)) << control.id;
    EXPECT_EQ(in.Dword(), control.id);
    EXPECT_EQ(in.Word(), 0xFFFF);
    // The class number is passed over; the test of each kind covers it.
    in.Word();
    EXPECT_EQ(in.Text(), control.text) << control.id;
    // The size of the creation data, of which there is none.
    EXPECT_EQ(in.Word(), 0) << control.id;
  }
  // Proves that nothing is left over after the last control.
  EXPECT_TRUE(in.AtEnd());
}

// The title bar's OK style stays only where the caller says the template is for the controller.
TEST(DialogTemplateTest, TheTitleBarOkStyleStaysOnlyWhereTheCallerKeepsIt) {
  using fw::detail::TitleBarOk;
  // WS_EX_APPWINDOW stands beside the style in question to show that dropping one bit leaves the
  // other alone.
  const fw::DialogTemplate form = {
      1, fw::WS_POPUP, fw::WS_EX_CAPTIONOKBTN | fw::WS_EX_APPWINDOW, {0, 0, 1, 1}, u"", u"", 8, {}};
  const struct {
    TitleBarOk choice;
    std::uint32_t exStyle;
  } cases[] = {{TitleBarOk::kKeep, fw::WS_EX_CAPTIONOKBTN | fw::WS_EX_APPWINDOW},
               {TitleBarOk::kDrop, fw::WS_EX_APPWINDOW}};
  for (const auto& c : cases) {
    const Bytes bytes = fw::detail::BuildDialogTemplate(form, c.choice);
    TemplateReader in(bytes);
    in.Skip(8);  // version, signature, help id
    EXPECT_EQ(in.Dword(), c.exStyle) << static_cast<int>(c.choice);
  }
}

}  // namespace
