#include "shared_rack.h"

#include <cstdio>
#include <utility>

#include "layout_file.h"

namespace zubsim {

namespace {

constexpr std::string_view kBuiltInLayout = "built-in";

std::filesystem::path WithSuffix(const std::filesystem::path& file, std::string_view suffix) {
  std::filesystem::path named = file;
  named += suffix;
  return named;
}

// FNV-1a: tells one layout text from another; nothing depends on it beyond that.
std::string Digest(std::string_view text) {
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3u;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return std::string("fnv1a64:") + hex;
}

}  // namespace

SharedRack::SharedRack(std::filesystem::path file, bool createFolder, Clock clock, std::string boot)
    : file_(std::move(file.make_preferred())),
      lockFile_(WithSuffix(file_, ".lock")),
      portFile_(WithSuffix(file_, ".port")),
      tempFile_(WithSuffix(file_, ".tmp")),
      layoutFile_(file_.parent_path() / "layout.toml"),
      createFolder_(createFolder),
      boot_(std::move(boot)),
      backplane_(std::move(clock)),
      lock_(lockFile_) {}

void SharedRack::Transact(const std::function<void(Backplane&)>& call, Power power) {
  std::error_code error;
  if (std::filesystem::is_directory(file_, error)) {
    throw RackError(file_.string() + ": is a folder; the rack needs a file name");
  }
  if (createFolder_) MakePrivateFolders(file_.parent_path());
  CheckFolder(file_.parent_path());
  const RackLock::Held held =
      lock_.Wait(kLockBound, port_ ? RackLock::Turn::OutOfTurn : RackLock::Turn::InTurn);
  KeepThePort();

  const std::optional<std::string> layoutText = ReadFileIfPresent(layoutFile_);
  const std::string digest = layoutText ? Digest(*layoutText) : std::string(kBuiltInLayout);
  std::optional<Layout> layout;
  auto modules = [&]() -> std::span<const ModuleSpec> {
    if (!layoutText) return kDefaultRack;
    if (!layout) layout = ParseLayout(*layoutText, layoutFile_);
    return layout->Modules();
  };

  // Reset never reads the old file: it is how a broken one is replaced.
  const std::optional<std::string> text =
      power == Power::Factory ? std::nullopt : ReadFileIfPresent(file_);
  StoredRack stored;
  if (!text) {
    backplane_.FactoryReset(modules());
  } else {
    if (text != lastText_) {
      lastStored_ = ReadState(*text, file_);
      lastText_ = *text;
    }
    stored = lastStored_;
    backplane_.Restore(stored.rack);
    if (power == Power::Cycle || !IsSameBoot(stored.boot, boot_) || stored.layoutDigest != digest) {
      backplane_.PowerUp(modules());
    }
  }
  stored.boot = boot_;
  stored.layoutDigest = digest;

  call(backplane_);

  stored.rack = backplane_.State();
  if (text && text == lastText_ && stored == lastStored_) {
    ++done_.calls;
    return;
  }
  std::string next = WriteState(stored);
  try {
    ReplaceContent(file_, tempFile_, next);
  } catch (const RackError& e) {
    // Without a rack file to read, no call goes through.
    if (!text) throw RackError(e.what());
    throw;
  }
  ++done_.calls;
  ++done_.writes;
  lastText_ = std::move(next);
  lastStored_ = std::move(stored);
}

// Under the rack's lock, so that no other process opens the port meanwhile.
void SharedRack::KeepThePort() {
  if (!port_ || port_->IsAt(portFile_)) return;
  port_ = FileLock::Try(portFile_);
  if (port_) {
    port_->Sign();
  } else {
    backplane_.uart_Close(backplane_.OpenPort());  // another program has it now
  }
}

Handle SharedRack::Open(const char* connection) {
  // The rack first: one that cannot be used opens no port. The port itself is this process's.
  Transact([](Backplane&) {}, Power::AsDue);
  if (port_) return nullptr;
  std::optional<FileLock> lock = FileLock::Try(portFile_);
  if (!lock) return nullptr;
  Handle port = backplane_.uart_Open(connection);
  if (port != nullptr) {
    lock->Sign();
    port_ = std::move(lock);
  }
  return port;
}

std::int32_t SharedRack::Close(Handle port) {
  if (!HoldsPort(port)) return 0;
  // The port comes free even when the rack has failed meanwhile.
  const std::int32_t closed = backplane_.uart_Close(port);
  if (closed != 0) port_.reset();
  Transact([](Backplane&) {}, Power::AsDue);
  return closed;
}

void SharedRack::PowerCycle() {
  Transact([](Backplane&) {}, Power::Cycle);
}

void SharedRack::FactoryReset() {
  Transact([](Backplane&) {}, Power::Factory);
}

RackState SharedRack::Look() {
  return Run([](Backplane& b) {
    b.ApplyDueTrips();
    return b.State();
  });
}

std::optional<std::string> SharedRack::PortHolder() {
  if (!port_ && FileLock::Try(portFile_)) return std::nullopt;
  const std::string signer = LockSigner(portFile_);
  return signer.empty() ? "another program" : signer;
}

}  // namespace zubsim
