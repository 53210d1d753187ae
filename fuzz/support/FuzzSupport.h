#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// What every fuzz target shares: a scratch folder for the readers that take a path, the check
// that turns a broken property into a crash, and the split of one input into several files.
// The same target source is built two ways: as a libFuzzer program (clang, the fuzz build) and
// as a replay test that runs it over its corpus (any compiler, the ordinary builds).
namespace fuzz {

// A folder of this process's own, removed when the process ends normally. It is made in
// $MORVANTA_FUZZ_SCRATCH when that is set (scripts/fuzz points it at a folder on tmpfs), else in
// the system's temporary folder, and it becomes the current folder: readers are given short
// relative paths, which they resolve (without regard to case) in a few steps.
class Scratch {
 public:
  static Scratch& Get();

  // Removes everything in the folder but what Kept names. A target whose reader leaves files of
  // its own (backups, created includes) calls it first for each input; one that only reads may
  // instead write its files over the last input's, and Remove those this input lacks.
  void Clear() const;
  // What a Snapshot of the folder saw: its files and its folders, each folder after what it
  // holds.
  struct Listing;
  // Clear for a folder known to hold exactly what `left` lists (nothing changed it since that
  // snapshot): removes those entries without listing the folder again.
  void Clear(const Listing& left) const;
  void Remove(std::string_view relative) const;
  // The path of `relative` in a part of the folder that Clear leaves alone, for what a target
  // sets up once.
  std::filesystem::path Kept(std::string_view relative) const;
  // The path of `relative` inside the folder, relative to the current folder (the scratch).
  std::filesystem::path Path(std::string_view relative) const;
  // Writes `bytes` to `relative`, creating its folders; returns its path.
  std::filesystem::path Write(std::string_view relative, std::string_view bytes) const;
  std::filesystem::path Write(std::string_view relative, std::span<const std::uint8_t> bytes) const;

  // Writes the input's files: pieces[i] to names[i], and removes the named files that the input
  // lacks (pieces.size() <= i), so no file of the last input is left.
  void WriteFiles(std::span<const char* const> names,
                  const std::vector<std::string_view>& pieces) const;

  const std::filesystem::path& Root() const { return root_; }

 private:
  Scratch();
  std::filesystem::path root_;
};

// The paths are kept each ended with a NUL in one text per kind, whose room is reused from one
// input to the next: a target keeps its listing between inputs, and memory it newly holds after
// an input makes libFuzzer run that input again to look for a leak.
struct Scratch::Listing {
  std::string files;
  std::string folders;
};

// The bytes of a file, or nothing when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

// Every file under `folder` (path relative to it, bytes), in path order.
struct FileBytes {
  std::string path;
  std::string bytes;
  bool operator==(const FileBytes&) const = default;
};
// With `listing`, also notes every path the walk met (relative to the current folder), for
// Scratch::Clear(listing).
std::vector<FileBytes> Snapshot(const std::filesystem::path& folder,
                                Scratch::Listing* listing = nullptr);

// Splits an input into at most `count` files at lines that are exactly "----": the text before
// the first such line is file 0, and so on; the last file takes the rest. Missing files are
// absent (fewer pieces than `count`).
std::vector<std::string_view> SplitFiles(std::string_view input, std::size_t count);

// The lines of a text as the editor's line reader gives them: split at CR LF, LF or a lone CR,
// a last line without a line end kept, no line for an empty text.
std::vector<std::string> TextLines(std::string_view text);
// The same lines as views of `text`, for checks that only look at them.
std::vector<std::string_view> TextLineViews(std::string_view text);

// Reports a broken property and aborts, so libFuzzer keeps the input as a crash.
[[noreturn]] void Fail(const char* what, const char* file, int line);

// Equal floats: the same bits, or both NaN.
bool SameFloat(float a, float b);

}  // namespace fuzz

// Checks a property of the reader under test; a false one is a crash.
#define FUZZ_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : ::fuzz::Fail(#condition, __FILE__, __LINE__))
