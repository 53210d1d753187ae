#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/Result.h"

// The game's data as the editor finds it on Linux. Its scripts name files relative to one of the
// game's folders, with '\' or '/' between the parts; the folders came from a file system that
// ignores case and lists a folder sorted by upper-cased name, and the game reads them in that
// order. Reading them the same way here makes the same definition win when two files define one
// name.
namespace sys {

// A name from a game script for a file below one of the game's folders (a mesh, a texture),
// with '\' turned into '/'. Refused, with the reason, when it could reach outside the folder:
// an absolute name, one with a drive letter ("c:..."), or one with a ".." part.
Result<std::string> CheckRelativeName(std::string_view name);

// One entry of a folder.
struct FolderEntry {
  std::string name;
  std::filesystem::path path;
  bool isFolder = false;
};

// The entries of `folder` (found without regard to case), "." and ".." excepted, sorted as the
// game's file system lists them: by name with ASCII letters upper-cased, names that then tie in
// byte order. A folder that cannot be listed has no entries.
std::vector<FolderEntry> ListFolderSorted(const std::filesystem::path& folder);

// How deep WalkFolders goes below the folder it starts from.
inline constexpr int kMaxFolderDepth = 32;

// Visits `root` and then each of its subfolders, depth first, each folder's subfolders in the
// order of ListFolderSorted: visit(folder) for every folder, the folder's own files to be read
// before its subfolders. A folder reached again (through a link, also a link loop) is not
// entered twice, and nothing deeper than kMaxFolderDepth below `root` is visited. A missing
// root visits nothing.
void WalkFolders(const std::filesystem::path& root,
                 const std::function<void(const std::filesystem::path& folder)>& visit);

}  // namespace sys
