#include "shared_rack.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <utility>

#include "layout_file.h"

namespace zubsim {

namespace {

std::filesystem::path WithSuffix(const std::filesystem::path& file, std::string_view suffix) {
  std::filesystem::path named = file;
  named += suffix;
  return named;
}

// FNV-1a, in hex: tells one text from another; nothing depends on it beyond that.
std::string Digest(std::string_view text) {
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3u;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return hex;
}

// Of the modules a layout gives, in slot order: the same for every text that gives them (saved
// again, reordered, with other comments), so that only a change of modules powers the rack up.
std::string ModulesDigest(std::span<const ModuleSpec> modules) {
  std::vector<ModuleSpec> sorted(modules.begin(), modules.end());
  std::sort(sorted.begin(), sorted.end(),
            [](const ModuleSpec& a, const ModuleSpec& b) { return a.slot < b.slot; });
  std::string text;
  for (const ModuleSpec& m : sorted) {
    text += std::to_string(m.slot) + ' ' + std::string(m.model) + ' ' + std::to_string(m.channels) +
            ' ' + (m.powerOnReadable ? '1' : '0') + ' ' +
            std::to_string(std::bit_cast<std::uint32_t>(m.powerOnValue)) + ' ' +
            std::to_string(std::bit_cast<std::uint32_t>(m.safeValue)) + '\n';
  }
  return "modules:fnv1a64:" + Digest(text);
}

}  // namespace

SharedRack::SharedRack(std::filesystem::path file, bool createFolder, Clock clock, std::string boot,
                       std::chrono::milliseconds bound)
    : file_(std::move(file.make_preferred())),
      lockFile_(WithSuffix(file_, ".lock")),
      portPath_(WithSuffix(file_, ".port")),
      tempFile_(WithSuffix(file_, ".tmp")),
      layoutFile_(file_.parent_path() / "layout.toml"),
      folder_(file_.parent_path()),
      createFolder_(createFolder),
      bound_(bound),
      boot_(std::move(boot)),
      backplane_(std::move(clock)),
      lock_(lockFile_),
      portQueue_(lockFile_) {}

void SharedRack::CheckPlace() {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(file_, error);
  if (std::filesystem::is_directory(status)) {
    throw RackError(file_.string() + ": is a folder; the rack needs a file name");
  }
  // A device or a FIFO: nothing to keep a rack in, and its folder no place for the lock files.
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    throw RackError(file_.string() + ": is not a regular file; the rack needs a file of its own");
  }
  if (createFolder_) MakePrivateFolders(file_.parent_path());
  CheckFolder();
}

// Refuses a rack folder that others could swap the rack in, or plant a layout in.
void SharedRack::CheckFolder() {
  const std::string problem = folder_.Problem();
  if (!problem.empty()) throw RackError(problem);
}

void SharedRack::Transact(const std::function<void(Backplane&)>& call, Power power) {
  // Where the rack lives is checked before the first call and after one that failed; from then
  // on, whenever what a call reads has changed. A call that finds the rack as this process left
  // it checks, reads and writes nothing more than it must.
  const bool placeChecked = inStepWithFile_;
  if (!placeChecked) CheckPlace();
  const RackLock::Held held = lock_.Wait(bound_);

  std::optional<std::string> layoutText = ReadFileIfPresent(layoutFile_);
  // Reset never takes the old file's modules: it is how a broken one is replaced.
  std::optional<std::string> text;
  if (power == Power::Factory) {
    KeepAsideBeforeReset();
  } else {
    text = ReadFileIfPresent(file_);
  }
  const bool unchanged = placeChecked && power == Power::AsDue && text && text == lastText_ &&
                         layoutText == lastLayout_;
  // Until this call has stored what it did, the modules here may differ from the file's.
  inStepWithFile_ = false;

  bool store = false;
  if (!unchanged) {
    if (placeChecked) CheckFolder();
    store = Load(text, layoutText, power);
    // A program that took another port file than the one this process holds has said so in
    // the rack file: while it is unchanged, nobody else can have opened the port.
    KeepThePort();
  }
  if (port_ && heldPortFile_ != recordedPortFile_) {
    recordedPortFile_ = heldPortFile_;
    store = true;
  }
  const std::uint64_t revision = backplane_.Revision();
  call(backplane_);
  store = store || backplane_.Revision() != revision;

  if (store) {
    const StoredRack stored{boot_, layoutDigest_, recordedPortFile_, backplane_.State()};
    std::string next = WriteState(stored);
    try {
      ReplaceContent(file_, tempFile_, next);
    } catch (const RackError& e) {
      // Without a rack file to read, no call goes through.
      if (!text) throw RackError(e.what());
      throw;
    }
    ++counts_.writes;
    lastText_ = std::move(next);
  } else if (!unchanged) {
    lastText_ = std::move(text);
  }
  lastLayout_ = std::move(layoutText);
  ++counts_.calls;
  inStepWithFile_ = true;
}

void SharedRack::TakeLayout(const std::optional<std::string>& layoutText) {
  if (layout_ && layout_->text == layoutText) return;
  LayoutRead read{layoutText, {}, {}, {}};
  if (!layoutText) {
    read.digest = ModulesDigest(kDefaultRack);
  } else {
    try {
      read.layout = ParseLayout(*layoutText, layoutFile_);
      read.digest = ModulesDigest(read.layout.Modules());
    } catch (const RackError& e) {
      read.fault = e.what();
    }
  }
  layout_ = std::move(read);
}

