// Reading the rack's files and replacing them in one step, on Linux: rename(2) exchanges two
// names at once.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "posix_file.h"
#include "rack_file.h"

namespace zubsim {

using posix::Describe;
using posix::Fd;

namespace {

void WriteAll(int fd, std::string_view content, const std::filesystem::path& file) {
  while (!content.empty()) {
    const ssize_t n = ::write(fd, content.data(), content.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw RackError(Describe(file, "cannot write", errno), RackError::Stops::Changes);
    content.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

std::optional<std::string> ReadFileIfPresent(const std::filesystem::path& file) {
  Fd fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ENOENT) return std::nullopt;
    throw RackError(Describe(file, "cannot open", errno));
  }
  const struct stat info = posix::Stat(fd.get(), file);
  if (!S_ISREG(info.st_mode)) throw RackError(file.string() + ": is not a regular file");
  posix::CheckOwn(info, file, "file");
  auto tooLarge = [&] {
    return RackError(file.string() + ": larger than any rack's (at most " +
                     std::to_string(kMaxFileSize / 1024) + " KiB)");
  };
  if (static_cast<std::uintmax_t>(info.st_size) > kMaxFileSize) throw tooLarge();
  // Read in place, in one go when the file is as large as it was; it may have grown since: read
  // no further than the limit. A read that comes short once the size seen is in has met the
  // end: a regular file gives less than asked only there, so no read is spent to hear it.
  std::string content(static_cast<std::size_t>(info.st_size) + 1, '\0');
  std::size_t size = 0;
  for (;;) {
    const std::size_t asked = content.size() - size;
    const ssize_t n = ::read(fd.get(), content.data() + size, asked);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw RackError(Describe(file, "cannot read", errno));
    if (n == 0) break;
    size += static_cast<std::size_t>(n);
    if (static_cast<std::size_t>(n) < asked && size >= static_cast<std::size_t>(info.st_size)) {
      break;
    }
    if (size > kMaxFileSize) throw tooLarge();
    if (size == content.size()) content.resize(std::min<std::size_t>(size * 2, kMaxFileSize + 1));
  }
  content.resize(size);
  return content;
}

void ReplaceContent(const std::filesystem::path& target, const std::filesystem::path& temp,
                    std::string_view content) {
  constexpr auto kChanges = RackError::Stops::Changes;
  {
    auto create = [&] {
      return ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    };
    int made = create();
    // A temp file left by a process that died here is stale: whoever holds the rack's lock
    // owns it.
    if (made < 0 && errno == EEXIST) {
      if (::unlink(temp.c_str()) != 0 && errno != ENOENT) {
        throw RackError(Describe(temp, "cannot remove", errno), kChanges);
      }
      made = create();
    }
    Fd fd(made);
    if (fd.get() < 0) throw RackError(Describe(temp, "cannot create", errno), kChanges);
    posix::KeepPrivate(fd.get(), temp, kChanges);
    WriteAll(fd.get(), content, temp);
    if (::close(fd.release()) != 0)
      throw RackError(Describe(temp, "cannot write", errno), kChanges);
  }
  // Exchanging the names, rather than renaming over the old file, spares the write-back that
  // ext4 starts when a rename replaces a file: a tenth of the cost per call. No fsync: the rack
  // outlives any process killed at any instant (the page cache has the new file at once); after
  // a power loss it may have lost its last few seconds, which a simulator can afford.
  if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
    ::unlink(temp.c_str());  // the old state; a leftover is removed by the next writer
    return;
  }
  // No old file to exchange with (ENOENT), or a file system that cannot exchange.
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    throw RackError(Describe(target, "cannot replace", errno), kChanges);
  }
}

}  // namespace zubsim
