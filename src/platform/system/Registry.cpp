/*
 * Looks up string values in the system.reg text file of a Wine prefix and translates paths between
 * Windows drive letters and the Linux file system. A lookup scans the file from top to bottom,
 * decoding section headers and value names through ReadEscaped and holding matching values as raw
 * text; once the scan ends, DecodeString turns the preferred one into a string. The two path
 * functions work from the drive entries in the prefix's dosdevices folder, one going from a letter
 * to its folder, the other searching for the drive that holds a path. Nothing is kept between
 * calls, so each call reads the disk anew.
 */
#include "platform/system/Registry.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/system/Ascii.h"
#include "platform/system/Path.h"
#include "platform/system/TextFile.h"

namespace sys {

namespace {

namespace fs = std::filesystem;

// Writes one code point as one to four bytes: 0xE9 takes the second branch and becomes C3 A9.
// Surrogates are not filtered here; ReadEscaped replaces or combines them before calling.
void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads escaped text from line[i] up to the unescaped `close` character, which it consumes.
// Escaped characters are UTF-16 code units written as \xHHHH (pairs combine into one
// character) or as C escapes; other bytes are copied as they stand. Returns nothing when the
// closing character is missing.
std::optional<std::string> ReadEscaped(std::string_view line, std::size_t& i, char close) {
  std::string out;
  std::optional<std::uint32_t> high;  // a high surrogate waiting for its pair
  // A high surrogate that turns out to have no partner becomes U+FFFD. This runs before anything
  // else is appended, so the replacement lands where the lone surrogate stood.
  auto flushHigh = [&] {
    if (high) AppendUtf8(out, 0xFFFD);
    high.reset();
  };
  // Takes one UTF-16 code unit. A high surrogate is held back until the next unit: D83D then DE00
  // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
  auto unit = [&](std::uint32_t u) {
    if (u >= 0xD800 && u <= 0xDBFF) {
      flushHigh();
      high = u;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      if (high) {
        AppendUtf8(out, 0x10000 + ((*high - 0xD800) << 10) + (u - 0xDC00));
        high.reset();
      } else {
        AppendUtf8(out, 0xFFFD);
      }
    } else {
      flushHigh();
      AppendUtf8(out, u);
    }
  };
  while (i < line.size()) {
    char c = line[i++];
    // An escaped closing character does not end the text here, because the branch below consumes
    // it together with its backslash.
    if (c == close) {
      flushHigh();
      return out;
    }
    if (c != '\\') {
      flushHigh();
      out += c;
      continue;
    }
    if (i >= line.size()) return std::nullopt;
    c = line[i++];
    switch (c) {
      case 'a':
        unit(7);
        break;
      case 'b':
        unit(8);
        break;
      case 'e':
        unit(27);
        break;
      case 'f':
        unit(12);
        break;
      case 'n':
        unit(10);
        break;
      case 'r':
        unit(13);
        break;
      case 't':
        unit(9);
        break;
      case 'v':
        unit(11);
        break;
      case 'x': {
        std::uint32_t u = 0;
        int digits = 0;
        // Stops after four digits, so \x00412 is U+0041 followed by a plain '2'. Fewer digits are
        // accepted when another character cuts them short.
        while (digits < 4 && i < line.size() && HexDigit(line[i]) >= 0) {
          u = u * 16 + static_cast<std::uint32_t>(HexDigit(line[i++]));
          ++digits;
        }
        if (digits > 0) {
          unit(u);
        } else {
          unit('x');
        }
        break;
      }
      default:
        // An octal escape of up to three digits, the first already taken: \101 gives 1, then 8,
        // then 65, which is 'A'.
        if (c >= '0' && c <= '7') {
          std::uint32_t u = static_cast<std::uint32_t>(c - '0');
          for (int digits = 1; digits < 3 && i < line.size() && line[i] >= '0' && line[i] <= '7';
               ++digits) {
            u = u * 8 + static_cast<std::uint32_t>(line[i++] - '0');
          }
          unit(u);
        } else {
          // An escaped backslash or quote stands for itself. The cast keeps a byte above 0x7F from
          // being sign-extended into a huge number.
          unit(static_cast<unsigned char>(c));
        }
    }
  }
  return std::nullopt;
}

// Decodes the text after '=' of a value line; a string value or the reason it is not one.
Result<std::string> DecodeString(std::string_view data) {
  std::size_t i = 0;
  // Both prefixes are seven characters long, so i lands on the opening quote; a plain string
  // starts with its quote at 0. Variables such as %PATH% inside the text are not expanded.
  if (data.starts_with("str(1):") || data.starts_with("str(2):")) {
    i = 7;
  } else if (!data.starts_with("\"")) {
    // The type is what precedes the first ':', so dword:00000001 is reported as "dword". Without a
    // ':' the whole text is taken, and the message shows at most 16 characters of it.
    std::string type(data.substr(0, data.find(':')));
    return Fail("the value is not a string (" + type.substr(0, 16) + ")");
  }
  if (i >= data.size() || data[i] != '"') return Fail("the value is malformed");
  ++i;
  auto text = ReadEscaped(data, i, '"');
  if (!text) return Fail("the value's string is not closed");
  for (; i < data.size(); ++i) {
    if (data[i] != ' ' && data[i] != '\t') return Fail("the value is malformed");
  }
  // The string ends at its first NUL, as it does for any program that reads it.
  if (auto nul = text->find('\0'); nul != std::string::npos) text->resize(nul);
  return *text;
}

// One place where the wanted key may be found. An absent `data` means the value was not met, while
// an empty one was met and fails later in DecodeString.
struct Candidate {
  std::string key;  // folded
  bool keySeen = false;
  std::optional<std::string> data;  // the raw text after '=' of the wanted value
};

std::string TrimSeparators(std::string_view key) {
  while (!key.empty() && key.front() == '\\') key.remove_prefix(1);
  while (!key.empty() && key.back() == '\\') key.remove_suffix(1);
  return std::string(key);
}

}  // namespace

// A variable that is set but empty counts as unset. With neither variable usable the path is
// empty, which ReadMachineString reports as kNoRegistry.
fs::path DefaultWinePrefix() {
  const char* prefix = std::getenv("WINEPREFIX");
  if (prefix && *prefix) return prefix;
  const char* home = std::getenv("HOME");
  if (home && *home) return fs::path(home) / ".wine";
  return {};
}

Result<std::string> ReadMachineString(const fs::path& prefix, std::string_view key,
                                      std::string_view name, RegistryFailure* failure) {
  // Records the kind of failure for a caller that asked for it; `failure` may be null and is left
  // untouched on success.
  auto fail = [&](RegistryFailure kind, std::string reason) -> Result<std::string> {
    if (failure) *failure = kind;
    return Fail(std::move(reason));
  };
  if (prefix.empty()) return fail(RegistryFailure::kNoRegistry, "no Wine prefix is set");
  const fs::path file = prefix / "system.reg";
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) {
    return fail(RegistryFailure::kNoRegistry, "no Wine registry at " + Quoted(file.string()));
  }
  auto reader = LineReader::Open(file);
  if (!reader) return fail(RegistryFailure::kNoRegistry, reader.reason());

