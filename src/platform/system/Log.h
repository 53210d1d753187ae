#pragma once

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/system/Numbers.h"
#include "platform/system/Result.h"

namespace sys {

// The editor's text log: one line per event, a fixed label followed by values in a stream's
// default formatting (classic locale, 6 significant digits), each line ended with '\n' and
// flushed at once, so the file is complete up to a crash. Write with
//   GetLog().Line("geometry.commit: ", fileName);
// Each call writes exactly one whole line; lines from several threads never mix.
// Before Open, and after a failed open or write, lines go nowhere and nothing is reported.
class Log {
 public:
  // Opens `path` fresh (truncating it). Refused, with a reason that names the file, when it
  // cannot be created.
  Status Open(const std::filesystem::path& path);
  void Close();

  template <class... Parts>
  void Line(const Parts&... parts) {
    // Readers log every line they interpret; with no file and no capture the text would only
    // be built to be dropped.
    if (!listening_.load(std::memory_order_relaxed)) return;
    if constexpr ((std::is_convertible_v<const Parts&, std::string_view> && ...)) {
      // Texts only (the most frequent lines, one per object a level loads): joined directly.
      std::string text;
      text.reserve((std::string_view(parts).size() + ... + 1));
      ((text += std::string_view(parts)), ...);
      Write(text);
    } else {
      std::ostringstream text;
      UseClassicLocale(text);
      ((text << parts), ...);
      Write(text.view());
    }
  }

  // Whether lines go anywhere now: code that gathers many lines before writing them need not
  // gather them when they would be dropped.
  bool Listening() const { return listening_.load(std::memory_order_relaxed); }

  // Several lines at once: `lines` holds whole lines, each ended with '\n', written and flushed
  // together (lines from other threads never fall between them).
  void Block(std::string_view lines);

  // While a capture is set, lines are appended to it (each with its '\n') instead of the
  // file. Returns the capture it replaced. See LogCapture.
  std::string* SetCapture(std::string* capture);

 private:
  void Write(std::string_view text);
  // Whether lines go anywhere: a capture is set or the file is open and has not failed. Set
  // under the mutex; read without it, so a line racing an Open may be dropped as before it.
  void UpdateListening();

  std::atomic<bool> listening_{false};

  std::mutex mutex_;
  std::ofstream file_;
  std::string* capture_ = nullptr;
};

// The process-wide log.
Log& GetLog();

// Sends the process-wide log's lines to a string for the lifetime of a scope (for tests).
class LogCapture {
 public:
  LogCapture() : previous_(GetLog().SetCapture(&text_)) {}
  ~LogCapture() { GetLog().SetCapture(previous_); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Everything logged so far, lines ended with '\n'. Read it on the thread that logs or
  // after the logging threads finished.
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
  std::string* previous_;
};

}  // namespace sys

// Editor code reaches the log by this name.
using sys::GetLog;
