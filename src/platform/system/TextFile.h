#pragma once

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/Result.h"

namespace sys {

// Reads text one whole line at a time, of any length; callers that keep a limit apply it.
// A line ends at CR LF, at LF or at a lone CR, so files of Windows, Unix and the old Mac read
// alike. A last line without a line end is still returned; an empty file has no lines.
class LineReader {
 public:
  // Opens a file for reading, found without regard to case (see ResolveExisting).
  static Result<LineReader> Open(const std::filesystem::path& path);
  // Opens `path` only as spelled, with no search in another case: nothing when the system
  // cannot open it (errno says why), a refusal when it is a folder.
  static std::optional<Result<LineReader>> OpenAsSpelled(const std::filesystem::path& path);
  // Reads from a copy of `text`, for tests and for text already in memory.
  static LineReader FromString(std::string text);

  LineReader(LineReader&& other) noexcept;
  LineReader& operator=(LineReader&& other) noexcept;
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;
  ~LineReader();

  // Stores the next line in `line` and returns true, or returns false at the end of the text
  // (or on a read error, see Failed) and leaves `line` empty.
  bool ReadLine(std::string& line);

  // True when reading stopped because the file could not be read, not at its end.
  bool Failed() const { return failed_; }

 private:
  LineReader(int fd, std::string text, std::size_t step, long long size)
      : fd_(fd), buffer_(std::move(text)), step_(step), left_(size) {}
  // Appends the next part of the file to the buffer; false at its end or on a read error,
  // and the file is closed then.
  bool Fill();
  void Close();

  int fd_ = -1;         // the file while more of it may come
  std::string buffer_;  // text read and not yet returned starts at start_
  std::size_t start_ = 0;
  std::size_t step_ = 0;  // bytes asked of the file at once
  long long left_ = 0;    // bytes of the file's size at opening not read yet (see ReadStep)
  bool failed_ = false;
};

// Where the first line end of `text` at or after `from` is: its first '\n' or '\r'; npos
// without one. (Two searches that run at the speed of memchr, where a search for either byte
// would look at each byte in turn.)
inline std::size_t FindLineEnd(std::string_view text, std::size_t from) {
  if (from >= text.size()) return std::string_view::npos;
  const char* begin = text.data() + from;
  const std::size_t left = text.size() - from;
  const void* lf = std::memchr(begin, '\n', left);
  const std::size_t upTo =
      lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - begin) : left;
  if (const void* cr = std::memchr(begin, '\r', upTo)) {
    return from + static_cast<std::size_t>(static_cast<const char*>(cr) - begin);
  }
  return lf != nullptr ? from + upTo : std::string_view::npos;
}

// Takes the next line of `text` (from `at`) without its line end, as LineReader reads it, for
// text already in memory: the line is a view of `text`. False at the end.
inline bool NextLine(std::string_view text, std::size_t& at, std::string_view& line) {
  if (at >= text.size()) return false;
  const std::size_t end = FindLineEnd(text, at);
  if (end == std::string_view::npos) {
    line = text.substr(at);
    at = text.size();
    return true;
  }
  line = text.substr(at, end - at);
  at = end + 1;
  if (text[end] == '\r' && at < text.size() && text[at] == '\n') ++at;
  return true;
}

// How many lines NextLine takes from `text`.
inline std::size_t CountLines(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); ++count) {
    const std::size_t end = FindLineEnd(text, at);
    if (end == std::string_view::npos) return count + 1;
    at = end + 1;
    if (text[end] == '\r' && at < text.size() && text[at] == '\n') ++at;
  }
  return count;
}

// Whether `bytes` can be read as a script: 8-bit text, as the game reads it. Refused, with the
// reason, are bytes that show they are something else: a UTF-16 or UTF-32 byte order mark, a
// NUL byte (UTF-16 text holds one in every other byte of its plain letters), or a control byte
// that no text holds (those of a binary file, or of random bytes). Tab, the line ends, vertical
// tab, form feed and Ctrl+Z (an old end-of-file mark) are text. Text without a single script
// line (an empty file, comments only) is text. The readers of the files the editor rewrites in
// place refuse what this refuses, and leave such a file as it is.
Status CheckScriptText(std::string_view bytes);

// Every line of a file, read as LineReader reads them.
Result<std::vector<std::string>> ReadLines(const std::filesystem::path& path);

// The line end of every text file the editor writes, as the game expects.
inline constexpr std::string_view kCrLf = "\r\n";

// Writes lines that end with CR LF to a stream, which it gives the classic locale so
// numbers are written as "0.5" whatever the user's locale. Values are written with the
// stream's default formatting (6 significant digits for floating point).
// Typical use, inside WriteFileAtomic's callback:
//   LineWriter w(out);
//   w.Line("editor.viewDistance ", viewDistance);
class LineWriter {
 public:
  explicit LineWriter(std::ostream& out);

  template <class... Parts>
  LineWriter& Line(const Parts&... parts) {
    ((out_ << parts), ...);
    out_ << kCrLf;
    return *this;
  }

  std::ostream& stream() { return out_; }

 private:
  std::ostream& out_;
};

}  // namespace sys