  std::string line;
  if (!reader->ReadLine(line) || !line.starts_with("WINE REGISTRY Version 2")) {
    return fail(RegistryFailure::kNoRegistry,
                Quoted(file.string()) + " is not a Wine registry file");
  }

  const std::string plain = ToLowerAscii(TrimSeparators(key));
  const std::string wantedName = ToLowerAscii(name);
  std::vector<Candidate> candidates;
  // The 32-bit view goes first and so wins over the plain key: software\acme becomes
  // software\wow6432node\acme, with substr(9) dropping "software\". A key that already names that
  // view is searched only as given.
  if (plain.starts_with("software\\") && !plain.starts_with("software\\wow6432node\\")) {
    candidates.push_back({"software\\wow6432node\\" + plain.substr(9), false, {}});
  }
  candidates.push_back({plain, false, {}});

  // Points into `candidates`, which must not grow from here on.
  Candidate* section = nullptr;  // the candidate whose section is being read
  while (reader->ReadLine(line)) {
    if (line.starts_with("[")) {
      section = nullptr;
      std::size_t i = 1;
      auto sectionKey = ReadEscaped(line, i, ']');
      // `section` is already null, so the values below a header that cannot be read are skipped
      // instead of being credited to the section before it.
      if (!sectionKey) continue;
      const std::string folded = ToLowerAscii(TrimSeparators(*sectionKey));
      for (Candidate& c : candidates) {
        if (folded == c.key) {
          c.keySeen = true;
          section = &c;
        } else if (folded.starts_with(c.key + "\\")) {
          c.keySeen = true;  // a subkey's section proves its parent exists
        }
      }
      continue;
    }
    // The first match in a candidate's section stands; later lines of the same name are ignored.
    if (!section || section->data) continue;
    std::optional<std::string> valueName;
    std::size_t i = 0;
    // The key's default value has no quoted name and is matched by an empty `name`. Here i is set
    // to the '=' itself, where ReadEscaped also leaves it for a quoted name.
    if (line.starts_with("@=")) {
      valueName = std::string();
      i = 1;
    } else if (line.starts_with("\"")) {
      i = 1;
      valueName = ReadEscaped(line, i, '"');
    }
    if (!valueName || i >= line.size() || line[i] != '=') continue;
    if (ToLowerAscii(*valueName) == wantedName) section->data = line.substr(i + 1);
  }
  // Tested before the results are used, so that a scan cut short by a read error is not reported
  // as a missing key or value.
  if (reader->Failed()) {
    return fail(RegistryFailure::kNoRegistry, "cannot read " + Quoted(file.string()));
  }

