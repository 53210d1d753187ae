#include "platform/system/TextFile.h"

#include <fstream>
#include <sstream>

#include "platform/system/Numbers.h"
#include "platform/system/OpenFile.h"
#include "platform/system/Path.h"

namespace sys {

Result<LineReader> LineReader::Open(const std::filesystem::path& path) {
  auto file = detail::OpenExistingFile(path);
  if (!file) return file.error();
  return LineReader(std::make_unique<std::ifstream>(std::move(file->in)));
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
