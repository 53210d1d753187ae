#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sys {

// Files that were there but could not be read. What the editor holds in place of one (a blank
// map, say) is not its content, so nothing is written over it unless the user agrees: a writer
// asks Find before it replaces a file, and the owner forgets a file once it was read after all,
// or written with the user's word. A file is known under any spelling or link that leads to it.
class UnreadFiles {
 public:
  // Notes the file at `path` (found without regard to case) with why it was not read; a file
  // noted already takes the new reason.
  void Add(const std::filesystem::path& path, std::string reason);
  // Why the file at `path` was not read, when it is one noted here and is still there. A file
  // that has gone since holds nothing to lose.
  std::optional<std::string> Find(const std::filesystem::path& path) const;
  // Forgets the file at `path`.
  void Remove(const std::filesystem::path& path);
  bool Empty() const { return files_.empty(); }

 private:
  struct File {
    std::filesystem::path path;  // as ResolveForWrite gave it when it was noted
    std::string reason;
  };
  // The index of the noted file that `path` leads to, or the count when there is none.
  std::size_t Match(const std::filesystem::path& path) const;

  std::vector<File> files_;
};

}  // namespace sys
