#include "platform/system/FolderCache.h"

#include <algorithm>
#include <climits>
#include <system_error>

#include <dirent.h>
#include <sys/stat.h>

#include "platform/system/Ascii.h"
#include "platform/system/FolderEntries.h"
#include "platform/system/Path.h"

namespace sys {

namespace fs = std::filesystem;

bool detail::IsFolderEntry(const std::string& listed, std::string_view name, unsigned char type) {
  if (type == DT_DIR) return true;
  if (type != DT_LNK && type != DT_UNKNOWN) return false;
  struct stat info {};
  std::string full = listed;
  full += '/';
  full += name;
  return ::stat(full.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::optional<std::string> detail::PickNoCase(const std::string& listed,
                                              const std::vector<ListedEntry>& matches,
                                              bool wantFolder) {
  if (matches.empty()) return std::nullopt;
  if (wantFolder) {
    for (const ListedEntry& entry : matches) {
      if (IsFolderEntry(listed, entry.name, entry.type)) return entry.name;
    }
  }
  return matches.front().name;
}

namespace {

// The name the system lists `folder` by.
std::string ListedName(const std::string& folder) { return folder.empty() ? "." : folder; }

// Whether a name in `folder` makes a path the system takes whole; a longer one is refused
// whatever the listing says, so it is left to the system.
bool ShortEnough(const std::string& folder, std::string_view name) {
  return folder.size() + name.size() + 3 < PATH_MAX;
}

}  // namespace

const detail::ListedEntry* FolderCache::Entry(const Listing& listing, std::string_view name) {
  const auto at = std::lower_bound(
      listing.entries.begin(), listing.entries.end(), name,
      [](const detail::ListedEntry& entry, std::string_view n) { return entry.name < n; });
  return at != listing.entries.end() && at->name == name ? &*at : nullptr;
}

const FolderCache::Listing* FolderCache::Find(std::string_view folder) const {
  const auto it = listings_.find(folder);
  return it == listings_.end() ? nullptr : &it->second;
}

const FolderCache::Listing& FolderCache::Listed(const std::string& folder) {
  auto [it, first] = listings_.try_emplace(folder);
  Listing& listing = it->second;
  if (!first) return listing;
  const std::string listed = ListedName(folder);
  FolderEntries entries(listed.c_str());
  listing.opened = entries.ok();
  std::string_view name;
  unsigned char type = DT_UNKNOWN;
  while (entries.Next(name, type)) listing.entries.push_back({std::string(name), type});
  std::sort(
      listing.entries.begin(), listing.entries.end(),
      [](const detail::ListedEntry& a, const detail::ListedEntry& b) { return a.name < b.name; });
  if (listing.opened) {
    struct stat info {};
    listing.searchable =
        listing.entries.empty() ||
        (ShortEnough(folder, listing.entries.front().name) &&
         ::lstat((listed + "/" + listing.entries.front().name).c_str(), &info) == 0);
  }
  return listing;
}

bool FolderCache::Lists(const fs::path& folder) const {
  const Listing* listing = Find(folder.native());
  return listing != nullptr && listing->opened && listing->searchable;
}

std::optional<bool> FolderCache::Holds(const fs::path& folder, std::string_view name) const {
  const Listing* listing = Find(folder.native());
  if (listing == nullptr || !listing->opened || !listing->searchable) return std::nullopt;
  if (!ShortEnough(folder.native(), name)) return std::nullopt;
  const detail::ListedEntry* entry = Entry(*listing, name);
  return entry != nullptr;
}

bool FolderCache::IsFolder(const fs::path& folder) {
  const auto known = folders_.find(folder.native());
  if (known != folders_.end()) return known->second;
  // A folder seen not to be a link is a folder when links are followed too.
  if (IsPlainFolder(folder.native())) return true;
  bool isFolder = false;
  const fs::path name = folder.filename();
  const Listing* listing = Find(folder.parent_path().native());
  if (listing != nullptr && listing->opened && listing->searchable && !name.empty() &&
      name != "." && name != ".." && folder.has_relative_path() &&
      ShortEnough(folder.parent_path().native(), name.native())) {
    const detail::ListedEntry* entry = Entry(*listing, name.native());
    isFolder = entry != nullptr && detail::IsFolderEntry(ListedName(folder.parent_path().native()),
                                                         entry->name, entry->type);
  } else {
    std::error_code ec;
    isFolder = fs::is_directory(folder, ec);
  }
  folders_.emplace(folder.native(), isFolder);
  return isFolder;
}

std::optional<std::string> FolderCache::FindNoCase(const fs::path& folder, std::string_view name,
                                                   bool wantFolder) {
  const Listing& listing = Listed(folder.native());
  std::vector<detail::ListedEntry> matches;
  for (const detail::ListedEntry& entry : listing.entries) {
    if (EqualsNoCase(entry.name, name)) matches.push_back(entry);
  }
  return detail::PickNoCase(ListedName(folder.native()), matches, wantFolder);
}

std::optional<fs::file_type> FolderCache::EntryKind(std::string_view folder,
                                                    std::string_view name) const {
  const Listing* listing = Find(folder);
  if (listing == nullptr || !listing->opened || !listing->searchable) return std::nullopt;
  // A name the system would refuse, or take as another, is left to the system.
  if (name.empty() || name == "." || name == ".." || name.size() > NAME_MAX ||
      name.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos ||
      folder.size() + name.size() + 3 >= PATH_MAX) {
    return std::nullopt;
  }
  const detail::ListedEntry* entry = Entry(*listing, name);
  if (entry == nullptr) return fs::file_type::not_found;
  // A listing that gives no kind (DT_UNKNOWN) leaves it to the system.
  const fs::file_type kind = FileTypeOfMode(DTTOIF(entry->type));
  if (kind == fs::file_type::unknown) return std::nullopt;
  return kind;
}

bool FolderCache::HoldsNoCase(std::string_view folder, std::string_view name) {
  const Listing& listing = Listed(std::string(folder));
  return std::any_of(
      listing.entries.begin(), listing.entries.end(),
      [name](const detail::ListedEntry& entry) { return EqualsNoCase(entry.name, name); });
}

bool FolderCache::IsPlainFolder(std::string_view folder) const {
  return std::find(plainFolders_.begin(), plainFolders_.end(), folder) != plainFolders_.end();
}

void FolderCache::SawPlainFolder(std::string_view folder) {
  if (!IsPlainFolder(folder)) plainFolders_.emplace_back(folder);
}

void FolderCache::Forget() {
  ++changes_;
  listings_.clear();
  folders_.clear();
  plainFolders_.clear();
}

void FolderCache::Learn(const fs::path& folder, std::string_view name) {
  ++changes_;
  auto kept = listings_.extract(folder.native());
  listings_.clear();
  if (kept.empty()) return;
  Listing& listing = kept.mapped();
  if (listing.opened) {
    const auto at = std::lower_bound(
        listing.entries.begin(), listing.entries.end(), name,
        [](const detail::ListedEntry& entry, std::string_view n) { return entry.name < n; });
    if (at != listing.entries.end() && at->name == name) {
      at->type = DT_REG;
    } else {
      listing.entries.insert(at, {std::string(name), DT_REG});
    }
  }
  listings_.insert(std::move(kept));
}

}  // namespace sys
