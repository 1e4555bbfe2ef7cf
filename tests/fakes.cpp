/*
 * Stands in for the I/O library and the dialog in tests, and turns what the code under test does
 * into lines of text. RecordingLibrary writes a line for each call it is given, and FakeDialog one
 * for each text read or set and each box shown; both append to log_, so a test can compare calls,
 * arguments and order at once. FakeDialog also keeps the texts, so what was set can be read back.
 * CapturedStream lends a real FILE and returns what was written to it.
 */
#include "fakes.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>

namespace fakes {

// Works by UTF-16 unit, so "é" gives one question mark and a surrogate pair two.
std::string Narrow(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// std::to_chars gives the shortest text that reads back as the same float, 0.1 rather than
// 0.100000001, whatever the locale. It writes no closing zero, hence the end pointer.
std::string FloatText(float value) {
  char buffer[64];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  return {buffer, end};
}

// The form of %p differs between C libraries, so an expected text has to be made by the same call.
std::string PrintedPointer(const void* pointer) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%p", pointer);
  return buffer;
}

// Each initialiser uses the member before it, so folder_, path_ and stream_ must be declared in
// that order.
CapturedStream::CapturedStream()
    : path_(folder_.path() / "stream.out"), stream_(std::fopen(path_.string().c_str(), "w+b")) {}

// Runs before the members are destroyed, so the file is closed while folder_ still exists.
CapturedStream::~CapturedStream() {
  if (stream_ != nullptr) std::fclose(stream_);
}

// Flushes first, since the file is read through a second handle that can't see what stream_ still
// buffers. The position of stream_ stays where it was, and an empty file gives an empty string.
std::string CapturedStream::Text() const {
  std::fflush(stream_);
  std::ostringstream bytes;
  bytes << std::ifstream(path_, std::ios::binary).rdbuf();
  return bytes.str();
}

namespace {

std::string LogLine(const iolib::Call& call) {
  using iolib::CallKind;
  std::string line = std::string(call.name) + "(";
  const std::string port = call.ownPort ? "port" : "other-handle";
  // Puts a comma before each field, so it may only follow a first argument: "port" and then
  // add("2", "1") gives "port,2,1".
  auto add = [&line](const auto&... fields) { ((line += "," + fields), ...); };
  switch (call.kind) {
    case CallKind::Open:
      line += "\"" + call.connection + "\"";
      break;
    case CallKind::Close:
      line += port;
      break;
    case CallKind::Command: {
      // The whole command buffer, zeros shown as dots, proves what was sent.
      std::string bytes = call.command;
      std::replace(bytes.begin(), bytes.end(), '\0', '.');
      line += port;
      add(bytes, std::to_string(call.command.size()),
          std::string(call.replyZeroed ? "reply" : "reply-dirty"), std::to_string(call.replySize));
      break;
    }
    case CallKind::Slot:
      line += std::to_string(call.slot);
      break;
    // A read is logged with the value its cell holds, as in "port,2,1,8,cell=2.5"; a write has the
    // bare number.
    case CallKind::WriteValue:
    case CallKind::ReadValue:
      line += port;
      add(std::to_string(call.slot), std::to_string(call.channel),
          std::to_string(call.totalChannels),
          (call.kind == CallKind::ReadValue ? "cell=" : "") + FloatText(call.value));
      break;
    case CallKind::WriteWatchdog:
      line += port;
      add(std::to_string(call.slot), std::to_string(call.enable), std::to_string(call.timeout),
          std::to_string(call.mode));
      break;
    case CallKind::ReadWatchdog:
    case CallKind::Watchdog:
      line += port;
      add(std::to_string(call.slot));
      break;
  }
  return line + ")";
}

}  // namespace

// Logged before the hook runs, so onCall finds this call already in the log.
void RecordingLibrary::Record(const iolib::Call& call) {
  log_.push_back(LogLine(call));
  if (onCall) onCall(call);
}

// An id never set reads as empty. The chosen text is a temporary that lasts only for this
// statement, so the result is copied here.
std::u16string FakeDialog::ItemText(unsigned id, std::size_t room) const {
  log_.push_back("read " + std::to_string(id));
  const auto it = texts.find(id);
  return std::u16string(fw::FitRoom(it != texts.end() ? it->second : u"", room));
}

// Logged in other words than ItemText, so a test can tell which of the two reads was used.
std::u16string FakeDialog::WholeItemText(unsigned id) const {
  log_.push_back("read whole " + std::to_string(id));
  const auto it = texts.find(id);
  return it != texts.end() ? it->second : u"";
}

void FakeDialog::SetItemText(unsigned id, std::u16string_view text) {
  log_.push_back("set " + std::to_string(id) + " \"" + Narrow(text) + "\"");
  texts[id] = std::u16string(text);
}

// Answers at once with 1, which is IDOK, whatever buttons the type asks for.
int FakeDialog::ShowMessageBox(const fw::CWnd* owner, std::u16string_view text,
                               std::u16string_view caption, unsigned type) {
  log_.push_back(std::string("box ") + (owner == nullptr ? "ownerless" : "owned") +
                 " type=" + std::to_string(type) + " caption=\"" + Narrow(caption) + "\" text=\"" +
                 Narrow(text) + "\"");
  return 1;
}

}  // namespace fakes
