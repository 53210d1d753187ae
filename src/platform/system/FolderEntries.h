#pragma once

#include <cstddef>
#include <string_view>

// Listing one folder with the system's own directory reads into a buffer of the lister's own:
// no allocation and no question about the folder beyond opening it, for code that lists
// folders on every path it resolves.
namespace sys {

class FolderEntries {
 public:
  // Opens `folder` ("." for the current one) for listing; ok() is false when it cannot be.
  explicit FolderEntries(const char* folder);
  ~FolderEntries();
  FolderEntries(const FolderEntries&) = delete;
  FolderEntries& operator=(const FolderEntries&) = delete;

  bool ok() const { return fd_ >= 0; }

  // The next entry but "." and "..", in the order the folder lists them: its name (valid until
  // the next call) and its kind as the listing gives it (DT_DIR, DT_REG, DT_LNK, DT_UNKNOWN ...).
  // False at the end, or when the folder cannot be read further.
  bool Next(std::string_view& name, unsigned char& type);

 private:
  int fd_ = -1;
  std::size_t filled_ = 0;  // bytes of entries in buffer_
  std::size_t at_ = 0;      // where the next entry starts
  alignas(8) char buffer_[32768];
};

}  // namespace sys
