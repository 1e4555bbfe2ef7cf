#include "fakes.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>

namespace fakes {

std::string Narrow(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

std::string FloatText(float value) {
  char buffer[64];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  return {buffer, end};
}

std::string PrintedPointer(const void* pointer) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%p", pointer);
  return buffer;
}

CapturedStream::CapturedStream()
    : path_(folder_.path() / "stream.out"), stream_(std::fopen(path_.string().c_str(), "w+b")) {}

CapturedStream::~CapturedStream() {
  if (stream_ != nullptr) std::fclose(stream_);
}

std::string CapturedStream::Text() const {
  std::fflush(stream_);
  std::ostringstream bytes;
  bytes << std::ifstream(path_, std::ios::binary).rdbuf();
  return bytes.str();
}

std::int32_t RecordingLibrary::Result(const std::string& name) const {
  const auto it = results.find(name);
  return it != results.end() ? it->second : 1;
}

std::string RecordingLibrary::Port(iolib::Handle port) const {
  return port == openedHandle ? "port" : "other-handle";
}

iolib::Handle RecordingLibrary::uart_Open(const char* connection) {
  log_.push_back("uart_Open(\"" + std::string(connection) + "\")");
  return openedHandle;
}

void RecordingLibrary::uart_Close(iolib::Handle port) {
  log_.push_back("uart_Close(" + Port(port) + ")");
}

std::int32_t RecordingLibrary::uart_SendCmdExt(iolib::Handle port, const char* command,
                                               std::uint32_t commandSize, char* replyBuffer,
                                               std::uint32_t replySize) {
  // The whole command buffer, zeros shown as dots, proves what was sent.
  std::string bytes(command, commandSize);
  std::replace(bytes.begin(), bytes.end(), '\0', '.');
  const bool replyZeroed =
      std::all_of(replyBuffer, replyBuffer + replySize, [](char c) { return c == '\0'; });
  log_.push_back("uart_SendCmdExt(" + Port(port) + "," + bytes + "," + std::to_string(commandSize) +
                 ",reply" + (replyZeroed ? "" : "-dirty") + "," + std::to_string(replySize) + ")");
  std::memcpy(replyBuffer, reply.data(), std::min<std::size_t>(reply.size(), replySize));
  return Result("uart_SendCmdExt");
}

std::int32_t RecordingLibrary::zub_ChangeSlot(std::uint8_t slot) {
  log_.push_back("zub_ChangeSlot(" + std::to_string(slot) + ")");
  return Result("zub_ChangeSlot");
}

std::int32_t RecordingLibrary::Write(const char* name, iolib::Handle port, std::int32_t slot,
                                     std::int32_t channel, std::int32_t totalChannels,
                                     float value) {
  log_.push_back(std::string(name) + "(" + Port(port) + "," + std::to_string(slot) + "," +
                 std::to_string(channel) + "," + std::to_string(totalChannels) + "," +
                 FloatText(value) + ")");
  return Result(name);
}

std::int32_t RecordingLibrary::Read(const char* name, iolib::Handle port, std::int32_t slot,
                                    std::int32_t channel, std::int32_t totalChannels,
                                    float* value) {
  log_.push_back(std::string(name) + "(" + Port(port) + "," + std::to_string(slot) + "," +
                 std::to_string(channel) + "," + std::to_string(totalChannels) +
                 ",cell=" + FloatText(*value) + ")");
  const std::int32_t result = Result(name);
  if (result != 0 && fillsCell) *value = cellValue;
  return result;
}

std::int32_t RecordingLibrary::zub_WriteAO(iolib::Handle port, std::int32_t slot,
                                           std::int32_t channel, std::int32_t totalChannels,
                                           float value) {
  return Write("zub_WriteAO", port, slot, channel, totalChannels, value);
}

std::int32_t RecordingLibrary::zub_ReadAO(iolib::Handle port, std::int32_t slot,
                                          std::int32_t channel, std::int32_t totalChannels,
                                          float* value) {
  return Read("zub_ReadAO", port, slot, channel, totalChannels, value);
}

std::int32_t RecordingLibrary::zub_SetModuleWDTConfig(iolib::Handle port, std::int32_t slot,
                                                      std::int32_t enable, std::int32_t timeout,
                                                      std::int32_t mode) {
  log_.push_back("zub_SetModuleWDTConfig(" + Port(port) + "," + std::to_string(slot) + "," +
                 std::to_string(enable) + "," + std::to_string(timeout) + "," +
                 std::to_string(mode) + ")");
  return Result("zub_SetModuleWDTConfig");
}

std::int32_t RecordingLibrary::zub_GetModuleWDTConfig(iolib::Handle port, std::int32_t slot,
                                                      std::uint32_t* enabled,
                                                      std::uint32_t* timeout,
                                                      std::uint32_t* state) {
  log_.push_back("zub_GetModuleWDTConfig(" + Port(port) + "," + std::to_string(slot) + ")");
  const std::int32_t result = Result("zub_GetModuleWDTConfig");
  if (result != 0) {
    *enabled = 1;
    *timeout = watchdogTimeout;
    *state = 0;
  }
  return result;
}

std::int32_t RecordingLibrary::zub_ResetModuleWDT(iolib::Handle port, std::int32_t slot) {
  log_.push_back("zub_ResetModuleWDT(" + Port(port) + "," + std::to_string(slot) + ")");
  return Result("zub_ResetModuleWDT");
}

std::int32_t RecordingLibrary::zub_RefreshModuleWDT(iolib::Handle port, std::int32_t slot) {
  log_.push_back("zub_RefreshModuleWDT(" + Port(port) + "," + std::to_string(slot) + ")");
  return Result("zub_RefreshModuleWDT");
}

std::int32_t RecordingLibrary::zub_ReadModulePowerOnValueAO(iolib::Handle port, std::int32_t slot,
                                                            std::int32_t channel,
                                                            std::int32_t totalChannels,
                                                            float* value) {
  return Read("zub_ReadModulePowerOnValueAO", port, slot, channel, totalChannels, value);
}

std::int32_t RecordingLibrary::zub_WriteModulePowerOnValueAO(iolib::Handle port, std::int32_t slot,
                                                             std::int32_t channel,
                                                             std::int32_t totalChannels,
                                                             float value) {
  return Write("zub_WriteModulePowerOnValueAO", port, slot, channel, totalChannels, value);
}

std::int32_t RecordingLibrary::zub_ReadModuleSafeValueAO(iolib::Handle port, std::int32_t slot,
                                                         std::int32_t channel,
                                                         std::int32_t totalChannels, float* value) {
  return Read("zub_ReadModuleSafeValueAO", port, slot, channel, totalChannels, value);
}

std::int32_t RecordingLibrary::zub_WriteModuleSafeValueAO(iolib::Handle port, std::int32_t slot,
                                                          std::int32_t channel,
                                                          std::int32_t totalChannels, float value) {
  return Write("zub_WriteModuleSafeValueAO", port, slot, channel, totalChannels, value);
}

std::u16string FakeDialog::ItemText(unsigned id, std::size_t room) const {
  log_.push_back("read " + std::to_string(id));
  const auto it = texts.find(id);
  return std::u16string(fw::FitRoom(it != texts.end() ? it->second : u"", room));
}

std::u16string FakeDialog::WholeItemText(unsigned id) const {
  log_.push_back("read whole " + std::to_string(id));
  const auto it = texts.find(id);
  return it != texts.end() ? it->second : u"";
}

void FakeDialog::SetItemText(unsigned id, std::u16string_view text) {
  log_.push_back("set " + std::to_string(id) + " \"" + Narrow(text) + "\"");
  texts[id] = std::u16string(text);
}

int FakeDialog::ShowMessageBox(const fw::CWnd* owner, std::u16string_view text,
                               std::u16string_view caption, unsigned type) {
  log_.push_back(std::string("box ") + (owner == nullptr ? "ownerless" : "owned") +
                 " type=" + std::to_string(type) + " caption=\"" + Narrow(caption) + "\" text=\"" +
                 Narrow(text) + "\"");
  return 1;
}

}  // namespace fakes
