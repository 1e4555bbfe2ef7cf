// What a program links in as its resources: form templates in dialog units,
// list-item initialisation data, icons and the version block.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace fw {

struct DluRect {
  int x;
  int y;
  int width;
  int height;
};

enum class ControlClass { kStatic, kEdit, kButton, kComboBox };

struct ControlTemplate {
  unsigned id;
  ControlClass kind;
  std::u16string_view text;
  DluRect rect;
  std::uint32_t style;
  // For assistive technology: a label names the control it stands for (its buddy), and a control
  // without a label may carry a name of its own. Neither shows on the form.
  unsigned labelFor = 0;
  std::u16string_view accessibleName = {};
  // A text the program puts into it is announced to a screen reader, wherever the focus is:
  // for the fields that show an operation's result.
  bool announced = false;
};

struct DialogTemplate {
  unsigned id;
  std::uint32_t style;
  std::uint32_t exStyle;
  DluRect rect;
  std::u16string_view caption;
  std::u16string_view fontName;
  int fontPointSize;
  std::span<const ControlTemplate> controls;
};

// One list item added to a combo box when its form initialises.
struct DialogInitItem {
  unsigned dialogId;
  unsigned controlId;
  std::u16string_view text;
};

struct IconResource {
  unsigned id;
  std::span<const unsigned char> icoFile;
};

struct VersionInfo {
  std::array<std::uint16_t, 4> fileVersion;
  std::array<std::uint16_t, 4> productVersion;
  std::u16string_view productName;
  std::u16string_view fileDescription;
  std::u16string_view originalFilename;
};

struct ResourceTable {
  std::span<const DialogTemplate> dialogs;
  std::span<const DialogInitItem> dialogInit;
  std::span<const IconResource> icons;
  const VersionInfo* version;
};

// Defined by the program: its resources, as the linker binds them in.
const ResourceTable& ProgramResources();

}  // namespace fw
