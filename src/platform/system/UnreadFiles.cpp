#include "platform/system/UnreadFiles.h"

#include <system_error>

#include "platform/system/Path.h"

namespace sys {

std::size_t UnreadFiles::Match(const std::filesystem::path& path) const {
  const std::filesystem::path target = ResolveForWrite(path);
  for (std::size_t i = 0; i < files_.size(); ++i) {
    std::error_code ec;
    if (files_[i].path == target || std::filesystem::equivalent(files_[i].path, target, ec)) {
      return i;
    }
  }
  return files_.size();
}

void UnreadFiles::Add(const std::filesystem::path& path, std::string reason) {
  const std::size_t found = Match(path);
  if (found < files_.size()) {
    files_[found].reason = std::move(reason);
    return;
  }
  files_.push_back({ResolveForWrite(path), std::move(reason)});
}

std::optional<std::string> UnreadFiles::Find(const std::filesystem::path& path) const {
  const std::size_t found = Match(path);
  if (found == files_.size()) return std::nullopt;
  std::error_code ec;
  if (!std::filesystem::exists(std::filesystem::symlink_status(files_[found].path, ec))) {
    return std::nullopt;
  }
  return files_[found].reason;
}

void UnreadFiles::Remove(const std::filesystem::path& path) {
  const std::size_t found = Match(path);
  if (found < files_.size()) files_.erase(files_.begin() + static_cast<std::ptrdiff_t>(found));
}

}  // namespace sys
