#pragma once

#include <string>

#include "platform/system/Result.h"

// Naming the file in the reason when reading a file's content fails.
namespace image::detail {

// `result` as it is, or its failure with "path: " in front of the reason.
template <class T>
sys::Result<T> WithPath(const std::string& path, sys::Result<T> result) {
  if (!result) return sys::Fail(path + ": " + result.reason());
  return result;
}

}  // namespace image::detail
