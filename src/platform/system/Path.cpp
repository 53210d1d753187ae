#include "platform/system/Path.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/system/Ascii.h"
#include "platform/system/FolderCache.h"
#include "platform/system/FolderEntries.h"
#include "platform/system/Log.h"
#include "platform/system/Numbers.h"
#include "platform/system/OpenFile.h"

namespace sys {

namespace {

std::string ErrnoText(int error) {
  return std::error_code(error, std::generic_category()).message();
}

// The system reads a path only up to its first NUL byte: a path holding one would name another
// file than the one asked for, so it names none.
bool HoldsNul(const fs::path& path) { return path.native().find('\0') != std::string::npos; }

// How every file is opened for reading: without waiting (a FIFO without a writer, or a device,
// under a file's name cannot block the editor) and without making a terminal the controlling one.
constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

// The entry of `folder` whose name equals `name` without regard to case, as detail::PickNoCase
// takes it.
std::optional<std::string> FindNoCase(const fs::path& folder, const std::string& name,
                                      bool wantFolder) {
  // A plain listing: the library's iterator, and the C library's own listing, ask more of the
  // system per folder (and allocate more) than the listing itself. Only the matches are kept.
  const std::string listed = folder.empty() ? std::string(".") : folder.string();
  FolderEntries entries(listed.c_str());
  if (!entries.ok()) return std::nullopt;
  std::vector<detail::ListedEntry> matches;
  std::string_view entryName;
  unsigned char type = DT_UNKNOWN;
  while (entries.Next(entryName, type)) {
    if (EqualsNoCase(entryName, name)) matches.push_back({std::string(entryName), type});
  }
  std::sort(
      matches.begin(), matches.end(),
      [](const detail::ListedEntry& a, const detail::ListedEntry& b) { return a.name < b.name; });
  return detail::PickNoCase(listed, matches, wantFolder);
}

struct Resolution {
  fs::path path;
  std::optional<std::string> missing;  // the first component that has no match
  fs::path missingIn;                  // the folder it was looked for in
};

// Resolves `path` in a folder that `cache` lists whole, from the listing alone; nothing when
// the folder `path` names its last component in is not listed.
std::optional<Resolution> ResolveInListed(const fs::path& path, FolderCache& cache) {
  const fs::path name = path.filename();
  if (name.empty() || name.native() == "." || name.native() == ".." || !path.has_relative_path() ||
      HoldsNul(path)) {
    return std::nullopt;
  }
  // A listed folder was reached component by component, each an exact match or the name of an
  // existing entry, and opened: resolving its own path gives it back as it stands.
  const fs::path folder = path.parent_path();
  if (!cache.Lists(folder)) return std::nullopt;
  const std::optional<bool> held = cache.Holds(folder, name.native());
  if (!held) return std::nullopt;
  Resolution r;
  if (*held) {
    r.path = folder / name;
  } else if (auto found = cache.FindNoCase(folder, name.native(), false)) {
    r.path = folder / *found;
  } else {
    r.missing = name.string();
    r.missingIn = folder.empty() ? fs::path(".") : folder;
    r.path = folder / name;
  }
  return r;
}

Resolution Resolve(const fs::path& path, FolderCache* cache) {
  // A path with a trailing '/' has no file name, which the listing does not answer for.
  if (cache != nullptr) {
    if (auto listed = ResolveInListed(path, *cache)) return std::move(*listed);
  }
  // The components are looked at where the path holds them, not copied.
  std::vector<const fs::path*> parts;
  for (const fs::path& part : path) parts.push_back(&part);
  const bool trailingSlash = !parts.empty() && parts.back()->empty();
  if (trailingSlash) parts.pop_back();

  Resolution r;
  const bool holdsNul = HoldsNul(path);
  // A path that exists as spelled resolves to itself, since an exact match wins at every
  // component: one look-up answers the common case, and only a miss is searched component by
  // component.
  std::error_code exists;
  if (!holdsNul && fs::exists(fs::symlink_status(path, exists))) {
    for (const fs::path* part : parts) r.path /= *part;
    if (trailingSlash) r.path /= "";
    return r;
  }
  // While every component so far matched as spelled, the last one's exact look-up is the one
  // just made for the whole path, and is not made again.
  bool asSpelled = true;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const fs::path& part = *parts[i];
    if (!r.missing && HoldsNul(part)) {
      r.missing = part.string();
      r.missingIn = r.path.empty() ? fs::path(".") : r.path;
    }
    if (r.missing || part.has_root_directory() || part.native() == "." || part.native() == "..") {
      r.path /= part;
      continue;
    }
    const bool last = i + 1 == parts.size();
    fs::path exact = r.path / part;
    bool exactFound = false;
    if (!last) {
      std::error_code ec;
      exactFound = cache != nullptr ? cache->IsFolder(exact) : fs::is_directory(exact, ec);
    } else if (!asSpelled) {
      std::optional<bool> held;
      if (cache != nullptr) held = cache->Holds(r.path, part.native());
      std::error_code ec;
      exactFound = held ? *held : fs::exists(fs::symlink_status(exact, ec));
    }
    if (exactFound) {
      r.path = std::move(exact);
      continue;
    }
    asSpelled = false;
    auto found = cache != nullptr ? cache->FindNoCase(r.path, part.native(), !last)
                                  : FindNoCase(r.path, part.string(), !last);
    if (found) {
      r.path /= *found;
    } else {
      r.missing = part.string();
      r.missingIn = r.path.empty() ? fs::path(".") : r.path;
      r.path /= part;
    }
  }
  if (trailingSlash) r.path /= "";
  return r;
}

}  // namespace

