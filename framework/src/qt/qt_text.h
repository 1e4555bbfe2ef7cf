// Text crosses between the framework's UTF-16 strings and Qt's as is.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace fw::detail {

inline QString ToQString(std::u16string_view text) {
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

inline std::u16string ToU16(const QString& text) {
  return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

}  // namespace fw::detail