  const std::string what = Quoted(name) + " of " + Quoted(key);
  // Candidate order decides here, not the order in the file. A preferred value that cannot be
  // decoded is an error and does not fall back to the next candidate.
  for (const Candidate& c : candidates) {
    if (!c.data) continue;
    auto text = DecodeString(*c.data);
    if (!text)
      return fail(RegistryFailure::kBadValue, "cannot read " + what + ": " + text.reason());
    return text;
  }
  for (const Candidate& c : candidates) {
    if (c.keySeen) return fail(RegistryFailure::kNoValue, "no value " + what);
  }
  return fail(RegistryFailure::kNoKey, "no key " + Quoted(key) + " in " + Quoted(file.string()));
}

Result<fs::path> MapWindowsPath(const fs::path& prefix, std::string_view windowsPath) {
  const bool hasDrive = windowsPath.size() >= 2 && windowsPath[1] == ':' &&
                        ((windowsPath[0] >= 'a' && windowsPath[0] <= 'z') ||
                         (windowsPath[0] >= 'A' && windowsPath[0] <= 'Z'));
  if (!hasDrive) return Fail(Quoted(windowsPath) + " is not a path on a drive");

  std::string drive = ToLowerAscii(windowsPath.substr(0, 2));
  auto link = ResolveExisting(prefix / "dosdevices" / drive);
  std::error_code ec;
  if (!link || !fs::is_directory(*link, ec)) {
    return Fail("drive " + drive + " is not mapped in the Wine prefix " + Quoted(prefix.string()));
  }
  // Follows the drive's link to the real folder; if that fails, the path is built on the link
  // itself.
  fs::path root = fs::canonical(*link, ec);
  if (ec) root = *link;

  // Components as Windows reads them: empty ones and "." vanish, ".." never climbs above the
  // drive's root.
  std::vector<std::string> parts;
  const std::string rest = ToSlashes(windowsPath.substr(2));
  std::string_view part;
  for (std::size_t at = 0; NextPart(rest, at, part);) {
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.emplace_back(part);
    }
  }
  fs::path path = root;
  for (const std::string& part : parts) path /= part;
  // Appending an empty component restores the trailing '/' that splitting into parts dropped.
  if (rest.ends_with('/')) path /= "";
  return ResolveForWrite(path);
}

// Picks the drive whose root is the deepest folder containing the target. With c: at /w/drive_c
// and z: at /, /w/drive_c/a.txt matches three components for c: and one for z:, giving C:\a.txt.
Result<std::string> ToWindowsPath(const fs::path& prefix, const fs::path& linuxPath) {
  std::error_code ec;
  const std::string text = linuxPath.string();
  const bool trailing = text.ends_with('/');
  // What the path names on disk, its links followed as far as it exists.
  fs::path target = fs::weakly_canonical(fs::absolute(linuxPath, ec), ec);
  if (ec) return Fail("cannot follow " + Quoted(text) + ": " + ec.message());
  target = target.lexically_normal();

  const fs::path devices = prefix / "dosdevices";
  std::string bestDrive;
  fs::path bestRoot;
  std::size_t bestDepth = 0;
  for (auto it = fs::directory_iterator(devices, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const bool drive = name.size() == 2 && name[1] == ':' &&
                       ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z'));
    std::error_code typeError;
    if (!drive || !fs::is_directory(it->path(), typeError)) continue;
    fs::path root = fs::canonical(it->path(), typeError);
    if (typeError) continue;
    // The root must hold the whole of the target's leading components.
    auto rootPart = root.begin();
    auto targetPart = target.begin();
    std::size_t depth = 0;
    // Compares whole components, so a root of /data/game does not claim /data/game2.
    while (rootPart != root.end() && targetPart != target.end() && *rootPart == *targetPart) {
      ++rootPart;
      ++targetPart;
      ++depth;
    }
    if (rootPart != root.end() && !rootPart->empty()) continue;
    const char lower = ToLowerAscii(name.substr(0, 1))[0];
    const std::string letter(1, static_cast<char>(lower - 'a' + 'A'));
    // On equal depth the lower letter wins, which makes the answer independent of the order in
    // which the folder is listed.
    if (bestDrive.empty() || depth > bestDepth ||
        (depth == bestDepth && letter < bestDrive.substr(0, 1))) {
      bestDrive = letter + ":";
      bestRoot = root;
      bestDepth = depth;
    }
  }
  if (bestDrive.empty()) {
    return Fail(Quoted(text) + " lies on no drive of the Wine prefix " + Quoted(prefix.string()));
  }
  std::string windows = bestDrive;
  const fs::path rest = target.lexically_relative(bestRoot);
  for (const fs::path& part : rest) {
    if (part.empty() || part == ".") continue;
    windows += '\\';
    windows += part.string();
  }
  // A drive's root needs its backslash even if the given path had no trailing '/': "C:" becomes
  // "C:\".
  if (trailing || windows.size() == 2) windows += '\\';
  return windows;
}

}  // namespace sys
