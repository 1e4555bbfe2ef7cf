// The rules every backend follows, at the layer where they are written: the name a screen reader
// hears, and what Enter and Escape do.
#include "form_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/styles.h"

namespace {

using fw::ControlClass;
using fw::ControlTemplate;
using fw::detail::AccessibleNameOf;
using fw::detail::CommandForKey;
using fw::detail::FormKey;
using fw::detail::OneLine;

TEST(FormRulesTest, ANameIsOneLineWhateverBlanksTheTextHolds) {
  const struct {
    std::u16string text;
    std::u16string line;
  } cases[] = {
      {u"The channel\n which is written", u"The channel which is written"},
      {u" \t\r\n\v\fslot\f\v\n\r\t ", u"slot"},
      {u"AO\v\fValue", u"AO Value"},
      // A no-break space keeps its words together, and stays.
      {u"0.1\u00A0s", u"0.1\u00A0s"},
      {u"", u""},
      {u" \n ", u""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OneLine(c.text), c.line) << std::string(c.text.begin(), c.text.end());
  }
}

TEST(FormRulesTest, AControlIsNamedByItsOwnNameElseByTheLabelStandingForIt) {
  const ControlTemplate controls[] = {
      {fw::IDC_STATIC, ControlClass::kStatic, u"Total\r\nChannel", {}, 0, 10},
      {fw::IDC_STATIC, ControlClass::kStatic, u"second label", {}, 0, 10},
      {10, ControlClass::kEdit, u"", {}, 0},
      {fw::IDC_STATIC, ControlClass::kStatic, u"Timeout", {}, 0, 11},
      {11, ControlClass::kEdit, u"", {}, 0, 0, u"Own\tname"},
      {12, ControlClass::kEdit, u"", {}, 0},
      {13, ControlClass::kButton, u"Read AO", {}, 0},
  };
  const fw::DialogTemplate form = {1, 0, 0, {}, u"", u"", 8, controls};
  const struct {
    std::size_t index;
    std::u16string name;
  } cases[] = {
      {2, u"Total Channel"},  // the first label that stands for it
      {4, u"Own name"},       // its own name over its label's
      {5, u""},               // neither
      {6, u""},               // a button's text is its name already
      {0, u""},               // a label names others, not itself
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AccessibleNameOf(form, controls[c.index]), c.name) << c.index;
  }
}

// A text put into a field is heard after the field's label and a colon, so that a bare number
// says what it is; a field without a label is heard as its text alone.
TEST(FormRulesTest, AnAnnouncementIsTheLabelAColonAndTheText) {
  const ControlTemplate controls[] = {
      {fw::IDC_STATIC, ControlClass::kStatic, u"Safe\r\n Value", {}, 0, 20},
      {fw::IDC_STATIC, ControlClass::kStatic, u"second label", {}, 0, 20},
      {20, ControlClass::kEdit, u"", {}, 0},
      {21, ControlClass::kEdit, u"", {}, 0},
  };
  const fw::DialogTemplate form = {1, 0, 0, {}, u"", u"", 8, controls};
  const struct {
    unsigned id;
    std::u16string text;
    std::u16string heard;
  } cases[] = {
      {20, u"1.5000", u"Safe Value: 1.5000"},
      {20, u"  two  words ", u"Safe Value:   two  words "},  // the text as it was put
      {21, u"Read AO: slot 3", u"Read AO: slot 3"},
      {99, u"7", u"7"},  // no such control: nothing to name it by
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fw::detail::AnnouncementOf(form, c.id, c.text), c.heard)
        << c.id << " " << std::string(c.text.begin(), c.text.end());
  }
}

TEST(FormRulesTest, EnterIsTheFocusedButtonsClickElseOkEscapeIsCancelAndAnOpenListKeepsBoth) {
  const ControlTemplate button = {1005, ControlClass::kButton, u"Write AO", {}, 0};
  const ControlTemplate field = {1002, ControlClass::kEdit, u"", {}, 0};
  const ControlTemplate box = {1016, ControlClass::kComboBox, u"", {}, 0};
  const struct {
    FormKey key;
    const ControlTemplate* focus;
    bool listOpen;
    std::optional<unsigned> command;
  } cases[] = {
      {FormKey::kEnter, &button, false, 1005u},
      {FormKey::kEnter, &field, false, fw::IDOK},
      {FormKey::kEnter, &box, false, fw::IDOK},
      {FormKey::kEnter, nullptr, false, fw::IDOK},
      {FormKey::kEscape, &button, false, fw::IDCANCEL},
      {FormKey::kEscape, &field, false, fw::IDCANCEL},
      {FormKey::kEnter, &box, true, std::nullopt},
      {FormKey::kEscape, &box, true, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CommandForKey(c.key, c.focus, c.listOpen), c.command)
        << "key " << static_cast<int>(c.key) << " on " << (c.focus ? c.focus->id : 0)
        << (c.listOpen ? " with the list open" : "");
  }
}

}  // namespace
