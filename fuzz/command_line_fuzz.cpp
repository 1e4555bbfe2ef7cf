// mz4ao's command line: the input is its arguments, each ended by a NUL byte.
#include <cstdlib>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "command_line.h"
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> words{"mz4ao"};
  std::string word;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      words.push_back(word);
      word.clear();
    } else {
      word.push_back(static_cast<char>(data[i]));
    }
  }
  if (!word.empty()) words.push_back(word);
  std::vector<char*> argv;
  for (auto& each : words) argv.push_back(each.data());
  argv.push_back(nullptr);
  const auto parsed = companion::ParseCommandLine(static_cast<int>(words.size()), argv.data());
  // Whatever the tolerance, a value read back as it was written passes.
  if (const auto* invocation = std::get_if<companion::Invocation>(&parsed)) {
    for (const float value : {0.0f, 1.1f, -10.0f, std::numeric_limits<float>::max(),
                              -std::numeric_limits<float>::denorm_min()}) {
      if (!companion::WithinTolerance(value, value, invocation->tolerance)) std::abort();
    }
  }
  return 0;
}
