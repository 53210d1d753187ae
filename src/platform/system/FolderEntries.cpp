#include "platform/system/FolderEntries.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sys {

FolderEntries::FolderEntries(const char* folder)
    : fd_(::open(folder, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_DIRECTORY)) {}

FolderEntries::~FolderEntries() {
  if (fd_ >= 0) ::close(fd_);
}

bool FolderEntries::Next(std::string_view& name, unsigned char& type) {
  while (fd_ >= 0) {
    if (at_ >= filled_) {
      const ssize_t got = ::getdents64(fd_, buffer_, sizeof buffer_);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {  // the end, or a folder that cannot be read further
        ::close(fd_);
        fd_ = -1;
        return false;
      }
      filled_ = static_cast<std::size_t>(got);
      at_ = 0;
    }
    // The record's fields are read by copy: the buffer holds them packed one after another.
    const char* record = buffer_ + at_;
    unsigned short length = 0;
    std::memcpy(&length, record + offsetof(dirent64, d_reclen), sizeof length);
    at_ += length;
    const char* entryName = record + offsetof(dirent64, d_name);
    if (entryName[0] == '.' &&
        (entryName[1] == '\0' || (entryName[1] == '.' && entryName[2] == '\0'))) {
      continue;
    }
    type = static_cast<unsigned char>(record[offsetof(dirent64, d_type)]);
    name = std::string_view(entryName);
    return true;
  }
  return false;
}

}  // namespace sys
