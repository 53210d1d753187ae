#include "fuzz/support/FuzzSupport.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "platform/system/FolderEntries.h"

namespace fuzz {

namespace fs = std::filesystem;

namespace {

constexpr char kKept[] = ".kept";

// Plain system calls throughout: a target runs these for every input, and the library's
// streams and path objects cost more than the readers under test.

// Calls visit(relative path, kind as the listing gives it: DT_DIR, DT_REG ...) for every entry
// under `folder` (a folder's entries before the folder itself), in the order the folder lists
// them.
template <class Visit>
void Walk(const std::string& folder, Visit&& visit) {
  std::vector<std::pair<std::string, unsigned char>> entries;
  {
    sys::FolderEntries listing(folder.c_str());
    std::string_view name;
    unsigned char type = 0;
    while (listing.Next(name, type)) entries.emplace_back(name, type);
  }
  for (const auto& [name, type] : entries) {
    const std::string path = folder == "." ? name : folder + "/" + name;
    if (type == DT_DIR) Walk(path, visit);
    visit(path, type);
  }
}

// Whether `path` is the kept folder or inside it.
bool IsKept(std::string_view path) {
  constexpr std::string_view kept = kKept;
  return path.starts_with(kept) && (path.size() == kept.size() || path[kept.size()] == '/');
}

// Makes `folder` and the missing folders above it, asking the system only to make each.
void MakeFolders(const std::string& folder) {
  if (folder.empty() || ::mkdir(folder.c_str(), 0777) == 0 || errno != ENOENT) return;
  const std::size_t cut = folder.rfind('/');
  if (cut == std::string::npos || cut == 0) return;
  MakeFolders(folder.substr(0, cut));
  ::mkdir(folder.c_str(), 0777);
}

void RemoveScratch() {
  std::error_code ec;
  fs::current_path(Scratch::Get().Root().parent_path(), ec);
  fs::remove_all(Scratch::Get().Root(), ec);
}

}  // namespace

Scratch& Scratch::Get() {
  static Scratch* scratch = [] {
    auto* made = new Scratch();
    std::atexit(RemoveScratch);
    return made;
  }();
  return *scratch;
}

Scratch::Scratch() {
  const char* base = std::getenv("MORVANTA_FUZZ_SCRATCH");
  const fs::path folder = base && *base ? fs::path(base) : fs::temp_directory_path();
  root_ = fs::absolute(folder / ("morvanta-fuzz-" + std::to_string(getpid())));
  fs::remove_all(root_);
  fs::create_directories(root_);
  fs::current_path(root_);
}

void Scratch::Clear() const {
  Walk(".", [](const std::string& path, unsigned char type) {
    if (IsKept(path)) return;
    if (type == DT_DIR) {
      ::rmdir(path.c_str());
    } else {
      ::unlink(path.c_str());
    }
  });
}

void Scratch::Clear(const Listing& left) const {
  // Each path ends with a NUL, so each is handed to the system where it stands.
  auto each = [](const std::string& paths, auto&& remove) {
    for (std::size_t at = 0; at < paths.size();) {
      const char* path = paths.c_str() + at;
      const std::size_t length = std::strlen(path);
      if (!IsKept(std::string_view(path, length))) remove(path);
      at += length + 1;
    }
  };
  each(left.files, [](const char* path) { ::unlink(path); });
  each(left.folders, [](const char* path) { ::rmdir(path); });
}

void Scratch::Remove(std::string_view relative) const { ::unlink(std::string(relative).c_str()); }

fs::path Scratch::Kept(std::string_view relative) const { return fs::path(kKept) / relative; }

fs::path Scratch::Path(std::string_view relative) const { return fs::path(relative); }

fs::path Scratch::Write(std::string_view relative, std::string_view bytes) const {
  const fs::path file = Path(relative);
  constexpr int kFlags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
  int fd = ::open(file.c_str(), kFlags, 0644);
  if (fd < 0 && file.has_parent_path()) {
    MakeFolders(file.parent_path().native());
    fd = ::open(file.c_str(), kFlags, 0644);
  }
  if (fd < 0) Fail(("cannot write " + file.string()).c_str(), __FILE__, __LINE__);
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote <= 0) Fail(("cannot write " + file.string()).c_str(), __FILE__, __LINE__);
    done += static_cast<std::size_t>(wrote);
  }
  ::close(fd);
  return file;
}

fs::path Scratch::Write(std::string_view relative, std::span<const std::uint8_t> bytes) const {
  return Write(relative,
               std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void Scratch::WriteFiles(std::span<const char* const> names,
                         const std::vector<std::string_view>& pieces) const {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i < pieces.size()) {
      Write(names[i], pieces[i]);
    } else {
      Remove(names[i]);
    }
  }
}

namespace {

// The bytes of the file at `path`, or nothing when it cannot be read. A regular file gives
// less than was asked only at its end, so for one (`regular`) a short read is the last.
std::string ReadBytes(const char* path, bool regular) {
  // Plain reads: a stream's buffer per file costs more than the rest of a snapshot.
  std::string bytes;
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return bytes;
  char chunk[1 << 16];
  ssize_t got;
  while ((got = ::read(fd, chunk, sizeof chunk)) > 0) {
    bytes.append(chunk, std::size_t(got));
    if (regular && std::size_t(got) < sizeof chunk) break;
  }
  ::close(fd);
  return bytes;
}

}  // namespace

std::string ReadFile(const fs::path& path) { return ReadBytes(path.c_str(), false); }

std::vector<FileBytes> Snapshot(const fs::path& folder, Scratch::Listing* listing) {
  std::vector<FileBytes> files;
  const std::string base = folder.string();
  if (listing) {
    listing->files.clear();
    listing->folders.clear();
  }
  Walk(base, [&](const std::string& path, unsigned char type) {
    const bool isFolder = type == DT_DIR;
    if (listing) {
      std::string& paths = isFolder ? listing->folders : listing->files;
      paths += path;
      paths += '\0';
    }
    if (isFolder) return;
    files.push_back({base == "." ? path : path.substr(base.size() + 1),
                     ReadBytes(path.c_str(), type == DT_REG)});
  });
  std::sort(files.begin(), files.end(),
            [](const FileBytes& a, const FileBytes& b) { return a.path < b.path; });
  return files;
}

std::vector<std::string_view> SplitFiles(std::string_view input, std::size_t count) {
  constexpr std::string_view kSeparator = "\n----\n";
  std::vector<std::string_view> files;
  while (files.size() + 1 < count) {
    const std::size_t at = input.find(kSeparator);
    if (at == std::string_view::npos) break;
    files.push_back(input.substr(0, at + 1));
    input.remove_prefix(at + kSeparator.size());
  }
  files.push_back(input);
  return files;
}

std::vector<std::string_view> TextLineViews(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find_first_of("\r\n");
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    const bool crLf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
    text.remove_prefix(end + (crLf ? 2 : 1));
  }
  return lines;
}

std::vector<std::string> TextLines(std::string_view text) {
  std::vector<std::string> lines;
  for (const std::string_view line : TextLineViews(text)) lines.emplace_back(line);
  return lines;
}

void Fail(const char* what, const char* file, int line) {
  std::fprintf(stderr, "\nproperty broken: %s\n  at %s:%d\n", what, file, line);
  std::fflush(stderr);
  std::abort();
}

bool SameFloat(float a, float b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace fuzz
