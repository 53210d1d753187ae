#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/system/Result.h"

// Paths inside the editor use '/'. Game data and level folders were made on a file system
// that ignores case, so files are found without regard to case, and a file that already
// exists is written under its existing spelling: no second file differing only in case.
// Case is folded for ASCII letters only.
namespace sys {

namespace fs = std::filesystem;

class FolderCache;

// Turns every '\' into '/'; for paths read from files written on Windows.
std::string ToSlashes(std::string_view path);

// `name` inside `folder`, with one '/' between them whether or not the folder ends with one, as
// folder settings are written both ways. An empty folder is the current one and gives `name` as
// it stands; an empty name gives the folder as it stands.
std::string JoinPath(std::string_view folder, std::string_view name);

// `text` in double quotes, for messages that name a file or a value.
std::string Quoted(std::string_view text);

// Takes the next part of `path`, spelled with '/', from `at`: the text up to the next '/' or
// the end, empty where two '/' meet or one ends the path (an empty path is one empty part). The
// part is a view of `path`. False once every part was taken.
inline bool NextPart(std::string_view path, std::size_t& at, std::string_view& part) {
  if (at > path.size()) return false;
  std::size_t end = path.find('/', at);
  if (end == std::string_view::npos) end = path.size();
  part = path.substr(at, end - at);
  at = end + 1;
  return true;
}

// The kind of file that the type bits of a stat mode name (S_IFREG and the rest), as
// std::filesystem names it; file_type::unknown for bits that name no kind.
fs::file_type FileTypeOfMode(unsigned mode);

// Finds an existing file or folder, matching each component of `path` without regard to
// case: an exact match first, else the first case-insensitive match in byte order of the
// names; for every component but the last a folder is preferred over a file. A relative path is
// taken from the current folder and stays relative. "." and ".." are kept as they stand. A trailing
// '/' is kept. Fails with the component that has no match.
Result<fs::path> ResolveExisting(const fs::path& path);
// As ResolveExisting, looking names up through `cache`: folders it listed are not listed again,
// and the ones listed now are kept in it.
Result<fs::path> ResolveExisting(const fs::path& path, FolderCache& cache);

// The entries of one folder, listed once, for finding many names in it without regard to case
// (a level's tile files): Find(name) gives what ResolveExisting(folder / name) would, without
// listing the folder again for each name.
class FolderListing {
 public:
  // Lists `folder`, found as by ResolveExisting; a folder that is missing or cannot be read
  // lists nothing.
  explicit FolderListing(const fs::path& folder);

  // The entry named `name`: the exact name first, else the first case-insensitive match in
  // byte order. Nothing when the folder holds neither.
  std::optional<fs::path> Find(std::string_view name) const;

  // Every entry's name, in byte order, for a caller that matches many names at once.
  const std::vector<std::string>& Names() const { return names_; }

