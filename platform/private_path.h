// Where a file may be kept private to its user: the one policy of the simulated rack and of the
// companion's record.
//
// A folder can hold such a file when nobody but its user (and the administrator) can remove,
// rename or replace anything on the way to it. On Linux every folder of its path is looked at,
// from the root down, each opened without following a symbolic link and judged by what its
// descriptor shows:
//   - a symbolic link anywhere on the path is refused: another user could have planted it, and
//     the folder it leads to is to be named instead;
//   - every folder belongs to the user or to root (uid 0); root's view is the same with uid 0;
//   - no folder may be written by its group or by others, bar one shared sticky folder such as
//     /tmp: writable by others, but with the sticky bit, so that nobody but its owner removes or
//     renames what another user keeps in it. It is accepted as the folder the file sits in, or
//     as the one just above the user's own folders; from it down, every folder must be the
//     user's own (not root's, not another sticky one), and the file the user's own too.
// Anchored paths only (IsAnchored): a relative one would depend on the working folder. "." and ".."
// are resolved in the path as written, before it is walked. On Windows the folders of a user's
// profile are private already: only the path is checked.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

namespace platform {

// Whether the path names the same file whatever the working folder: an absolute path, or on
// Windows one from the root of the current drive (\rack.toml, as a Unix path is under Wine).
inline bool IsAnchored(const std::filesystem::path& path) { return path.has_root_directory(); }

// Why the folder cannot hold a file private to its user, naming the folder at fault; empty
// when it can. Controls in the path are shown escaped.
std::string PrivateFolderProblem(const std::filesystem::path& folder);

// The same answer for a folder looked at again and again. Once a walk has passed, only the
// user and root can change the folders above it, so a later look walks the path again only when
// the folder the path names is another, or its owner or mode changed; otherwise it is one look
// at the folder.
class PrivateFolder {
 public:
  explicit PrivateFolder(std::filesystem::path folder) : folder_(std::move(folder)) {}
  std::string Problem();

 private:
  struct Seen {
    std::uint64_t device = 0, inode = 0, owner = 0, mode = 0;
    bool operator==(const Seen&) const = default;
  };
  std::filesystem::path folder_;
  std::optional<Seen> passed_;  // the folder as the last walk that passed found it
};

}  // namespace platform
