#pragma once

#include <filesystem>
#include <fstream>

#include "platform/system/Result.h"

// Opening a file for reading, shared by the whole-file and line readers.
namespace sys::detail {

// A file open for reading in binary mode, and the path it was found at.
struct OpenedFile {
  std::filesystem::path path;
  std::ifstream in;
};

// Opens an existing file, found as ResolveExisting finds it. Refused with a reason when nothing
// matches, when the match is a folder, or when the file cannot be opened.
Result<OpenedFile> OpenExistingFile(const std::filesystem::path& path);

}  // namespace sys::detail
