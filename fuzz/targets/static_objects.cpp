// libFuzzer: -max_len=2048
//
// A level's "staticObjects.con" read from memory, written as the editor writes it, and read
// again: the objects come back in the same order with the same template names and colours, the
// reader announces each ("object<-new " in the log), and writing them again gives the same text
// (a file the editor wrote is a fixed point). Bytes that are no script (sys::CheckScriptText) are
// refused and add nothing.
#include <cstdint>
#include <string>

#include "fuzz/support/FuzzSupport.h"
#include "objects/GeometryTemplate.h"
#include "objects/ObjectManager.h"
#include "platform/system/Log.h"
#include "platform/system/TextFile.h"
#include "render/MeshLibrary.h"

namespace {

struct Objects {
  Objects() : meshes(Textures()), manager(geometries, meshes) {}
  static TextureLibrary& Textures() {
    static TextureLibrary textures;
    return textures;
  }
  bool Read(std::string_view text) { return manager.ReadStaticObjectText(text).ok(); }
  MeshLibrary meshes;
  GeometryTemplateRegistry geometries;
  ObjectManager manager;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  Objects first;
  std::size_t announced = 0;
  {
    sys::LogCapture log;
    FUZZ_CHECK(first.Read(input) == sys::CheckScriptText(input).ok());
    for (const std::string& line : fuzz::TextLines(log.Text())) {
      if (line.starts_with("object<-new ")) ++announced;
    }
  }
  const InstanceList& read = first.manager.staticObjects;
  FUZZ_CHECK(announced == read.size());
  const std::string text = first.manager.StaticObjectsText();

  Objects second;
  FUZZ_CHECK(second.Read(text));
  const InstanceList& back = second.manager.staticObjects;
  FUZZ_CHECK(back.size() == read.size());
  for (std::size_t i = 0; i < read.size(); ++i) {
    FUZZ_CHECK(back[i]->templateName == read[i]->templateName);
    FUZZ_CHECK(back[i]->color == read[i]->color);
  }
  FUZZ_CHECK(second.manager.StaticObjectsText() == text);
  return 0;
}
