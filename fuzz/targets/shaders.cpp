// libFuzzer: -max_len=2048
//
// The shader scripts ("*.rs") read into a fresh mesh library from memory. Every subshader the
// reader announces ("shader<-" and its name in the log) is found under that name afterwards, the
// library holds no other, and each holds a lower-case texture name.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "config/ConfigScript.h"
#include "fuzz/support/FuzzSupport.h"
#include "platform/system/Log.h"
#include "platform/system/TextFile.h"
#include "render/MeshLibrary.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static TextureLibrary textures;
  MeshLibrary library(textures);
  sys::LogCapture log;
  auto lines = sys::LineReader::FromString(std::string(reinterpret_cast<const char*>(data), size));
  library.ReadShaderLines(lines);

  constexpr std::string_view kAnnounced = "shader<-";
  std::set<std::string> names;
  // A name may end with a CR, so the log is split at its line ends only.
  std::string_view text = log.Text();
  for (std::size_t end; (end = text.find('\n')) != std::string_view::npos;
       text.remove_prefix(end + 1)) {
    const std::string_view line = text.substr(0, end);
    if (!line.starts_with(kAnnounced)) continue;
    const std::string name(line.substr(kAnnounced.size()));
    names.insert(name);
    FUZZ_CHECK(name.size() <= kMaxScriptLine);
    const Shader* shader = library.FindShader(name);
    FUZZ_CHECK(shader != nullptr);
    for (const char c : shader->texture) FUZZ_CHECK(!(c >= 'A' && c <= 'Z'));
  }
  FUZZ_CHECK(library.ShaderCount() == names.size());
  return 0;
}
