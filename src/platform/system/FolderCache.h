#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Case-insensitive look-ups of names in folders: the rules resolving follows, and a cache of
// folder listings for a task that looks up many names in the same folders (a load of a script
// and its includes, an update of them).
namespace sys {

namespace detail {

// Whether the entry `name` of the folder listed as `listed` ("." for the current one) is a
// folder, following a link: the listing's kind, and for a link or an entry whose kind the
// listing does not give, the system is asked.
bool IsFolderEntry(const std::string& listed, std::string_view name, unsigned char type);

// One entry of a folder as its listing gives it.
struct ListedEntry {
  std::string name;
  unsigned char type = 0;  // DT_DIR, DT_REG, DT_LNK, DT_UNKNOWN ...
};

// Of `matches`, the entries of the folder listed as `listed` whose names equal a name without
// regard to case, in byte order: the one resolving takes, the first, or when `wantFolder` is
// set the first that is a folder (the first of all when none is).
std::optional<std::string> PickNoCase(const std::string& listed,
                                      const std::vector<ListedEntry>& matches, bool wantFolder);

}  // namespace detail

// The folders one task listed and the folders it found, kept so that each is asked of the system
// once. Resolving through a cache (ResolveExisting, ResolveForWrite) gives what resolving without
// one gives as long as nothing it looked at changed since; a task that creates, removes or
// replaces an entry of a folder calls Forget after, or Learn when all it did was create a file
// where there was nothing. Folders are known by the path resolving builds for them ("" for the
// current folder).
class FolderCache {
 public:
  // Whether `folder` exists and is a folder, following links, as std::filesystem::is_directory
  // answers: taken from the listing of the folder it is in when there is one.
  bool IsFolder(const std::filesystem::path& folder);

  // Whether `name` is an entry of `folder` (a link itself counts), when a listing of `folder`
  // answers that; nothing when none does and the system has to be asked.
  std::optional<bool> Holds(const std::filesystem::path& folder, std::string_view name) const;

  // Whether `folder` was listed whole, so that Holds answers for every name in it.
  bool Lists(const std::filesystem::path& folder) const;

  // The entry of `folder` whose name equals `name` without regard to case, as resolving takes it
  // (detail::PickNoCase); `folder` is listed the first time. Nothing when the folder holds none
  // or cannot be listed.
  std::optional<std::string> FindNoCase(const std::filesystem::path& folder, std::string_view name,
                                        bool wantFolder);

  // What the entry `name` of `folder` is, not following a link (as lstat finds it), when a
  // listing of `folder` tells: file_type::not_found when it holds no such entry; nothing when
  // no listing answers, the listing gives no kind, or the system could refuse the name itself.
  std::optional<std::filesystem::file_type> EntryKind(std::string_view folder,
                                                      std::string_view name) const;

  // Whether `folder` holds an entry whose name equals `name` without regard to case, so that
  // FindNoCase finds one; `folder` is listed the first time.
  bool HoldsNoCase(std::string_view folder, std::string_view name);

  // Whether the task saw `folder` to be a folder that is not a link (SawPlainFolder).
  bool IsPlainFolder(std::string_view folder) const;
  // Notes that `folder`, looked at without following a link, was a folder.
  void SawPlainFolder(std::string_view folder);

  // Forgets everything, after the task changed a folder it may have looked at.
  void Forget();

  // Learns that a regular file `name` was created in `folder`, where there was no entry of
  // that name: the folder's listing, when there is one, holds it from now on. Another listing
  // may be of the same folder under another spelling (through a link, "." or ".."), so every
  // other listing is let go; what IsFolder answered and the folders seen stay true, since no
  // path that named nothing or a file before names a folder now, and no folder changed.
  void Learn(const std::filesystem::path& folder, std::string_view name);

  // How many times the task told the cache of a change (Forget, Learn): a task may keep what
  // it found from the folders while this stays the same.
  unsigned Changes() const { return changes_; }

 private:
  struct Listing {
    bool opened = false;  // the folder could be listed
    // Its entries can be looked at one by one too (asking about an entry needs more rights on
    // the folder than listing it does), so a listing may answer for them.
    bool searchable = false;
    std::vector<detail::ListedEntry> entries;  // in byte order
  };
  const Listing& Listed(const std::string& folder);
  const Listing* Find(std::string_view folder) const;
  // The entry named exactly `name`; nothing without one.
  static const detail::ListedEntry* Entry(const Listing& listing, std::string_view name);

  std::map<std::string, Listing, std::less<>> listings_;
  std::map<std::string, bool, std::less<>> folders_;  // what IsFolder answered
  std::vector<std::string> plainFolders_;             // what SawPlainFolder noted
  unsigned changes_ = 0;
};

}  // namespace sys
