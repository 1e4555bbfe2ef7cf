/*
 * Keeps a CSV log with a line per run. Record::Open opens the file through AppendFile, has
 * StartsWith find or write the header, and puts together the fields that stay the same; Add sets
 * the time before them and the run after, and hands the line to Append. Append and StartsWith both
 * take the lock and do their writing in AppendLocked.
 */
#include "record.h"

#include <algorithm>
#include <cstdio>

#include "loaded_library.h"

namespace companion {

namespace {

// ISO 8601 with the offset: 2026-12-20T14:05:09+01:00.
std::string LocalTimeWithOffset() {
  const LocalTime now = Now();
  // The sign is printed apart from the size: -90 minutes gives 1 and 30, so "-01:30". A negative
  // remainder would put a second minus in the text.
  const long offset = now.offsetMinutes < 0 ? -now.offsetMinutes : now.offsetMinutes;
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld",
                now.fields.tm_year + 1900, now.fields.tm_mon + 1, now.fields.tm_mday,
                now.fields.tm_hour, now.fields.tm_min, now.fields.tm_sec,
                now.offsetMinutes < 0 ? '-' : '+', offset / 60, offset % 60);
  return text;
}

}  // namespace

// Holds the file's lock while it lives.
class FileLock {
 public:
  FileLock(int descriptor, std::string& error)
      : descriptor_(descriptor), held_(LockFile(descriptor, error)) {}
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock() {
    if (held_) UnlockFile(descriptor_);
  }
  explicit operator bool() const { return held_; }

 private:
  int descriptor_;
  bool held_;
};

std::optional<AppendFile> AppendFile::Open(const std::string& path, std::string& error) {
  const int descriptor = OpenRecordFile(path, error);
  if (descriptor < 0) return std::nullopt;
  return AppendFile(descriptor);
}

bool AppendFile::Append(std::string_view lines, std::string& error) {
  const FileLock lock(descriptor_, error);
  // Nothing is written without the lock, which is held until AppendLocked has finished, any
  // cutting back included.
  return lock && AppendLocked(lines, error);
}

bool AppendFile::AppendLocked(std::string_view lines, std::string& error) {
  // The length to return to on failure. It holds only while the lock keeps the other writers out.
  const long long before = FileSize(descriptor_);
  if (before < 0) {
    error = "cannot tell its length";
    return false;
  }
  // A line another program left unended (its disk was full, it was killed) is ended here, so
  // that the new line stands on its own.
  std::string text;
  // As many bytes as the mark has, or the whole of a shorter file: enough to see both the last
  // byte and whether the mark stands alone.
  std::string tail(static_cast<std::size_t>(std::min<long long>(before, kByteOrderMark.size())),
                   '\0');
  if (!tail.empty() && ReadAt(descriptor_, before - static_cast<long long>(tail.size()), tail) !=
                           static_cast<long>(tail.size())) {
    error = "cannot read its last line";
    return false;
  }
  // A byte order mark alone is no line.
  if (!tail.empty() && tail.back() != '\n' &&
      !(before == static_cast<long long>(tail.size()) && tail == kByteOrderMark))
    text = LineEnd();
  text += lines;
  // One call may write just a part, so the loop goes on with the rest. Cutting back also removes a
  // line end added for an earlier line.
  for (std::string_view left = text; !left.empty();) {
    const long written = WriteSome(descriptor_, left, error);
    if (written <= 0) {
      if (written == 0) error = "nothing written";
      // No part of a line stays.
      if (!TruncateFile(descriptor_, before)) error += "; a part of a line is left at its end";
      return false;
    }
    left.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool AppendFile::StartsWith(std::string_view first, std::string& error) {
  // Held over both the check and the header's writing, so two programs starting on one new file do
  // not both write it.
  const FileLock lock(descriptor_, error);
  if (!lock) return false;
  const long long size = FileSize(descriptor_);
  // The line and its end, CR LF or LF, whichever system wrote it, after a spreadsheet's byte
  // order mark.
  std::string start(kByteOrderMark.size() + first.size() + 2, '\0');
  const long got = size == 0 ? 0 : ReadAt(descriptor_, 0, start);
  if (got < 0) {
    error = "cannot read its first line";
    return false;
  }
  start.resize(static_cast<std::size_t>(got));
  std::string_view line = start;
  if (line.starts_with(kByteOrderMark)) line.remove_prefix(kByteOrderMark.size());
  // The file is empty or a mark alone. AppendLocked is called directly because this function
  // already holds the lock.
  if (line.empty() && static_cast<long long>(start.size()) == size)
    return AppendLocked(std::string(first) + std::string(LineEnd()), error);
  // The min keeps substr from throwing on a line shorter than first. What follows must be a line
  // end, so a header with further columns is refused.
  const std::string_view end = line.substr(std::min(line.size(), first.size()));
  if (!line.starts_with(first) || !(end.starts_with('\n') || end.starts_with("\r\n"))) {
    error = "its first line is not this program's record header (" + std::string(first) +
            "); name a new file or one this program keeps";
    return false;
  }
  return true;
}

std::optional<Record> Record::Open(const std::string& path, std::string& error) {
  std::optional<AppendFile> file = AppendFile::Open(path, error);
  if (!file || !file->StartsWith(kRecordHeader, error)) return std::nullopt;
  std::string fixed;
  // Each field brings its comma in front, so Add can set the time directly before them.
  for (const std::string& field : {UserName(), HostName(), iolib::LinkedLibraryFile().path}) {
    fixed += ',';
    AppendCsvField(fixed, field);
  }
  return Record(std::move(*file), std::move(fixed));
}

bool Record::Add(const RunOutcome& run, std::string& error) {
  line_ = LocalTimeWithOffset() + fixedFields_ + ",";
  AppendRunFields(line_, run);
  line_ += LineEnd();
  return file_.Append(line_, error);
}

}  // namespace companion
