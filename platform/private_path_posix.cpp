/*
 * Decides whether a folder or file is private to the effective user by walking the path from the
 * root, one descriptor at a time. Each folder is opened relative to the one before it and judged
 * by fstat on its own descriptor before the next step is taken. OpenPrivateFolder does the walk
 * and hands the last descriptor to its caller; PrivateFolderProblem keeps only the verdict.
 * PrivateFolder remembers the last folder that passed, to spare repeated walks.
 */
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "private_folder_posix.h"
#include "private_path.h"
#include "visible_text.h"

namespace platform {

namespace {

constexpr mode_t kWritableByOthers = S_IWGRP | S_IWOTH;

std::string Shown(const std::filesystem::path& path) { return VisibleText(path.string()); }

int OpenStep(int at, const char* name) {
  int fd;
  do {
    fd = ::openat(at, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// What a step that could not be opened says; a link in a folder's place gives ELOOP, or ENOTDIR
// where it leads to no folder.
std::string StepFailure(int at, const char* name, const std::filesystem::path& walked) {
  // Saved first, because the fstatat below may overwrite errno.
  const int reason = errno;
  struct stat info {};
  if (reason == ELOOP ||
      (reason == ENOTDIR && ::fstatat(at, name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
       S_ISLNK(info.st_mode))) {
    errno = 0;
    return Shown(walked) +
           ": is a symbolic link; name the folder it leads to (no link is followed on the way "
           "to a private file)";
  }
  errno = reason;
  if (reason == ENOTDIR) return Shown(walked) + ": is not a folder";
  return Shown(walked) + ": cannot open the folder: " + std::strerror(reason);
}

// Judges one folder of the path; shared is the sticky folder above it that others may write to,
// empty while there is none, and becomes this one when it is that folder.
std::string FolderProblem(const struct stat& info, const std::filesystem::path& walked,
                          std::filesystem::path& shared, uid_t user) {
  // Ownership is judged before the mode bits. For /tmp/me, "/" and /tmp pass as root's, /tmp (mode
  // 1777) becomes the shared folder, and /tmp/me must then belong to the user and be closed to
  // group and others.
  if (info.st_uid != user && info.st_uid != 0) {
    return Shown(walked) + ": belongs to another user (" + std::to_string(info.st_uid) +
           "), who could move or replace what lies in it";
  }
  if (info.st_uid != user && !shared.empty()) {
    return Shown(walked) + ": belongs to root, inside " + Shown(shared) +
           ", which others may write to: from there down the folders must be the user's own";
  }
  if ((info.st_mode & kWritableByOthers) == 0) return "";
  if ((info.st_mode & S_ISVTX) == 0) {
    return Shown(walked) +
           ": may be written by other users, who could move or replace what lies in it; make it "
           "private (chmod go-w)";
  }
  if (!shared.empty()) {
    return Shown(walked) + ": may be written by other users, as " + Shown(shared) +
           " above it may: one such sticky folder at most on the way; make it private (chmod go-w)";
  }
  // Set only once every test has passed; from the next folder down, root's ownership and a second
  // sticky folder are refused.
  shared = walked;
  return "";
}

}  // namespace

int OpenPrivateFolder(const std::filesystem::path& folder, std::string& error) {
  errno = 0;
  if (!IsAnchored(folder)) {
    error = Shown(folder) + ": is not an absolute path";
    return -1;
  }
  static const uid_t user = ::geteuid();  // asked once: the rack checks its folder often
  std::filesystem::path walked = "/";
  std::filesystem::path shared;
  int at = OpenStep(AT_FDCWD, "/");
  if (at < 0) {
    error = StepFailure(AT_FDCWD, "/", walked);
    return -1;
  }
  // Normalising settles ".." by text alone, so the walk never steps upwards: "/a/../b" visits "/"
  // and "b". For "/" there are no steps, and the root itself is the folder judged.
  const std::filesystem::path steps = folder.lexically_normal().relative_path();
  auto step = steps.begin();
  for (;;) {
    struct stat info {};
    if (::fstat(at, &info) != 0) {
      error = Shown(walked) + ": cannot look at the folder: " + std::strerror(errno);
      break;
    }
    error = FolderProblem(info, walked, shared, user);
    if (!error.empty()) {
      errno = 0;
      break;
    }
    while (step != steps.end() && step->empty()) ++step;  // a trailing separator
    // Reached only after the current folder has passed, so the last one is judged as well. The
    // caller owns the returned descriptor and must close it.
    if (step == steps.end()) return at;
    const std::string name = step->string();
    // Extended before the open, so that a failure names the folder that could not be entered.
    walked /= *step++;
    const int next = OpenStep(at, name.c_str());
    if (next < 0) {
      error = StepFailure(at, name.c_str(), walked);
      break;
    }
    ::close(at);
    at = next;
  }
  // close may change errno, which the caller reads to tell a system failure from a refusal.
  const int reason = errno;
  ::close(at);
  errno = reason;
  return -1;
}

std::string PrivateFileProblem(const struct stat& info) {
  static const uid_t user = ::geteuid();  // asked once: every call of the rack checks a file or two
  // Stricter than for folders: root's file is refused too, unless the user is root.
  if (info.st_uid != user) {
    return "belongs to another user (" + std::to_string(info.st_uid) + ")";
  }
  if ((info.st_mode & kWritableByOthers) != 0) {
    return "may be written by other users; make it private (chmod go-w)";
  }
  return "";
}

std::string PrivateFolderProblem(const std::filesystem::path& folder) {
  std::string error;
  const int fd = OpenPrivateFolder(folder, error);
  if (fd >= 0) ::close(fd);
  return error;
}

std::string PrivateFolder::Problem() {
  const auto seen = [](const struct stat& info) {
    return Seen{info.st_dev, info.st_ino, info.st_uid, info.st_mode};
  };
  struct stat info {};
  // A chmod or a replaced folder changes one of the four compared values and leads to a full walk.
  if (passed_ && ::stat(folder_.c_str(), &info) == 0 && seen(info) == *passed_) return "";
  // Forgotten before the walk, so that after a failure the next call walks again.
  passed_.reset();
  std::string error;
  const int fd = OpenPrivateFolder(folder_, error);
  if (fd < 0) return error;
  // Taken from the descriptor the walk returned, so what is remembered is the very folder that was
  // judged. If fstat fails, nothing is remembered and the next call walks again.
  if (::fstat(fd, &info) == 0) passed_ = seen(info);
  ::close(fd);
  return "";
}

}  // namespace platform
