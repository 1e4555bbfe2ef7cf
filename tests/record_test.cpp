// The commissioning record's file: whole lines only, its own header, one header however many
// programs start it at once.
#include "record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using companion::AppendFile;
using companion::kRecordHeader;
using companion::LineEnd;

// Runs AppendFile against real files in a temporary folder and compares the raw bytes before and
// after. Each test gets a folder with a random suffix, made before it and removed after it. Tests
// seed the file through Write, reach it through AppendFile and read the outcome through Content.
// Write and Content use binary mode, so line ends are compared exactly as they lie on disk.
class RecordFileTest : public testing::Test {
 protected:
  std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                 ("mz4ao-record-file-" + std::to_string(std::random_device{}()));
  std::filesystem::path file = folder / "record.csv";
  void SetUp() override { std::filesystem::create_directories(folder); }
  void TearDown() override { std::filesystem::remove_all(folder); }

  void Write(const std::string& content) const { std::ofstream(file, std::ios::binary) << content; }
  std::string Content() const {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // ASSERT_TRUE needs a function returning void, so this one records the failure with EXPECT_TRUE
  // and then throws, which ends the test before the empty optional is dereferenced.
  AppendFile Open() const {
    std::string error;
    std::optional<AppendFile> opened = AppendFile::Open(file.string(), error);
    EXPECT_TRUE(opened) << error;
    if (!opened) throw std::runtime_error(error);
    return std::move(*opened);
  }
};

TEST_F(RecordFileTest, TheHeaderIsWrittenOnceAndAnyOtherFirstLineIsRefused) {
  const std::string header(kRecordHeader);
  const std::string end(LineEnd());
  // What a spreadsheet puts before a UTF-8 file's first line.
  const std::string mark = "\xEF\xBB\xBF";
  // headerAdded defaults to false. The two rows that set it are the ones holding no line at all:
  // an empty file and a lone byte order mark.
  const struct {
    const char* what;
    std::string before;
    bool taken;
    bool headerAdded = false;
  } cases[] = {
      {"a new file", "", true, true},
      {"the record's own, LF", header + "\nx\n", true},
      {"the record's own, CR LF", header + "\r\nx\r\n", true},
      {"the header alone", header + end, true},
      {"a byte order mark, then the record's own", mark + header + "\r\nx\r\n", true},
      {"a byte order mark alone", mark, true, true},
      {"another csv", "name,value\n" + header + "\n", false},
      {"the header with a column more", header + ",extra\n", false},
      {"the header cut short", header.substr(0, 20), false},
      {"the header unended", header, false},
      {"a byte order mark and a line end", mark + "\n", false},
      {"a byte order mark cut short", mark.substr(0, 2) + header + "\n", false},
      {"bytes", std::string("\0\x01\xff", 3), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Opening the stream truncates the file, so each case replaces what the one before left.
    Write(c.before);
    AppendFile record = Open();
    std::string error;
    EXPECT_EQ(record.StartsWith(kRecordHeader, error), c.taken) << error;
    // A refused file must come back byte for byte. A lone mark must stay in front, giving mark,
    // header and line end in that order.
    EXPECT_EQ(Content(), c.before + (c.headerAdded ? header + end : ""));
    if (!c.taken) {
      EXPECT_EQ(error, "its first line is not this program's record header (" + header +
                           "); name a new file or one this program keeps");
    }
  }
}

TEST_F(RecordFileTest, ALineLeftUnendedIsEndedBeforeTheNext) {
  const std::string end(LineEnd());
  // The third text ends in a lone CR, which does not count as a line end, so a whole LineEnd() is
  // expected after it.
  for (const std::string before : {"h\n", "h\nhalf a li", "h\r\nx,\r"}) {
    SCOPED_TRACE(before);
    Write(before);
    AppendFile record = Open();
    std::string error;
    ASSERT_TRUE(record.Append("next" + end, error)) << error;
    // The second append finds the line already ended and must not put an empty line between the
    // two.
    ASSERT_TRUE(record.Append("last" + end, error)) << error;
    const std::string ended = before.ends_with('\n') ? before : before + end;
    EXPECT_EQ(Content(), ended + "next" + end + "last" + end);
  }
}

// Sixteen programs starting one record together: one header, then every line whole.
TEST_F(RecordFileTest, FirstWritersAtOnceGiveOneHeader) {
  constexpr int kWriters = 16;
  for (int round = 0; round < 20; ++round) {
    // With the file gone, each writer of the round may be the one that creates it.
    std::filesystem::remove(file);
    std::vector<std::thread> writers;
    for (int i = 0; i < kWriters; ++i) {
      writers.emplace_back([this, i] {
        std::string error;
        std::optional<AppendFile> opened = AppendFile::Open(file.string(), error);
        // A failed ASSERT leaves this lambda alone, not the test; that writer's missing line then
        // shows in the count below.
        ASSERT_TRUE(opened) << error;
        ASSERT_TRUE(opened->StartsWith(kRecordHeader, error)) << error;
        ASSERT_TRUE(opened->Append("line " + std::to_string(i) + std::string(LineEnd()), error))
            << error;
      });
    }
    for (std::thread& writer : writers) writer.join();
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), kWriters + 1u) << Content();
    EXPECT_TRUE(lines[0].starts_with(kRecordHeader));
    // Writers finish in any order. Sorting all but the header puts equal lines side by side, where
    // std::unique can find a line written twice.
    std::sort(lines.begin() + 1, lines.end());
    for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_TRUE(lines[i].starts_with("line "));
    EXPECT_EQ(std::unique(lines.begin(), lines.end()), lines.end());
  }
}

}  // namespace