std::string Quoted(std::string_view text) {
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted += '"';
  quoted += text;
  quoted += '"';
  return quoted;
}

std::string ToSlashes(std::string_view path) {
  std::string result(path);
  std::replace(result.begin(), result.end(), '\\', '/');
  return result;
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string joined(folder);
  if (!folder.empty() && !name.empty() && !folder.ends_with('/')) joined += '/';
  joined += name;
  return joined;
}

namespace {

Result<fs::path> Resolved(const fs::path& path, FolderCache* cache) {
  if (path.empty()) return Fail("empty path");
  Resolution r = Resolve(path, cache);
  if (r.missing) {
    // Spelled into one string: no text of its own for each part.
    const std::string_view parts[] = {
        "no file or folder named \"", *r.missing,    "\" in \"", r.missingIn.native(),
        "\" (looking for \"",         path.native(), "\")"};
    std::size_t size = 0;
    for (std::string_view part : parts) size += part.size();
    std::string message;
    message.reserve(size);
    for (std::string_view part : parts) message += part;
    return Fail(std::move(message));
  }
  return r.path;
}

}  // namespace

Result<fs::path> ResolveExisting(const fs::path& path) { return Resolved(path, nullptr); }

Result<fs::path> ResolveExisting(const fs::path& path, FolderCache& cache) {
  return Resolved(path, &cache);
}

fs::path ResolveForWrite(const fs::path& path) { return Resolve(path, nullptr).path; }

fs::path ResolveForWrite(const fs::path& path, FolderCache& cache) {
  return Resolve(path, &cache).path;
}

namespace {

// folder / entry, for an entry's name (no '/'): spelled once and taken apart once.
fs::path Joined(const fs::path& folder, std::string_view entry) {
  std::string joined = folder.native();
  if (!joined.empty() && joined.back() != '/') joined += '/';
  joined += entry;
  return fs::path(std::move(joined));
}

}  // namespace

FolderListing::FolderListing(const fs::path& folder) {
  auto found = ResolveExisting(folder);
  if (!found) return;
  folder_ = std::move(found).value();
  // The plain listing, as FindNoCase lists: the library's iterator makes a path per entry.
  FolderEntries entries(folder_.c_str());
  std::string_view name;
  unsigned char type = DT_UNKNOWN;
  while (entries.Next(name, type)) names_.emplace_back(name);
  std::sort(names_.begin(), names_.end());
}