std::filesystem::path SharedRack::KeepAside(std::string_view text) {
  // A name of its own for each content: a second damaged file never takes the first one's place,
  // and the same one is kept once, however many calls find it.
  const std::filesystem::path aside = WithSuffix(file_, ".damaged-" + Digest(text));
  std::error_code error;
  if (!std::filesystem::exists(aside, error)) ReplaceContent(aside, tempFile_, text);
  return aside;
}

StoredRack SharedRack::ReadStateFile(const std::string& text) {
  try {
    return ReadState(text, file_);
  } catch (const NewerStateError& e) {
    throw RackError(std::string(e.what()) + "; `zubsim reset` replaces it, keeping it aside");
  } catch (const RackError& e) {
    std::string kept;
    try {
      kept = "; kept as " + KeepAside(text).string();
    } catch (const RackError& notKept) {
      kept = std::string("; not kept aside: ") + notKept.what();
    }
    throw RackError(std::string(e.what()) + kept + "; `zubsim reset` replaces it");
  }
}

void SharedRack::KeepAsideBeforeReset() {
  keptAside_.reset();
  std::optional<std::string> old;
  try {
    old = ReadFileIfPresent(file_);
  } catch (const RackError&) {
    return;  // no file the rack could read, nor keep: reset is how it goes
  }
  if (!old) return;
  try {
    ReadState(*old, file_);
  } catch (const RackError&) {
    keptAside_ = KeepAside(*old);
  }
}

bool SharedRack::Load(const std::optional<std::string>& text,
                      const std::optional<std::string>& layoutText, Power power) {
  TakeLayout(layoutText);
  auto modules = [&]() -> std::span<const ModuleSpec> {
    if (!layout_->fault.empty()) throw RackError(layout_->fault);
    return layoutText ? layout_->layout.Modules() : kDefaultRack;
  };
  if (!text) {
    layoutDigest_ = layout_->digest;
    backplane_.FactoryReset(modules());
    recordedPortFile_.clear();
    return true;
  }
  StoredRack stored = ReadStateFile(*text);
  recordedPortFile_ = std::move(stored.portFile);
  backplane_.Restore(std::move(stored.rack));
  // A layout that does not read, perhaps one read while it is being written, counts as
  // unchanged until it reads.
  layoutDigest_ = layout_->fault.empty() ? layout_->digest : stored.layoutDigest;
  if (power == Power::Cycle || !IsSameBoot(stored.boot, boot_) ||
      stored.layoutDigest != layoutDigest_) {
    backplane_.PowerUp(modules());
    return true;
  }
  // The same boot told in other words (IsSameBoot allows for that) is stored as this one tells it.
  return stored.boot != boot_;
}

// Under the rack's lock. A port file deleted or replaced since it was locked lets another
// program open the port, perhaps already has: the port is lost, never taken again, and the
// call that finds it so fails saying why.
void SharedRack::KeepThePort() {
  if (!port_ || port_->IsAt(portPath_)) return;
  DropThePort();
  throw RackError(portPath_.string() +
                  ": the port was lost: its file was deleted or replaced while this program had "
                  "the port open, and another program may have opened it since");
}

void SharedRack::DropThePort() {
  if (backplane_.OpenPort() != nullptr) backplane_.uart_Close(backplane_.OpenPort());
  port_.reset();
}

Handle SharedRack::Open(const char* connection) {
  if (port_) return nullptr;
  const Handle port = backplane_.uart_Open(connection);
  if (port == nullptr) return nullptr;
  // The port first, without the rack: waiting openers keep no call of its holder waiting.
  try {
    if (!inStepWithFile_) CheckPlace();
    port_ = portQueue_.Take(portPath_, bound_);
  } catch (const RackError&) {
    backplane_.uart_Close(port);
    throw;
  }
  port_->Sign();
  heldPortFile_ = port_->Identity();
  // Then the rack: one that cannot be used opens no port. Under its lock, the previous holder
  // has made its last call, and makes no other: where this port file is another than the one
  // the rack file names, this call records it, and the holder's next call sees the change.
  try {
    Transact([](Backplane&) {}, Power::AsDue);
  } catch (const RackError&) {
    DropThePort();
    throw;
  }
  return HoldsPort(port) ? port : nullptr;
}

std::int32_t SharedRack::Close(Handle port) {
  if (!HoldsPort(port)) return 0;
  // The port comes free even when the rack has failed meanwhile.
  try {
    Transact([](Backplane&) {}, Power::AsDue);
  } catch (const RackError&) {
    DropThePort();
    throw;
  }
  DropThePort();
  return 1;
}

void SharedRack::PowerCycle() {
  Transact([](Backplane&) {}, Power::Cycle);
}

std::optional<std::filesystem::path> SharedRack::FactoryReset() {
  Transact([](Backplane&) {}, Power::Factory);
  return keptAside_;
}

RackState SharedRack::ModulesNow() {
  return Run([](Backplane& b) {
    b.ApplyDueTrips();
    return b.State();
  });
}

std::optional<std::string> SharedRack::PortHolder() {
  if (!port_ && FileLock::Try(portPath_)) return std::nullopt;
  const std::string signer = LockSigner(portPath_);
  return signer.empty() ? "another program" : signer;
}

}  // namespace zubsim
