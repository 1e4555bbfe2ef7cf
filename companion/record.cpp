#include "record.h"

#include <cstdio>

#include "loaded_library.h"

namespace companion {

namespace {

// ISO 8601 with the offset: 2026-12-20T14:05:09+01:00.
std::string LocalTimeWithOffset() {
  const LocalTime now = Now();
  const long offset = now.offsetMinutes < 0 ? -now.offsetMinutes : now.offsetMinutes;
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld",
                now.fields.tm_year + 1900, now.fields.tm_mon + 1, now.fields.tm_mday,
                now.fields.tm_hour, now.fields.tm_min, now.fields.tm_sec,
                now.offsetMinutes < 0 ? '-' : '+', offset / 60, offset % 60);
  return text;
}

}  // namespace

std::optional<AppendFile> AppendFile::Open(const std::string& path, std::string& error) {
  const int descriptor = OpenForAppending(path, error);
  if (descriptor < 0) return std::nullopt;
  return AppendFile(descriptor);
}

bool AppendFile::Append(std::string_view text, std::string& error) {
  while (!text.empty()) {
    const long written = WriteSome(descriptor_, text, error);
    if (written <= 0) {
      if (written == 0) error = "nothing written";
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

std::optional<Record> Record::Open(const std::string& path, std::string& error) {
  std::optional<AppendFile> file = AppendFile::Open(path, error);
  if (!file) return std::nullopt;
  if (file->IsEmpty() && !file->Append(std::string(kRecordHeader) + "\n", error))
    return std::nullopt;
  std::string fixed;
  for (const std::string& field : {UserName(), HostName(), iolib::LinkedLibrary().path}) {
    fixed += ',';
    AppendCsvField(fixed, field);
  }
  return Record(std::move(*file), std::move(fixed));
}

bool Record::Add(const RunOutcome& run, std::string& error) {
  line_ = LocalTimeWithOffset() + fixedFields_ + ",";
  AppendRunFields(line_, run);
  line_ += '\n';
  return file_.Append(line_, error);
}

}  // namespace companion
