// libFuzzer: -max_len=4096
//
// The six Conquest readers: the input is read as each of the six files in turn (a file of
// templates of each kind and of placed objects of each kind), then all six are loaded from a
// level folder that holds the input under each name. Property: what is written back reads again
// to the same text; a refused input (no script: sys::CheckScriptText) adds nothing; the folder
// load reads what the in-memory reads read.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/support/FuzzSupport.h"
#include "objects/ConquestManager.h"
#include "objects/GeometryTemplate.h"
#include "objects/ObjectManager.h"
#include "platform/system/TextFile.h"
#include "render/MeshLibrary.h"
#include "render/TextureLibrary.h"

namespace {

// The libraries a Conquest manager reaches through its object manager; nothing is ever found in
// them, so reading commits no template.
struct Objects {
  TextureLibrary textures;
  MeshLibrary meshes{textures};
  GeometryTemplateRegistry geometries;
  ObjectManager objects{geometries, meshes};
};

Objects& GetObjects() {
  static Objects* objects = new Objects;  // left to the process's end
  return *objects;
}

// Writes the input as each of the six files of the level folder. The six names are hard links
// to one file, made once and kept open, so one write gives all six the input: the file is
// overwritten from its start and cut to the input's length. The folder is spelled as the load
// names it: finding names without regard to case does not depend on the input, and the Conquest
// tests cover it.
void WriteLevelFiles(const fuzz::Scratch& scratch, std::string_view input) {
  static const int file = [&] {
    const std::string folder = "level/conquest/";
    const std::string first = folder + kConquestFileNames[0];
    scratch.Write(first, "");
    for (const char* name : kConquestFileNames) {
      const std::string path = folder + name;
      if (path != first) FUZZ_CHECK(::link(first.c_str(), path.c_str()) == 0);
    }
    return ::open(first.c_str(), O_WRONLY | O_CLOEXEC);
  }();
  FUZZ_CHECK(file >= 0);
  for (std::size_t done = 0; done < input.size();) {
    const ssize_t wrote =
        ::pwrite(file, input.data() + done, input.size() - done, static_cast<off_t>(done));
    FUZZ_CHECK(wrote > 0);
    done += static_cast<std::size_t>(wrote);
  }
  FUZZ_CHECK(::ftruncate(file, static_cast<off_t>(input.size())) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  ObjectManager& objects = GetObjects().objects;
  const bool refused = !sys::CheckScriptText(input).ok();

  std::string texts[kConquestFileCount];
  for (int k = 0; k < kConquestFileCount; ++k) {
    const auto file = static_cast<ConquestFile>(k);
    std::string once;
    {
      ConquestManager read(objects);
      FUZZ_CHECK(read.ReadConquestText(file, input).ok() == !refused);
      once = read.ConquestText(file);
      if (refused) {
        ConquestManager empty(objects);
        FUZZ_CHECK(once == empty.ConquestText(file));
      }
    }
    ConquestManager again(objects);
    FUZZ_CHECK(again.ReadConquestText(file, once).ok());
    FUZZ_CHECK(again.ConquestText(file) == once);
    texts[k] = std::move(once);
  }

  const fuzz::Scratch& scratch = fuzz::Scratch::Get();
  WriteLevelFiles(scratch, input);
  ConquestManager loaded(objects);
  loaded.LoadConquest(scratch.Path("level/conquest").string());
  for (int k = 0; k < kConquestFileCount; ++k) {
    FUZZ_CHECK(loaded.ConquestText(static_cast<ConquestFile>(k)) == texts[k]);
  }
  return 0;
}
