#include "platform/system/Path.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/system/Ascii.h"
#include "platform/system/Numbers.h"
#include "platform/system/OpenFile.h"

namespace sys {

namespace {

std::string ErrnoText(int error) {
  return std::error_code(error, std::generic_category()).message();
}

// The entry of `folder` whose name equals `name` without regard to case: the first in byte
// order, a folder preferred when `wantFolder` is set.
std::optional<std::string> FindNoCase(const fs::path& folder, const std::string& name,
                                      bool wantFolder) {
  std::error_code ec;
  std::vector<std::pair<std::string, bool>> matches;
  for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end;
       !ec && it != end; it.increment(ec)) {
    std::string entry = it->path().filename().string();
    if (EqualsNoCase(entry, name)) {
      std::error_code dirError;
      matches.emplace_back(std::move(entry), it->is_directory(dirError));
    }
  }
  if (matches.empty()) return std::nullopt;
  std::sort(matches.begin(), matches.end());
  if (wantFolder) {
    for (const auto& [entry, isFolder] : matches) {
      if (isFolder) return entry;
    }
  }
  return matches.front().first;
}

struct Resolution {
  fs::path path;
  std::optional<std::string> missing;  // the first component that has no match
  fs::path missingIn;                  // the folder it was looked for in
};

Resolution Resolve(const fs::path& path) {
  std::vector<fs::path> parts(path.begin(), path.end());
  const bool trailingSlash = !parts.empty() && parts.back().empty();
  if (trailingSlash) parts.pop_back();

  Resolution r;
  // A path that exists as spelled resolves to itself, since an exact match wins at every
  // component: one look-up answers the common case, and only a miss is searched component by
  // component.
  std::error_code exists;
  if (fs::exists(fs::symlink_status(path, exists))) {
    for (const fs::path& part : parts) r.path /= part;
    if (trailingSlash) r.path /= "";
    return r;
  }
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const fs::path& part = parts[i];
    if (r.missing || part.has_root_directory() || part == "." || part == "..") {
      r.path /= part;
      continue;
    }
    const bool last = i + 1 == parts.size();
    fs::path exact = r.path / part;
    std::error_code ec;
    if (last ? fs::exists(fs::symlink_status(exact, ec)) : fs::is_directory(exact, ec)) {
      r.path = std::move(exact);
      continue;
    }
    if (auto found = FindNoCase(r.path, part.string(), !last)) {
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

Result<fs::path> ResolveExisting(const fs::path& path) {
  if (path.empty()) return Fail("empty path");
  Resolution r = Resolve(path);
  if (r.missing) {
    return Fail("no file or folder named " + Quoted(*r.missing) + " in " +
                Quoted(r.missingIn.string()) + " (looking for " + Quoted(path.string()) + ")");
  }
  return r.path;
}

fs::path ResolveForWrite(const fs::path& path) { return Resolve(path).path; }

FolderListing::FolderListing(const fs::path& folder) {
  auto found = ResolveExisting(folder);
  if (!found) return;
  folder_ = std::move(found).value();
  std::error_code ec;
  for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
    names_.push_back(it->path().filename().string());
  }
  std::sort(names_.begin(), names_.end());
}

std::optional<fs::path> FolderListing::Find(std::string_view name) const {
  if (std::binary_search(names_.begin(), names_.end(), name)) return folder_ / name;
  for (const std::string& entry : names_) {
    if (EqualsNoCase(entry, name)) return folder_ / entry;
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

Result<detail::OpenedFile> detail::OpenExistingFile(const fs::path& path) {
  auto resolved = ResolveExisting(path);
  if (!resolved) return resolved.error();
  std::error_code ec;
  if (fs::is_directory(*resolved, ec)) return Fail(Quoted(resolved->string()) + " is a folder");
  std::ifstream in(*resolved, std::ios::binary);
  if (!in) return Fail("cannot open " + Quoted(resolved->string()));
  return OpenedFile{std::move(resolved).value(), std::move(in)};
}

Result<std::vector<std::uint8_t>> ReadFileBytes(const fs::path& path) {
  auto file = detail::OpenExistingFile(path);
  if (!file) return file.error();
  std::ifstream& in = file->in;
  std::vector<std::uint8_t> bytes;
  char chunk[1 << 16];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    bytes.insert(bytes.end(), chunk, chunk + in.gcount());
    if (!in) break;
  }
  if (in.bad()) return Fail("cannot read " + Quoted(file->path.string()));
  return bytes;
}

namespace {

// The most bytes of the target's name that a temporary file's name takes.
constexpr std::size_t kTemporaryNameStem = 200;

// `bytes` written whole into a new hidden file beside `target`, with the permissions of an
// existing target; the temporary file's path, or the reason (and no file left behind).
Result<fs::path> WriteTemporary(const fs::path& target, std::span<const std::uint8_t> bytes) {
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");

  // A hidden name unique to this process and call, created exclusively so that nothing
  // else's file is ever opened or replaced by mistake.
  static std::atomic<unsigned> counter{0};
  fs::path temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    // The target's name is cut so that a name near the longest a file may have still leaves
    // room for the temporary one's additions.
    std::string name = ".";
    name += target.filename().string().substr(0, kTemporaryNameStem);
    name += '.';
    name += std::to_string(getpid()) + "-" + std::to_string(counter++) + ".tmp";
    temp = folder / name;
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    const std::string why = ErrnoText(errno);
    return Fail("cannot create a temporary file in " + Quoted(folder.string()) + ": " + why);
  }

  auto abandon = [&](const std::string& reason) {
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    return Fail("cannot write " + Quoted(target.string()) + ": " + reason);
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
  struct stat old;
  if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    ::fchmod(fd, old.st_mode & 07777);
  }
  const int closed = ::close(fd);
  fd = -1;
  if (closed != 0) return abandon(ErrnoText(errno));
  return temp;
}

}  // namespace

Status WriteFileAtomic(const fs::path& path, std::span<const std::uint8_t> bytes) {
  const fs::path target = ResolveForWrite(path);
  if (!target.has_filename()) return Fail(Quoted(path.string()) + " names no file");
  auto temp = WriteTemporary(target, bytes);
  if (!temp) return temp.error();
  if (::rename(temp->c_str(), target.c_str()) != 0) {
    const std::string why = ErrnoText(errno);
    ::unlink(temp->c_str());
    return Fail("cannot write " + Quoted(target.string()) + ": " + why);
  }
  return {};
}

Status WriteFilesAtomic(std::span<const FileContent> files) {
  std::vector<std::pair<fs::path, fs::path>> written;  // target, temporary
  auto removeTemporaries = [&] {
    for (const auto& [target, temp] : written) ::unlink(temp.c_str());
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
    written.emplace_back(target, *temp);
  }
  std::string failures;
  for (const auto& [target, temp] : written) {
    if (::rename(temp.c_str(), target.c_str()) != 0) {
      const std::string why = ErrnoText(errno);
      ::unlink(temp.c_str());
      if (!failures.empty()) failures += '\n';
      failures += "cannot write " + Quoted(target.string()) + ": " + why;
    }
  }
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
