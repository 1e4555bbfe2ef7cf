// The terminal speaks UTF-8; the operations speak UTF-16, as the form does.
#pragma once

#include <string>
#include <string_view>

namespace companion {

// Invalid byte sequences become U+FFFD, so any argument can be quoted back.
std::u16string FromUtf8(std::string_view text);
std::string ToUtf8(std::u16string_view text);

}  // namespace companion
