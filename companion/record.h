// The commissioning record of --log: one CSV line per run, appended to a file
// that is created private to the user and never truncated.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "columns.h"
#include "report.h"
#include "system.h"

namespace companion {

// The record's file: each Append is written through before it returns.
class AppendFile {
 public:
  // nullopt, and why in error, if the file cannot be opened.
  static std::optional<AppendFile> Open(const std::string& path, std::string& error);
  AppendFile(AppendFile&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;
  AppendFile& operator=(AppendFile&&) = delete;
  ~AppendFile() {
    if (descriptor_ >= 0) CloseFile(descriptor_);
  }

  bool IsEmpty() const { return IsEmptyFile(descriptor_); }
  // False, and why in error, if not all of it was written.
  bool Append(std::string_view text, std::string& error);

 private:
  explicit AppendFile(int descriptor) : descriptor_(descriptor) {}
  int descriptor_;
};

inline constexpr std::string_view kRecordHeader =
    "time,user,host,library,command,slot,channel,value,timeout,result,message";
// The record's own columns, then a run's as --format csv writes them.
static_assert(kRecordHeader.substr(0, kRecordHeader.size() - kRunColumns.size()) ==
                  "time,user,host,library," &&
              kRecordHeader.ends_with(kRunColumns));

class Record {
 public:
  // Opens the file and, if it is empty, writes the header row; nullopt and
  // why in error if either fails, before any library call.
  static std::optional<Record> Open(const std::string& path, std::string& error);

  // One line, written through before this returns; false and why in error
  // if it could not be.
  bool Add(const RunOutcome& run, std::string& error);

 private:
  Record(AppendFile file, std::string fixedFields)
      : file_(std::move(file)), fixedFields_(std::move(fixedFields)) {}

  AppendFile file_;
  std::string fixedFields_;  // user, host and library, quoted, with their commas
  std::string line_;
};

}  // namespace companion
