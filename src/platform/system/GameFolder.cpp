#include "platform/system/GameFolder.h"

#include <algorithm>
#include <set>
#include <system_error>
#include <utility>

#include <sys/stat.h>

#include "platform/system/Path.h"

namespace sys {

namespace {

namespace fs = std::filesystem;

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool UpperLess(const std::string& a, const std::string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(UpperAscii(a[i]));
    const auto y = static_cast<unsigned char>(UpperAscii(b[i]));
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

// A folder's identity on disk, so that one reached twice through links is known.
using FolderId = std::pair<dev_t, ino_t>;

bool IdOf(const fs::path& folder, FolderId& id) {
  struct stat info;
  if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  id = {info.st_dev, info.st_ino};
  return true;
}

void Walk(const fs::path& folder, int depth, std::set<FolderId>& seen,
          const std::function<void(const fs::path&)>& visit) {
  FolderId id;
  if (!IdOf(folder, id) || !seen.insert(id).second) return;
  visit(folder);
  if (depth >= kMaxFolderDepth) return;
  for (const FolderEntry& entry : ListFolderSorted(folder)) {
    if (entry.isFolder) Walk(entry.path, depth + 1, seen, visit);
  }
}

}  // namespace

Result<std::string> CheckRelativeName(std::string_view name) {
  std::string slashed = ToSlashes(name);
  if (slashed.starts_with('/')) return Fail(Quoted(name) + " is an absolute name");
  if (slashed.size() >= 2 && slashed[1] == ':') return Fail(Quoted(name) + " names a drive");
  std::string_view part;
  for (std::size_t at = 0; NextPart(slashed, at, part);) {
    if (part == "..") return Fail(Quoted(name) + " climbs out of its folder");
  }
  return slashed;
}

std::vector<FolderEntry> ListFolderSorted(const fs::path& folder) {
  std::vector<FolderEntry> entries;
  auto found = ResolveExisting(folder);
  if (!found) return entries;
  std::error_code ec;
  for (fs::directory_iterator it(*found, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    FolderEntry entry;
    entry.name = it->path().filename().string();
    entry.path = it->path();
    entry.isFolder = it->is_directory(typeError);
    entries.push_back(std::move(entry));
  }
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return UpperLess(a.name, b.name); });
  return entries;
}

void WalkFolders(const fs::path& root, const std::function<void(const fs::path&)>& visit) {
  auto found = ResolveExisting(root);
  if (!found) return;
  std::set<FolderId> seen;
  Walk(*found, 0, seen, visit);
}

}  // namespace sys
