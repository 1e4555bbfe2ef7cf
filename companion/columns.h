// The fields of a run, by the one set of names that --format csv's header,
// the commissioning record's header and --format json's keys all use.
#pragma once

#include <array>
#include <span>
#include <string_view>

namespace companion {

// What a spreadsheet may put before a CSV file's first line, to say it is UTF-8; readers of
// the plan and the record pass over it.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

inline constexpr std::string_view kCommandColumn = "command";
inline constexpr std::string_view kSlotColumn = "slot";
inline constexpr std::string_view kChannelColumn = "channel";
inline constexpr std::string_view kValueColumn = "value";
inline constexpr std::string_view kTimeoutColumn = "timeout";
inline constexpr std::string_view kResultColumn = "result";
inline constexpr std::string_view kMessageColumn = "message";

// In the order of every CSV line of a run, and of the JSON object's keys.
inline constexpr std::array kRunColumnNames = {kCommandColumn, kSlotColumn,    kChannelColumn,
                                               kValueColumn,   kTimeoutColumn, kResultColumn,
                                               kMessageColumn};
inline constexpr std::string_view kRunColumns = "command,slot,channel,value,timeout,result,message";

// What --format csv and json add after a run's columns, last, so that readers
// of the columns before them keep working.
inline constexpr std::string_view kTotalChannelsColumn = "total_channels";
inline constexpr std::string_view kCallColumn = "call";  // the library call that failed the run
inline constexpr std::string_view kTimeColumn = "time";
inline constexpr std::array kReportColumnNames = {kTotalChannelsColumn, kCallColumn, kTimeColumn};

// The result column's words: a run's outcome, and in the record the line written before a call
// that changes a module, which the outcome's line follows.
inline constexpr std::string_view kResultOk = "ok";
inline constexpr std::string_view kResultFailed = "failed";
inline constexpr std::string_view kResultBegun = "begun";
// A begun line's message, for a reader who finds it without its outcome.
inline constexpr std::string_view kBegunMessage =
    "about to write; without its outcome line the program ended during this write: check the "
    "module";

constexpr bool JoinedWithCommas(std::span<const std::string_view> names, std::string_view text) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string_view separator = i + 1 < names.size() ? "," : "";
    if (!text.starts_with(names[i]) || text.substr(names[i].size(), separator.size()) != separator)
      return false;
    text.remove_prefix(names[i].size() + separator.size());
  }
  return text.empty();
}
static_assert(JoinedWithCommas(kRunColumnNames, kRunColumns));

}  // namespace companion
