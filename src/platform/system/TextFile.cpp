#include "platform/system/TextFile.h"

#include <fstream>
#include <sstream>

#include "platform/system/Numbers.h"
#include "platform/system/Path.h"

namespace sys {

Result<LineReader> LineReader::Open(const std::filesystem::path& path) {
  auto resolved = ResolveExisting(path);
  if (!resolved) return resolved.error();
  std::error_code ec;
  if (std::filesystem::is_directory(*resolved, ec)) {
    return Fail(Quoted(resolved->string()) + " is a folder");
  }
  auto in = std::make_unique<std::ifstream>(*resolved, std::ios::binary);
  if (!*in) return Fail("cannot open " + Quoted(resolved->string()));
  return LineReader(std::move(in));
}

LineReader LineReader::FromString(std::string text) {
  return LineReader(std::make_unique<std::istringstream>(std::move(text), std::ios::binary));
}

bool LineReader::ReadLine(std::string& line) {
  if (!std::getline(*in_, line)) {
    line.clear();
    return false;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

bool LineReader::Failed() const { return in_->bad(); }

Result<std::vector<std::string>> ReadLines(const std::filesystem::path& path) {
  auto reader = LineReader::Open(path);
  if (!reader) return reader.error();
  std::vector<std::string> lines;
  std::string line;
  while (reader->ReadLine(line)) lines.push_back(line);
  if (reader->Failed()) return Fail("cannot read " + Quoted(path.string()));
  return lines;
}

LineWriter::LineWriter(std::ostream& out) : out_(out) { UseClassicLocale(out_); }

}  // namespace sys