std::optional<fs::path> FolderListing::Find(std::string_view name) const {
  if (std::binary_search(names_.begin(), names_.end(), name)) return Joined(folder_, name);
  for (const std::string& entry : names_) {
    if (EqualsNoCase(entry, name)) return Joined(folder_, entry);
  }
  return std::nullopt;
}

Status CheckUserName(std::string_view name) {
  if (name.empty()) return Fail("The name is empty.");
  if (name.find_first_of("/\\") != std::string_view::npos) {
    return Fail("The name must not contain / or \\.");
  }
  if (name == "." || name == "..") return Fail("The name must not be \".\" or \"..\".");
  if (name.find('\0') != std::string_view::npos) {
    return Fail("The name must not contain a NUL character.");
  }
  return {};
}

detail::OpenedFile& detail::OpenedFile::operator=(OpenedFile&& other) noexcept {
  if (this != &other) {
    Close();
    path_ = std::move(other.path_);
    fd_ = std::exchange(other.fd_, -1);
    size_ = other.size_;
  }
  return *this;
}

detail::OpenedFile::~OpenedFile() { Close(); }

void detail::OpenedFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

namespace {

// What was opened, asked of the open file itself so that it cannot be swapped between the check
// and the read: a folder or anything but a regular file is refused.
Status CheckOpened(detail::OpenedFile& file) {
  struct stat info {};
  if (::fstat(file.fd(), &info) != 0) return Fail("cannot read " + Quoted(file.path().string()));
  if (S_ISDIR(info.st_mode)) return Fail(Quoted(file.path().string()) + " is a folder");
  if (!S_ISREG(info.st_mode)) {
    return Fail(Quoted(file.path().string()) + " is not a regular file");
  }
  file.SetSize(info.st_size);
  return {};
}

}  // namespace

std::optional<Result<detail::OpenedFile>> detail::OpenAsSpelled(const fs::path& path) {
  if (path.empty() || HoldsNul(path)) {
    errno = ENOENT;
    return std::nullopt;
  }
  const int fd = ::open(path.c_str(), kReadFlags);
  if (fd < 0) return std::nullopt;
  // Named as ResolveExisting names it: one '/' between components.
  const bool respell = path.native().find("//") != std::string::npos;
  OpenedFile file(respell ? ResolveForWrite(path) : path, fd);
  if (auto checked = CheckOpened(file); !checked) return checked.error();
  return file;
}

