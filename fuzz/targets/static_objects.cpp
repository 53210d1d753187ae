// libFuzzer: -max_len=2048
//
// A level's "staticObjects.con" read from memory, written as the editor writes it, and read
// again: the objects come back in the same order with the same template names and colours, the
// reader announces each ("object<-new " in the log), and writing them again gives the same text
// (a file the editor wrote is a fixed point).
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
  void Read(std::string text) {
    auto lines = sys::LineReader::FromString(std::move(text));
    manager.ReadStaticObjectLines(lines);
  }
  MeshLibrary meshes;
  GeometryTemplateRegistry geometries;
  ObjectManager manager;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Objects first;
  std::size_t announced = 0;
  {
    sys::LogCapture log;
    first.Read(std::string(reinterpret_cast<const char*>(data), size));
    for (const std::string& line : fuzz::TextLines(log.Text())) {
      if (line.starts_with("object<-new ")) ++announced;
    }
  }
  const InstanceList& read = first.manager.staticObjects;
  FUZZ_CHECK(announced == read.size());
  const std::string text = first.manager.StaticObjectsText();

  Objects second;
  second.Read(text);
  const InstanceList& back = second.manager.staticObjects;
  FUZZ_CHECK(back.size() == read.size());
  for (std::size_t i = 0; i < read.size(); ++i) {
    FUZZ_CHECK(back[i]->templateName == read[i]->templateName);
    FUZZ_CHECK(back[i]->color == read[i]->color);
  }
  FUZZ_CHECK(second.manager.StaticObjectsText() == text);
  return 0;
}
