// A plan file for `mz4ao apply` or `compare`: any bytes, from a file or standard input. The
// reader must take the same rows whatever the size of the blocks it is fed, and every row it
// takes must write back, as --format plan writes it, to a plan that reads as the same rows.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "fuzz_target.h"
#include "plan.h"

namespace {

// The rows as --format plan writes them, or the error's text.
std::string Rendered(
    const std::variant<std::vector<companion::PlanRow>, companion::PlanError>& read) {
  if (const auto* error = std::get_if<companion::PlanError>(&read)) return Describe(*error);
  std::string text = companion::PlanHeader() + "\n";
  for (const companion::PlanRow& row : std::get<std::vector<companion::PlanRow>>(read)) {
    text += companion::PlanLine(row) + "\n";
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the block size the second reading is fed in.
  const std::size_t block = 1 + data[0] % 7;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  const auto whole = companion::ReadPlan(bytes);

  std::size_t at = 0;
  companion::PlanReader reader([&](char* into, std::size_t room) {
    const std::size_t n = std::min({room, block, bytes.size() - at});
    std::copy_n(bytes.data() + at, n, into);
    at += n;
    return n;
  });
  std::vector<companion::PlanRow> rows;
  std::variant<std::vector<companion::PlanRow>, companion::PlanError> inBlocks;
  for (;;) {
    auto next = reader.Next();
    if (auto* error = std::get_if<companion::PlanError>(&next)) {
      inBlocks = *error;
      break;
    }
    auto& row = std::get<std::optional<companion::PlanRow>>(next);
    if (!row) {
      inBlocks = rows;
      break;
    }
    rows.push_back(*row);
  }
  const std::string rendered = Rendered(whole);
  if (Rendered(inBlocks) != rendered) std::abort();

  if (std::holds_alternative<std::vector<companion::PlanRow>>(whole)) {
    const auto again = companion::ReadPlan(rendered);
    if (!std::holds_alternative<std::vector<companion::PlanRow>>(again) ||
        Rendered(again) != rendered) {
      std::abort();
    }
  }
  return 0;
}
