#include "platform/system/TextFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>

#include <unistd.h>

#include "platform/system/Numbers.h"
#include "platform/system/OpenFile.h"
#include "platform/system/Path.h"

namespace sys {

Result<LineReader> LineReader::Open(const std::filesystem::path& path) {
  auto file = detail::OpenExistingFile(path);
  if (!file) return file.error();
  // Plain reads into one buffer: scripts are read for every level and every setting, and a
  // stream per file costs more than the lines in it.
  const std::size_t step = file->ReadStep();
  const long long size = file->size();
  return LineReader(file->Release(), std::string(), step, size);
}

std::optional<Result<LineReader>> LineReader::OpenAsSpelled(const std::filesystem::path& path) {
  auto file = detail::OpenAsSpelled(path);
  if (!file) return std::nullopt;
  if (!*file) return Result<LineReader>((*file).error());
  const std::size_t step = (*file)->ReadStep();
  const long long size = (*file)->size();
  return Result<LineReader>(LineReader((*file)->Release(), std::string(), step, size));
}

LineReader LineReader::FromString(std::string text) {
  return LineReader(-1, std::move(text), 0, 0);
}

LineReader::LineReader(LineReader&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      buffer_(std::move(other.buffer_)),
      start_(std::exchange(other.start_, 0)),
      step_(other.step_),
      left_(other.left_),
      failed_(other.failed_) {}

LineReader& LineReader::operator=(LineReader&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    buffer_ = std::move(other.buffer_);
    start_ = std::exchange(other.start_, 0);
    step_ = other.step_;
    left_ = other.left_;
    failed_ = other.failed_;
  }
  return *this;
}

LineReader::~LineReader() { Close(); }

void LineReader::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool LineReader::Fill() {
  if (fd_ < 0) return false;
  // What was returned already is dropped first, so the buffer holds at most one line and a step.
  buffer_.erase(0, start_);
  start_ = 0;
  const std::size_t had = buffer_.size();
  buffer_.resize(had + step_);
  bool atEnd = false;
  const long got = detail::ReadStep(fd_, buffer_.data() + had, step_, left_, atEnd);
  if (got < 0) {
    failed_ = true;
    buffer_.resize(had);
    Close();
    return false;
  }
  buffer_.resize(had + static_cast<std::size_t>(got));
  if (atEnd) {
    Close();
  } else if (static_cast<std::size_t>(got) == step_) {
    step_ = std::max<std::size_t>(step_, 1 << 16);
  }
  return got > 0;
}

bool LineReader::ReadLine(std::string& line) {
  std::size_t searched = start_;
  for (;;) {
    const std::size_t end = FindLineEnd(buffer_, searched);
    if (end != std::string::npos) {
      const bool cr = buffer_[end] == '\r';
      if (cr && end + 1 == buffer_.size() && fd_ >= 0) {
        // Whether a '\n' follows (CR LF is one line end) shows only in the next part of the
        // file: the search goes on from the CR once that is read.
        searched = end - start_;  // where the CR is once Fill moved the text
        if (Fill()) continue;
        if (failed_) {
          buffer_.clear();
          start_ = 0;
          line.clear();
          return false;
        }
        // The file ends with this CR.
        line.assign(buffer_, start_, buffer_.size() - 1 - start_);
        start_ = buffer_.size();
        return true;
      }
      line.assign(buffer_, start_, end - start_);
      start_ = end + 1;
      if (cr && start_ < buffer_.size() && buffer_[start_] == '\n') ++start_;
      return true;
    }
    searched = buffer_.size() - start_;  // where the new text starts once Fill moved it
    if (!Fill()) {
      if (failed_) {
        // A line cut short by a read error is not a line of the file.
        buffer_.clear();
        start_ = 0;
        line.clear();
        return false;
      }
      if (start_ >= buffer_.size()) {
        line.clear();
        return false;
      }
      line.assign(buffer_, start_);
      start_ = buffer_.size();
      return true;
    }
  }
}

Result<std::vector<std::string>> ReadLines(const std::filesystem::path& path) {
  auto reader = LineReader::Open(path);
  if (!reader) return reader.error();
  std::vector<std::string> lines;
  std::string line;
  while (reader->ReadLine(line)) lines.push_back(std::move(line));
  if (reader->Failed()) return Fail("cannot read " + Quoted(path.string()));
  return lines;
}

Status CheckScriptText(std::string_view bytes) {
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
    return Fail(
        "it is UTF-16 text (it begins with a UTF-16 byte order mark), which the game does "
        "not read");
  }
  if (bytes.find('\0') != std::string_view::npos) {
    return Fail("it holds NUL bytes (it may be UTF-16 text, which the game does not read)");
  }
  // Looked for a block at a time without a branch per byte, which the compiler turns into
  // vector compares: a level's objects file runs to megabytes.
  auto isControl = [](unsigned char c) -> unsigned char {
    return (c < 0x09) | ((static_cast<unsigned char>(c - 0x0E) < 0x12) & (c != 0x1A));
  };
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  constexpr std::size_t kBlock = 4096;
  for (std::size_t start = 0; start < bytes.size(); start += kBlock) {
    const std::size_t end = std::min(bytes.size(), start + kBlock);
    unsigned char found = 0;
    for (std::size_t at = start; at < end; ++at) found |= isControl(data[at]);
    if (found == 0) continue;
    std::size_t at = start;
    while (isControl(data[at]) == 0) ++at;
    char code[8];
    std::snprintf(code, sizeof code, "0x%02X", data[at]);
    return Fail(std::string("it is not a text file: it holds the control byte ") + code +
                " at byte " + std::to_string(at) + ", which no text holds");
  }
  return {};
}

LineWriter::LineWriter(std::ostream& out) : out_(out) { UseClassicLocale(out_); }

}  // namespace sys