namespace {

// Opens the file resolving found.
Result<detail::OpenedFile> OpenResolved(Result<fs::path> resolved) {
  if (!resolved) return resolved.error();
  // Opened first and asked what it is after: one look-up for the usual file, and a folder is
  // still refused (it opens for reading, but is no file to read).
  const int fd = ::open(resolved->c_str(), kReadFlags);
  detail::OpenedFile file(std::move(resolved).value(), fd);
  if (file.fd() < 0) {
    struct stat info {};
    if (::stat(file.path().c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
      return Fail(Quoted(file.path().string()) + " is a folder");
    }
    return Fail("cannot open " + Quoted(file.path().string()));
  }
  if (auto checked = CheckOpened(file); !checked) return checked.error();
  return file;
}

}  // namespace

Result<detail::OpenedFile> detail::OpenExistingFile(const fs::path& path) {
  // A file that opens as spelled is the one ResolveExisting finds, since an exact match wins
  // at every component; only a path that does not open is resolved component by component.
  if (auto opened = OpenAsSpelled(path)) return std::move(*opened);
  return OpenResolved(ResolveExisting(path));
}

Result<detail::OpenedFile> detail::OpenExistingFile(const fs::path& path, FolderCache& cache) {
  if (!cache.Lists(path.parent_path())) {
    if (auto opened = OpenAsSpelled(path)) return std::move(*opened);
  }
  return OpenResolved(ResolveExisting(path, cache));
}

std::size_t detail::OpenedFile::ReadStep() const {
  constexpr std::size_t kMost = 1 << 16;
  if (size_ < 0 || static_cast<unsigned long long>(size_) >= kMost) return kMost;
  return std::max<std::size_t>(static_cast<std::size_t>(size_) + 1, 512);
}

long detail::ReadFully(int fd, char* data, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t got = ::read(fd, data + done, count - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<long>(done);
}

long detail::ReadStep(int fd, char* data, std::size_t count, long long& left, bool& atEnd) {
  ssize_t got;
  do {
    got = ::read(fd, data, count);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return -1;
  const bool sized = left > 0;
  left -= got;
  atEnd = got == 0 || (static_cast<std::size_t>(got) < count && sized && left <= 0);
  return static_cast<long>(got);
}

namespace {

template <class Bytes>
bool ReadRestInto(const detail::OpenedFile& file, Bytes& bytes) {
  std::size_t step = file.ReadStep();
  long long left = file.size();
  for (bool atEnd = false; !atEnd;) {
    const std::size_t had = bytes.size();
    bytes.resize(had + step);
    const long got =
        detail::ReadStep(file.fd(), reinterpret_cast<char*>(bytes.data()) + had, step, left, atEnd);
    if (got < 0) {
      bytes.resize(had);
      return false;
    }
    bytes.resize(had + static_cast<std::size_t>(got));
    if (static_cast<std::size_t>(got) == step) step = std::max<std::size_t>(step, 1 << 16);
  }
  return true;
}

}  // namespace

fs::file_type FileTypeOfMode(unsigned mode) {
  if (S_ISREG(mode)) return fs::file_type::regular;
  if (S_ISDIR(mode)) return fs::file_type::directory;
  if (S_ISCHR(mode)) return fs::file_type::character;
  if (S_ISBLK(mode)) return fs::file_type::block;
  if (S_ISFIFO(mode)) return fs::file_type::fifo;
  if (S_ISLNK(mode)) return fs::file_type::symlink;
  if (S_ISSOCK(mode)) return fs::file_type::socket;
  return fs::file_type::unknown;
}

bool detail::ReadRest(const OpenedFile& file, std::string& bytes) {
  return ReadRestInto(file, bytes);
}

bool detail::ReadRest(const OpenedFile& file, std::vector<std::uint8_t>& bytes) {
  return ReadRestInto(file, bytes);
}

Result<std::vector<std::uint8_t>> ReadFileBytes(const fs::path& path) {
  auto file = detail::OpenExistingFile(path);
  if (!file) return file.error();
  std::vector<std::uint8_t> bytes;
  if (!detail::ReadRest(*file, bytes)) return Fail("cannot read " + Quoted(file->path().string()));
  return bytes;
}

Result<std::vector<std::uint8_t>> ReadFileBytes(const fs::path& path, std::size_t count) {
  auto file = detail::OpenExistingFile(path);
  if (!file) return file.error();
  std::vector<std::uint8_t> bytes(count);
  const long got = detail::ReadFully(file->fd(), reinterpret_cast<char*>(bytes.data()), count);
  if (got < 0) return Fail("cannot read " + Quoted(file->path().string()));
  bytes.resize(static_cast<std::size_t>(got));
  return bytes;
}

Result<std::vector<std::uint8_t>> ReadRegularFileBytes(const fs::path& path, std::size_t maxBytes) {
  auto resolved = ResolveExisting(path);
  if (!resolved) return resolved.error();
  return ReadFoundRegularFileBytes(*resolved, maxBytes);
}

Result<std::vector<std::uint8_t>> ReadFoundRegularFileBytes(const fs::path& found,
                                                            std::size_t maxBytes) {
  // The name is spelled out only for a refusal: a file read whole needs none.
  auto shown = [&found] { return Quoted(found.string()); };
  if (HoldsNul(found)) return Fail("cannot open " + shown());
  // Opened without waiting, so a FIFO without a writer cannot block; what it is is asked of the
  // open file itself, so it cannot be swapped between the check and the read.
  const int fd = ::open(found.c_str(), kReadFlags);
  const detail::OpenedFile file(fs::path(), fd);  // closes it; the path is `found`
  if (file.fd() < 0) return Fail("cannot open " + shown());
  struct stat info {};
  if (::fstat(file.fd(), &info) != 0) return Fail("cannot read " + shown());
  if (S_ISDIR(info.st_mode)) return Fail(shown() + " is a folder");
  if (!S_ISREG(info.st_mode)) return Fail(shown() + " is not a regular file");
  if (info.st_size < 0 || static_cast<std::uint64_t>(info.st_size) > maxBytes) {
    return Fail(shown() + " is larger than " + std::to_string(maxBytes) + " bytes");
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
  // A file that shrank while being read gives what is there.
  const long got =
      detail::ReadFully(file.fd(), reinterpret_cast<char*>(bytes.data()), bytes.size());
  if (got < 0) return Fail("cannot read " + shown());
  bytes.resize(static_cast<std::size_t>(got));
  return bytes;
}

namespace {

// The most bytes of the target's name that a temporary file's name takes.
constexpr std::size_t kTemporaryNameStem = 200;

// `number` appended to `text` in decimal, as std::to_string spells it.
template <class Number>
void AppendNumber(std::string& text, Number number) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  text.append(digits, end);
}

// Whether the regular file `path`, described by `info`, is one the user may not write. The
// system lets a privileged user write any file, so a file that no one may write counts as
// protected for every user: what its owner protected is not replaced behind their back.
bool WriteProtected(const fs::path& path, const struct stat& info) {
  if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES;
}

// A temporary file written whole beside its target, and the folder they share.
struct Temporary {
  std::string path;
  std::string folder;
};

// `bytes` written whole into a new hidden file beside `target` and flushed to the disk, with the
// permissions of an existing target; the temporary file, or the reason, which names the target
// (and no file left behind).
Result<Temporary> WriteTemporary(const fs::path& target, std::span<const std::uint8_t> bytes) {
  auto cannotWrite = [&target](const std::string& reason) {
    return Fail("cannot write " + Quoted(target.string()) + ": " + reason);
  };
  if (HoldsNul(target)) return cannotWrite("the name holds a NUL character");
  // The folder and the name are cut from the target's own text rather than taken apart into
  // paths: the folder as parent_path gives it (without the '/' run before the name, "/" for a
  // name at the root, "." for a bare name), the name as filename gives it.
  const std::string& spelled = target.native();
  const std::size_t slash = spelled.rfind('/');
  std::string_view folder = ".";
  std::string_view fileName = spelled;
  if (slash != std::string::npos) {
    fileName = std::string_view(spelled).substr(slash + 1);
    std::size_t end = slash;
    while (end > 0 && spelled[end - 1] == '/') --end;
    folder = end == 0 ? std::string_view("/") : std::string_view(spelled).substr(0, end);
  }

  struct stat old {};
  const bool replacing = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  if (replacing && WriteProtected(target, old)) return cannotWrite("the file is write-protected");

  // A hidden name unique to this process and call, created exclusively so that nothing
  // else's file is ever opened or replaced by mistake.
  static std::atomic<unsigned> counter{0};
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    // The target's name is cut so that a name near the longest a file may have still leaves
    // room for the temporary one's additions.
    const std::string_view stem = fileName.substr(0, kTemporaryNameStem);
    temp.clear();
    temp.reserve(folder.size() + stem.size() + 40);
    temp += folder;
    if (folder.back() != '/') temp += '/';
    temp += '.';
    temp += stem;
    temp += '.';
    AppendNumber(temp, getpid());
    temp += '-';
    AppendNumber(temp, counter++);
    temp += ".tmp";
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    const std::string why = ErrnoText(errno);
    return cannotWrite("cannot create a temporary file in " + Quoted(folder) + ": " + why);
  }

  auto abandon = [&](const std::string& reason) {
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    return cannotWrite(reason);
  };

  const std::uint8_t* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t written = ::write(fd, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return abandon(ErrnoText(errno));
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  if (replacing) ::fchmod(fd, old.st_mode & 07777);
  // On the disk before it takes the target's name: a rename that outlives a power cut must not
  // bring an empty file with it. A disk that fills only now says so here, with the old file whole.
  int synced;
  while ((synced = ::fdatasync(fd)) != 0 && errno == EINTR) {
  }
  if (synced != 0) return abandon(ErrnoText(errno));
  const int closed = ::close(fd);
  fd = -1;
  if (closed != 0) return abandon(ErrnoText(errno));
  return Temporary{std::move(temp), std::string(folder)};
}

// The process id in a temporary file's name, or nothing when `fileName` is none.
std::optional<long> TemporaryOwner(std::string_view fileName) {
  // "." stem "." pid "-" number ".tmp", read from the end: the stem may hold dots itself.
  constexpr std::string_view kSuffix = ".tmp";
  if (fileName.size() < 2 || fileName.front() != '.' || !fileName.ends_with(kSuffix)) {
    return std::nullopt;
  }
  std::string_view rest = fileName.substr(1, fileName.size() - 1 - kSuffix.size());
  auto takeNumber = [&rest](char before) -> std::optional<long> {
    std::size_t digits = 0;
    while (digits < rest.size() && rest[rest.size() - 1 - digits] >= '0' &&
           rest[rest.size() - 1 - digits] <= '9') {
      ++digits;
    }
    if (digits == 0 || digits > 10 || digits == rest.size() ||
        rest[rest.size() - 1 - digits] != before) {
      return std::nullopt;
    }
    long value = 0;
    std::from_chars(rest.data() + rest.size() - digits, rest.data() + rest.size(), value);
    rest.remove_suffix(digits + 1);
    return value;
  };
  if (!takeNumber('-')) return std::nullopt;
  std::optional<long> pid = takeNumber('.');
  if (!pid || rest.empty()) return std::nullopt;
  return pid;
}

// Whether the temporary files of process `pid` may still be written: that process runs the
// same program as this one (and is not this one). A process of another user, which cannot be
// asked what it runs, is taken to be writing.
bool MayBeWriting(long pid) {
  if (pid <= 0 || pid == static_cast<long>(getpid())) return false;
  if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return false;
  auto program = [](const std::string& link) -> std::optional<std::string> {
    char target[4096];
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
    if (length < 0) return std::nullopt;
    return std::string(target, static_cast<std::size_t>(length));
  };
  const std::optional<std::string> theirs = program("/proc/" + std::to_string(pid) + "/exe");
  const std::optional<std::string> ours = program("/proc/self/exe");
  if (!theirs || !ours) return true;
  return *theirs == *ours;
}

// Renames the temporary file written for `target` over it; the folder is flushed when asked.
Status Replace(const fs::path& target, std::span<const std::uint8_t> bytes, bool syncFolder) {
  auto temp = WriteTemporary(target, bytes);
  if (!temp) return temp.error();
  if (::rename(temp->path.c_str(), target.c_str()) != 0) {
    const std::string why = ErrnoText(errno);
    ::unlink(temp->path.c_str());
    return Fail("cannot write " + Quoted(target.string()) + ": " + why);
  }
  if (syncFolder) SyncFolder(temp->folder);
  return {};
}

}  // namespace

void SyncFolder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  while (::fsync(fd) != 0 && errno == EINTR) {
  }
  ::close(fd);
}

bool IsTemporaryFileName(std::string_view fileName) { return TemporaryOwner(fileName).has_value(); }

int RemoveStaleTemporaries(const fs::path& folder) {
  auto found = ResolveExisting(folder);
  if (!found) return 0;
  const std::string listed = found->empty() ? std::string(".") : found->string();
  std::vector<std::string> stale;
  {
    FolderEntries entries(listed.c_str());
    if (!entries.ok()) return 0;
    std::string_view name;
    unsigned char type = DT_UNKNOWN;
    while (entries.Next(name, type)) {
      if (type != DT_REG && type != DT_UNKNOWN) continue;
      const std::optional<long> owner = TemporaryOwner(name);
      if (owner && !MayBeWriting(*owner)) stale.emplace_back(name);
    }
  }
  int removed = 0;
  for (const std::string& name : stale) {
    const fs::path path = *found / name;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    if (::unlink(path.c_str()) != 0) {
      GetLog().Line("Error : stale temporary file not removed : ", path.string(), " : ",
                    ErrnoText(errno));
      continue;
    }
    GetLog().Line("Stale temporary file removed : ", path.string());
    ++removed;
  }
  return removed;
}

Status WriteFileAtomic(const fs::path& path, std::span<const std::uint8_t> bytes) {
  const fs::path target = ResolveForWrite(path);
  if (!target.has_filename()) return Fail(Quoted(path.string()) + " names no file");
  return WriteResolvedFileAtomic(
      target, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

Status WriteResolvedFileAtomic(const fs::path& target, std::string_view text) {
  if (!target.has_filename()) return Fail(Quoted(target.string()) + " names no file");
  return Replace(target, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                 true);
}

Status WriteFileAtomicFolderUnsynced(const fs::path& path, std::span<const std::uint8_t> bytes) {
  const fs::path target = ResolveForWrite(path);
  if (!target.has_filename()) return Fail(Quoted(path.string()) + " names no file");
  return Replace(target, bytes, false);
}

Status WriteFilesAtomic(std::span<const FileContent> files) {
  std::vector<std::pair<fs::path, Temporary>> written;  // target, temporary
  auto removeTemporaries = [&] {
    for (const auto& [target, temp] : written) ::unlink(temp.path.c_str());
  };
  for (const FileContent& file : files) {
    const fs::path target = ResolveForWrite(file.path);
    if (!target.has_filename()) {
      removeTemporaries();
      return Fail(Quoted(file.path.string()) + " names no file");
    }
    auto temp = WriteTemporary(
        target,
        std::span(reinterpret_cast<const std::uint8_t*>(file.bytes.data()), file.bytes.size()));
    if (!temp) {
      removeTemporaries();
      return temp.error();
    }
    written.emplace_back(target, std::move(temp).value());
  }
  std::string failures;
  std::vector<std::string> folders;
  for (const auto& [target, temp] : written) {
    if (::rename(temp.path.c_str(), target.c_str()) != 0) {
      const std::string why = ErrnoText(errno);
      ::unlink(temp.path.c_str());
      if (!failures.empty()) failures += '\n';
      failures += "cannot write " + Quoted(target.string()) + ": " + why;
    } else if (std::find(folders.begin(), folders.end(), temp.folder) == folders.end()) {
      folders.push_back(temp.folder);
    }
  }
  for (const std::string& folder : folders) SyncFolder(folder);
  if (!failures.empty()) return Fail(failures);
  return {};
}

Status WriteFileAtomic(const fs::path& path, std::string_view bytes) {
  return WriteFileAtomic(
      path, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

Status WriteFileAtomic(const fs::path& path, const std::function<bool(std::ostream&)>& write) {
  std::ostringstream out(std::ios::binary);
  UseClassicLocale(out);
  if (!write(out) || !out) {
    return Fail("cannot write " + Quoted(path.string()) + ": the content could not be produced");
  }
  return WriteFileAtomic(path, out.view());
}

Result<fs::path> CreateFolders(const fs::path& path) {
  if (path.empty()) return Fail("empty path");
  if (HoldsNul(path)) {
    return Fail("cannot create the folder " + Quoted(path.string()) +
                ": the name holds a NUL character");
  }
  fs::path target = ResolveForWrite(path);
  std::error_code ec;
  fs::create_directories(target, ec);
  std::error_code checkError;
  if (!fs::is_directory(target, checkError)) {
    return Fail("cannot create the folder " + Quoted(target.string()) +
                (ec ? ": " + ec.message() : std::string()));
  }
  return target;
}

Status CopyFile(const fs::path& from, const fs::path& to) {
  auto bytes = ReadFileBytes(from);
  if (!bytes) return bytes.error();
  return WriteFileAtomic(to, std::span<const std::uint8_t>(*bytes));
}

bool IsFile(const fs::path& path) {
  auto found = ResolveExisting(path);
  std::error_code ec;
  return found && fs::is_regular_file(*found, ec);
}

bool IsFolder(const fs::path& path) {
  auto found = ResolveExisting(path);
  std::error_code ec;
  return found && fs::is_directory(*found, ec);
}

}  // namespace sys