 private:
  fs::path folder_;
  std::vector<std::string> names_;  // in byte order
};

// The path to write `path` to: every existing leading component resolved as by
// ResolveExisting, including the file itself when a file differing only in case exists;
// the rest as given.
fs::path ResolveForWrite(const fs::path& path);
// As ResolveForWrite, looking names up through `cache` (see ResolveExisting).
fs::path ResolveForWrite(const fs::path& path, FolderCache& cache);

// Checks a name a user typed that becomes one file or folder name (a level or layer name):
// not empty, no '/' or '\', not "." or "..", no NUL character. The reason says what is wrong.
Status CheckUserName(std::string_view name);

// Reads a whole file (case-insensitively resolved).
Result<std::vector<std::uint8_t>> ReadFileBytes(const fs::path& path);
// Reads the first `count` bytes of a file (case-insensitively resolved), or all of a shorter
// one; the rest of the file is not read.
Result<std::vector<std::uint8_t>> ReadFileBytes(const fs::path& path, std::size_t count);

// Reads a whole regular file (case-insensitively resolved) of at most `maxBytes` bytes, for files
// that a user names: a folder, a device (/dev/zero), a FIFO or a socket is refused without being
// read or waited on, and so is a file larger than `maxBytes`, before anything is allocated.
Result<std::vector<std::uint8_t>> ReadRegularFileBytes(const fs::path& path, std::size_t maxBytes);
// ReadRegularFileBytes of a path that resolving or a folder listing gave as it stands on the disk:
// opened as spelled, not resolved again.
Result<std::vector<std::uint8_t>> ReadFoundRegularFileBytes(const fs::path& found,
                                                            std::size_t maxBytes);

// Replaces the file at ResolveForWrite(path) with `bytes`: they go to a temporary file in
// the same folder, flushed to the disk, which is renamed over the target; the folder is flushed
// after the rename, so that a power cut leaves the old file or the new one, never an empty one.
// On any failure the old file is left whole, the temporary file is removed, and the reason,
// which names the target, is returned. An existing target keeps its permissions. A target that
// the user may not write is not replaced: one without write permission for the user, or one
// that no one may write (which the system would let a privileged user replace). The folder must
// exist.
Status WriteFileAtomic(const fs::path& path, std::span<const std::uint8_t> bytes);
Status WriteFileAtomic(const fs::path& path, std::string_view bytes);
// As WriteFileAtomic, leaving the folder's flush to the caller: a writer of many files into one
// folder flushes it once, with SyncFolder, after the last rename.
Status WriteFileAtomicFolderUnsynced(const fs::path& path, std::span<const std::uint8_t> bytes);
// As WriteFileAtomic, for a `target` that ResolveForWrite gave: it is not resolved again.
Status WriteResolvedFileAtomic(const fs::path& target, std::string_view bytes);

// One file of a group that WriteFilesAtomic writes.
struct FileContent {
  fs::path path;
  std::string_view bytes;
};

// Writes every file of `files` to a temporary file beside it first; only once all of them are
// written whole does each replace its target (as WriteFileAtomic does). When one cannot be
// written, none of the targets is touched and the temporary files are removed. A replacement
// that fails after that (which only a file system gone wrong does) is reported with the others
// done. The folders must exist.
Status WriteFilesAtomic(std::span<const FileContent> files);

// As above, with the content written by `write` to a binary stream in the classic locale.
// Returning false from `write` abandons the file (the old one stays) with a generic reason;
// a stream that failed does the same.
Status WriteFileAtomic(const fs::path& path, const std::function<bool(std::ostream&)>& write);

// Whether `fileName` is the name of a temporary file that the writers above make beside their
// target: "." + the target's name + "." + the process id + "-" + a number + ".tmp".
bool IsTemporaryFileName(std::string_view fileName);

// Removes from `folder` (found without regard to case) the temporary files that writes cut
// short left there (the editor killed during a save): those of a process that has ended, of
// another program now running under the same process id, and of this process itself, so call it
// only when no write of this process into `folder` is under way. A temporary file of another
// running editor is left alone. Each file removed is logged. A folder that is missing or cannot
// be listed removes nothing. Returns how many files were removed.
int RemoveStaleTemporaries(const fs::path& folder);

// Flushes the entries of `folder` to the disk, so that the renames made in it outlive a power
// cut. A folder that cannot be opened or flushed (some file systems do not flush folders) is no
// failure: the files are in place whatever happens here.
void SyncFolder(const fs::path& folder);

// Creates the folder `path` and any missing parents; existing parts are found without
// regard to case. Returns the folder as it now exists on disk.
Result<fs::path> CreateFolders(const fs::path& path);

// Copies a file (found without regard to case) over `to` through WriteFileAtomic.
Status CopyFile(const fs::path& from, const fs::path& to);

// Whether `path`, found as by ResolveExisting, is an existing file or an existing folder.
bool IsFile(const fs::path& path);
bool IsFolder(const fs::path& path);

// Makes `folder` the current folder while it lives, then returns to the one before (quietly, if
// that one has gone). Declared after the object that owns the folder, it leaves the folder before
// the folder is removed.
class ScopedCurrentPath {
 public:
  explicit ScopedCurrentPath(const fs::path& folder) : previous_(fs::current_path()) {
    fs::current_path(folder);
  }
  ~ScopedCurrentPath() {
    std::error_code ec;
    fs::current_path(previous_, ec);
  }
  ScopedCurrentPath(const ScopedCurrentPath&) = delete;
  ScopedCurrentPath& operator=(const ScopedCurrentPath&) = delete;

 private:
  fs::path previous_;
};

}  // namespace sys
