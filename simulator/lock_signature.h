// What a port holder writes into the port file, so that others can say who has the port: one
// line "process PID (NAME)", blank-padded to a fixed size so that each holder writes over the
// last one's without truncating the file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zubsim {

inline constexpr std::size_t kSignatureSize = 64;

inline std::string Signature(const std::string& pid, std::string name) {
  constexpr std::string_view kLead = "process ";
  const std::size_t room = kSignatureSize - kLead.size() - pid.size() - 4;  // " ()\n"
  if (name.size() > room) name.resize(room);
  std::string line = std::string(kLead) + pid + " (" + name + ")";
  line.resize(kSignatureSize - 1, ' ');
  return line + '\n';
}

// The signer named in the file's start; empty when it holds no signature.
inline std::string SignerIn(std::string_view text) {
  const std::size_t end = text.find('\n');
  if (text.substr(0, 8) != "process " || end == std::string_view::npos) return "";
  text = text.substr(0, end);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return std::string(text);
}

}  // namespace zubsim
