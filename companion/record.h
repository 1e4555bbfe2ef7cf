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

// The record's file, which holds whole lines only: each Append is written through before it
// returns, or not at all, under the lock every program keeping the record takes.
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

  // Lines, each ended by LineEnd(). The file's last line is ended first if it is not; if not
  // all of them could be written, the file is cut back to its length before, and false says
  // why in error.
  bool Append(std::string_view lines, std::string& error);
  // Appends `first` when the file is empty, and otherwise checks that it begins with `first`
  // as its first line: false, and why in error, when it does not or cannot be read.
  bool StartsWith(std::string_view first, std::string& error);

 private:
  explicit AppendFile(int descriptor) : descriptor_(descriptor) {}
  // Appends under the lock already held.
  bool AppendLocked(std::string_view lines, std::string& error);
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
  // Opens the file and, if it is empty, writes the header row; nullopt and why in error if
  // either fails or the file holds another header, before any library call.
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
