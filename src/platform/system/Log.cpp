#include "platform/system/Log.h"

#include <cerrno>
#include <system_error>

#include "platform/system/Path.h"

namespace sys {

Status Log::Open(const std::filesystem::path& path) {
  std::lock_guard lock(mutex_);
  if (file_.is_open()) file_.close();
  file_.clear();
  errno = 0;
  file_.open(path, std::ios::binary | std::ios::trunc);
  const int error = errno;
  UpdateListening();
  if (file_.is_open()) return {};
  std::error_code ec;
  const std::filesystem::path shown = std::filesystem::absolute(path, ec);
  return Fail("cannot create " + Quoted((ec ? path : shown).string()) +
              (error != 0 ? ": " + std::error_code(error, std::generic_category()).message()
                          : std::string()));
}

void Log::Close() {
  std::lock_guard lock(mutex_);
  if (file_.is_open()) file_.close();
  UpdateListening();
}

std::string* Log::SetCapture(std::string* capture) {
  std::lock_guard lock(mutex_);
  std::string* previous = capture_;
  capture_ = capture;
  UpdateListening();
  return previous;
}

void Log::Write(std::string_view text) {
  std::lock_guard lock(mutex_);
  if (capture_) {
    capture_->append(text);
    capture_->push_back('\n');
    return;
  }
  // A file that failed to open or to flush stays in its failed state and swallows the rest.
  if (!file_.is_open() || !file_) return;
  file_.write(text.data(), static_cast<std::streamsize>(text.size()));
  file_.put('\n');
  file_.flush();
  if (!file_) UpdateListening();
}

void Log::Block(std::string_view lines) {
  if (lines.empty()) return;
  std::lock_guard lock(mutex_);
  if (capture_) {
    capture_->append(lines);
    return;
  }
  if (!file_.is_open() || !file_) return;
  file_.write(lines.data(), static_cast<std::streamsize>(lines.size()));
  file_.flush();
  if (!file_) UpdateListening();
}

void Log::UpdateListening() {
  listening_.store(capture_ != nullptr || (file_.is_open() && file_.good()),
                   std::memory_order_relaxed);
}

Log& GetLog() {
  // Never destroyed, so code that logs from other objects' destructors at exit still finds
  // it; every line is already flushed, so nothing is lost when the process ends.
  static Log& log = *new Log;
  return log;
}

}  // namespace sys
