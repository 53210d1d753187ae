#include "layers/dialogs/LayerLibrary.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "layers/LayerFile.h"
#include "platform/system/Ascii.h"
#include "platform/system/Path.h"
#include "platform/system/TextFile.h"

namespace {

namespace fs = std::filesystem;

// An open file descriptor, closed when it goes.
class FileHandle {
 public:
  explicit FileHandle(int fd) : fd_(fd) {}
  ~FileHandle() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileHandle(FileHandle&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileHandle& operator=(FileHandle&&) = delete;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

std::string Reason(int error) { return std::strerror(error); }

// Opens `file` for reading when it is a regular file. It is opened without waiting, so a FIFO
// put in a file's place is refused rather than waited on.
sys::Result<FileHandle> OpenRegular(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return sys::Fail(Reason(errno));
  FileHandle handle(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0) return sys::Fail(Reason(errno));
  if (!S_ISREG(info.st_mode)) return sys::Fail("it is not a regular file");
  return handle;
}

// Reads up to `limit` bytes from the start of the file (everything when `limit` is 0).
sys::Result<std::string> ReadBytes(int fd, std::size_t limit) {
  std::string bytes;
  char chunk[1 << 14];
  while (limit == 0 || bytes.size() < limit) {
    const std::size_t want =
        limit == 0 ? sizeof chunk : std::min(sizeof chunk, limit - bytes.size());
    const ssize_t got = ::read(fd, chunk, want);
    if (got < 0) {
      if (errno == EINTR) continue;
      return sys::Fail(Reason(errno));
    }
    if (got == 0) break;
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
  return bytes;
}

// Line `index` (0 or 1) of `head` as the library reader takes it: up to its line end (CR LF, LF
// or a lone CR), cut to kLayerLineLimit characters. Nothing when the text ends before the line
// begins.
std::optional<std::string> HeadLine(std::string_view head, int index) {
  std::size_t at = 0;
  std::string_view line;
  for (int i = 0; i <= index; ++i) {
    if (!sys::NextLine(head, at, line)) return std::nullopt;
  }
  return std::string(line.substr(0, kLayerLineLimit));
}

bool EndsWithTxt(const std::string& name) {
  return name.size() >= 4 &&
         sys::EqualsNoCase(std::string_view(name).substr(name.size() - 4), ".txt");
}

}  // namespace

int LayerKindIndex(std::string_view keyword) {
  for (std::size_t i = 0; i < kLayerKinds.size(); ++i) {
    if (kLayerKinds[i].keyword == keyword) return static_cast<int>(i);
  }
  return -1;
}

std::vector<LibraryItem> ListLibrary(const fs::path& folder) {
  std::vector<LibraryItem> items;
  std::error_code ec;
  for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    const std::string fileName = it->path().filename().string();
    if (!EndsWithTxt(fileName)) continue;
    auto file = OpenRegular(it->path());
    if (!file) continue;
    // The tag line and a keyword line of at most kLayerLineLimit characters each, with their
    // line ends: a longer first line is not the tag anyway.
    auto head = ReadBytes(file->get(), 2 * (kLayerLineLimit + 2));
    if (!head) continue;
    if (HeadLine(*head, 0) != std::optional<std::string>(std::string(kLayerFileTag))) continue;
    LibraryItem item;
    item.name = fileName.substr(0, fileName.size() - 4);
    item.file = it->path();
    item.kind = LayerKindIndex(HeadLine(*head, 1).value_or(std::string()));
    items.push_back(std::move(item));
  }
  std::sort(items.begin(), items.end(), [](const LibraryItem& a, const LibraryItem& b) {
    const std::string la = sys::ToLowerAscii(a.name);
    const std::string lb = sys::ToLowerAscii(b.name);
    if (la != lb) return la < lb;
    return a.file.filename().string() < b.file.filename().string();
  });
  return items;
}

sys::Result<std::unique_ptr<Layer>> ReadLibraryItem(const fs::path& file,
                                                    const TerrainLink& terrain) {
  const std::string shown = file.filename().string();
  auto opened = OpenRegular(file);
  if (!opened) return sys::Fail(shown + " cannot be opened: " + opened.reason());
  auto text = ReadBytes(opened->get(), 0);
  if (!text) return sys::Fail(shown + " cannot be read: " + text.reason());
  auto layer = ReadLibraryText(std::move(*text), terrain);
  if (!layer) return sys::Fail(shown + ", " + layer.reason());
  return layer;
}

sys::Status DeleteLibraryItem(const fs::path& file) {
  if (::unlink(file.c_str()) == 0 || errno == ENOENT) return {};
  return sys::Fail(file.filename().string() + " cannot be deleted: " + Reason(errno));
}
