#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/system/BulkMemory.h"
#include "platform/system/Result.h"

namespace sys {
class FolderCache;
}

// Opening a file for reading, shared by the whole-file and line readers.
namespace sys::detail {

// A file open for reading, closed when this goes, and the path it was found at.
class OpenedFile {
 public:
  OpenedFile(std::filesystem::path path, int fd) : path_(std::move(path)), fd_(fd) {}
  OpenedFile(OpenedFile&& other) noexcept
      : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)), size_(other.size_) {}
  OpenedFile& operator=(OpenedFile&& other) noexcept;
  OpenedFile(const OpenedFile&) = delete;
  OpenedFile& operator=(const OpenedFile&) = delete;
  ~OpenedFile();

  const std::filesystem::path& path() const { return path_; }
  int fd() const { return fd_; }
  // The size the file had when it was opened; -1 when the system did not say.
  long long size() const { return size_; }
  void SetSize(long long size) { size_ = size; }
  // Closes the file now; fd() is -1 after.
  void Close();
  // Hands the open file to the caller, who closes it; fd() is -1 after.
  int Release() { return std::exchange(fd_, -1); }

  // How many bytes to ask of the file at once: all of a small file (and one more, to see its
  // end) in one read, at most 64 KiB.
  std::size_t ReadStep() const;

 private:
  std::filesystem::path path_;
  int fd_ = -1;
  long long size_ = -1;
};

// Opens `path` as spelled, without looking for it in another case: nothing when the system
// cannot open it (errno says why), a refusal when it is a folder. What OpenExistingFile tries
// first.
std::optional<Result<OpenedFile>> OpenAsSpelled(const std::filesystem::path& path);

// Opens an existing file, found as ResolveExisting finds it. Refused with a reason when nothing
// matches, when the match is a folder, or when the file cannot be opened.
Result<OpenedFile> OpenExistingFile(const std::filesystem::path& path);
// As OpenExistingFile, looking names up through `cache`: a file in a folder the cache lists is
// found in the listing, without trying it as spelled first.
Result<OpenedFile> OpenExistingFile(const std::filesystem::path& path, FolderCache& cache);

// Reads up to `count` bytes into `data`, retrying interrupted and short reads; the bytes read
// (fewer only at the end of the file), or -1 when the file could not be read.
long ReadFully(int fd, char* data, std::size_t count);

// A place to read into.
struct ByteRange {
  std::uint8_t* data = nullptr;
  std::size_t size = 0;
};

// Reads on from where the file stands into `ranges`, in order, each filled whole before the next:
// one request for all of them where the system allows, retrying interrupted and short reads. The
// bytes read (fewer only at the end of the file), or -1 when the file could not be read.
long long ReadRanges(int fd, std::span<const ByteRange> ranges);

// One read of up to `count` bytes into `data`, retried when interrupted: the bytes read, or -1
// when the file could not be read. `left` counts down the bytes the file held when it was
// opened (0 or less when its size was not known). `atEnd` is set when nothing more is to come:
// the read gave nothing, or gave less than asked once the whole known size was read. A short
// read before that is no end: the next read goes on from there. A file of known size so ends
// with one read, not a second one to see nothing more come.
long ReadStep(int fd, char* data, std::size_t count, long long& left, bool& atEnd);

// The rest of an open file appended to `bytes`, in steps sized to the file (one small buffer and
// one read for a small file), reading on past its size for a file that grew; false when it
// could not be read, and `bytes` then ends with what was read before that.
bool ReadRest(const OpenedFile& file, std::string& bytes);
bool ReadRest(const OpenedFile& file, BulkBytes& bytes);

}  // namespace sys::detail
