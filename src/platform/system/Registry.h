#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/system/Result.h"

// The game's install entry lives in the registry of the Wine prefix it was installed into.
// Wine keeps the local machine's keys in the prefix's "system.reg", a text file, which is
// read here directly; no Wine program is run.
namespace sys {

// The prefix named by $WINEPREFIX, else "~/.wine" ($HOME/.wine). Not checked for existence.
std::filesystem::path DefaultWinePrefix();

// What a failed registry read lacked, so a caller can stay silent about a missing key and
// report a missing or unusable value.
enum class RegistryFailure {
  kNoRegistry,  // no prefix, no "system.reg", or a file that is not a registry
  kNoKey,       // the key is not there
  kNoValue,     // the key is there, the value is not
  kBadValue,    // the value is there but is not a string this reader understands
};

// Reads the string value `name` of the key `key` under the local machine (for example
// "SOFTWARE\OSTVANE\Korrandal" and "GAMEDIR") from `prefix`/system.reg. Keys and value
// names compare without regard to ASCII case; an empty name is the key's default value.
// For a key under "Software\", the 32-bit view "Software\Wow6432Node\..." is tried first,
// as a 32-bit program on a 64-bit prefix sees it, then the key itself. Plain strings and
// expandable strings (str(2):) are read, with the file's escapes (\\ \" \n \t \r \a \b \e
// \f \v, octal \ooo and \xHHHH) decoded, characters outside ASCII as UTF-8. Any other
// value type or a malformed string is kBadValue. Never throws; `failure`, when given,
// receives the kind of failure.
Result<std::string> ReadMachineString(const std::filesystem::path& prefix, std::string_view key,
                                      std::string_view name, RegistryFailure* failure = nullptr);

// Maps a Windows path such as "C:\Games\Korrandal\" to the Linux path it names in `prefix`:
// the drive letter through the prefix's "dosdevices/<letter>:" link, the rest with '/' and
// matched without regard to case as far as it exists (a trailing separator is kept). Fails
// for a path without a drive letter or a drive the prefix does not map.
Result<std::filesystem::path> MapWindowsPath(const std::filesystem::path& prefix,
                                             std::string_view windowsPath);

// The reverse of MapWindowsPath: the Windows path ("Z:\home\me\level\") under which programs
// run in `prefix` see the Linux path `linuxPath`. The drive is the one among the prefix's
// "dosdevices/<letter>:" links whose folder holds the path most closely (the longest target
// first, so "C:" wins over a "Z:" that maps the whole file system); the letter is written in
// capitals and the rest with '\'. A trailing '/' becomes a trailing '\'. A relative path is taken
// from the current folder. Fails when no drive of the prefix holds the path.
Result<std::string> ToWindowsPath(const std::filesystem::path& prefix,
                                  const std::filesystem::path& linuxPath);

}  // namespace sys
