#include "layers/LayerFile.h"

#include <cmath>
#include <limits>

#include "layers/LayerKinds.h"
#include "layers/LayerUi.h"
#include "platform/system/Numbers.h"
#include "platform/system/Path.h"

namespace {

// The characters a layer's name may not hold, as they are not allowed in file names.
constexpr std::string_view kForbidden = "!$\\/:*?<>|";

constexpr char kNoNameQuestion[] = "Layer has no name.\n\nName it 'NoName'?";
constexpr char kForbiddenQuestion[] =
    "Layer name can't contain the following characters:\n\n  ! $ \\ / : * ? < > |\n\nWould you "
    "like to replace them by underscores?";

// The longest file name the file systems the editor runs on keep.
constexpr std::size_t kFileNameLimit = 255;

std::string Shown(std::string_view text) {
  // A reason quotes at most the start of a long line.
  constexpr std::size_t kShown = 40;
  return sys::Quoted(text.size() > kShown ? std::string(text.substr(0, kShown)) + "..."
                                          : std::string(text));
}

}  // namespace

std::filesystem::path LibraryFolder() { return std::filesystem::current_path() / "library"; }

// ---- LayerReader ----

LayerReader::LayerReader(sys::LineReader& lines, const TerrainLink& terrain)
    : lines_(lines), terrain_(terrain) {}

std::optional<std::string> LayerReader::NextLine() {
  if (atEnd_ || refusal_) return std::nullopt;
  std::string line;
  if (!lines_.ReadLine(line)) {
    atEnd_ = true;
    return std::nullopt;
  }
  ++lineNumber_;
  if (line.size() > kLayerLineLimit) line.resize(kLayerLineLimit);
  return line;
}

std::string LayerReader::Text() { return NextLine().value_or(std::string()); }

float LayerReader::Float() {
  const std::string line = Text();
  const double value = sys::Atof(line);
  const float single = static_cast<float>(value);
  if (!std::isfinite(value) || !std::isfinite(single)) {
    Refuse(Shown(line) + " is not a finite number");
    return 0.0f;
  }
  return single;
}

std::int32_t LayerReader::Int() { return sys::Atol(Text()); }

std::uint32_t LayerReader::Seed() {
  // The leading sign and digits, taken modulo 2^32 as the generator takes its seed.
  const std::string line = Text();
  std::size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  bool negative = false;
  if (i < line.size() && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';
  std::uint32_t value = 0;
  for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
    value = value * 10u + static_cast<std::uint32_t>(line[i] - '0');
  }
  return negative ? 0u - value : value;
}

std::uint32_t LayerReader::Color() { return static_cast<std::uint32_t>(Int()); }

bool LayerReader::Flag() { return Int() != 0; }

sys::Result<std::unique_ptr<Layer>> LayerReader::Child() { return ReadLayer(*this); }

sys::Error LayerReader::Refuse(const std::string& what) {
  if (!refusal_) refusal_ = sys::Fail("line " + std::to_string(lineNumber_) + ": " + what);
  return *refusal_;
}

sys::Status LayerReader::Status() const {
  if (refusal_) return *refusal_;
  return {};
}

// ---- The factory and the readers ----

std::unique_ptr<Layer> CreateLayer(std::string_view keyword, const TerrainLink& terrain) {
  if (keyword == "color") return std::make_unique<PlainColorLayer>();
  if (keyword == "noise") return std::make_unique<NoiseSelectorLayer>();
  if (keyword == "height") return std::make_unique<HeightSelectorLayer>(terrain);
  if (keyword == "slope") return std::make_unique<SlopeSelectorLayer>(terrain);
  if (keyword == "stripe") return std::make_unique<StripeSelectorLayer>();
  if (keyword == "adjust") return std::make_unique<ColorAdjustLayer>();
  if (keyword == "transform") return std::make_unique<TransformLayer>();
  return nullptr;
}

std::unique_ptr<Layer> MakeNewLayer(std::string_view keyword, const TerrainLink& terrain) {
  std::unique_ptr<Layer> layer = CreateLayer(keyword, terrain);
  if (layer) layer->SetNewValues();
  return layer;
}

sys::Result<std::unique_ptr<Layer>> ReadLayer(LayerReader& in) {
  if (sys::Status kept = in.Status(); !kept) return kept.error();
  const std::optional<std::string> keyword = in.NextLine();
  if (!keyword) return in.Refuse("the file ends where a layer should begin");
  if (in.depth_ >= kLayerDepthLimit) {
    return in.Refuse("layers nested deeper than " + std::to_string(kLayerDepthLimit));
  }
  std::unique_ptr<Layer> layer = CreateLayer(*keyword, in.Terrain());
  if (!layer) return in.Refuse(Shown(*keyword) + " is not a kind of layer");
  ++in.depth_;
  const sys::Status read = layer->Read(in);
  --in.depth_;
  if (!read) return read.error();
  return layer;
}

namespace {

sys::Result<std::unique_ptr<Layer>> ReadLibrary(sys::LineReader& lines,
                                                const TerrainLink& terrain) {
  LayerReader in(lines, terrain);
  const std::optional<std::string> tag = in.NextLine();
  if (!tag) return sys::Fail("line 1: the file is empty");
  if (*tag != kLayerFileTag) {
    return in.Refuse(Shown(*tag) + " where a layer file begins with \"layer.1.0\"");
  }
  return ReadLayer(in);
}

}  // namespace

sys::Result<std::unique_ptr<Layer>> ReadLibraryText(std::string text, const TerrainLink& terrain) {
  sys::LineReader lines = sys::LineReader::FromString(std::move(text));
  return ReadLibrary(lines, terrain);
}

sys::Result<std::unique_ptr<Layer>> ReadLibraryFile(const std::filesystem::path& path,
                                                    const TerrainLink& terrain) {
  auto lines = sys::LineReader::Open(path);
  if (!lines) return lines.error();
  auto layer = ReadLibrary(*lines, terrain);
  if (!layer) return sys::Fail(path.filename().string() + ", " + layer.reason());
  if (lines->Failed()) return sys::Fail(path.filename().string() + " could not be read");
  return layer;
}

// ---- Saving ----

sys::Status Layer::SaveToLibrary() {
  LayerUi& ui = GetLayerUi();
  if (name.empty()) {
    if (!ui.Ask("Warning", kNoNameQuestion)) return sys::Fail("the layer has no name");
    name = "NoName";
  }
  if (name.find_first_of(kForbidden) != std::string::npos) {
    if (!ui.Ask("Warning", kForbiddenQuestion)) {
      return sys::Fail("the layer's name holds characters a file name cannot");
    }
    for (char& c : name) {
      if (kForbidden.find(c) != std::string_view::npos) c = '_';
    }
  }
  const std::string fileName = name + ".txt";
  auto report = [&](const std::string& why) {
    ui.ShowError("Error", "The layer \"" + name + "\" was not saved to the library.\n\n" + why);
    return sys::Fail(why);
  };
  if (fileName.size() > kFileNameLimit) {
    return report("Its name is too long for a file name: " + std::to_string(fileName.size()) +
                  " bytes with \".txt\", at most " + std::to_string(kFileNameLimit) + ".");
  }
  if (sys::Status usable = sys::CheckUserName(fileName); !usable) return report(usable.reason());
  auto folder = sys::CreateFolders(LibraryFolder());
  if (!folder) return report(folder.reason());
  const sys::Status written = sys::WriteFileAtomic(*folder / fileName, [&](std::ostream& out) {
    sys::LineWriter writer(out);
    writer.Line(kLayerFileTag);
    Write(writer);
    return true;
  });
  if (!written) return report(written.reason());
  return {};
}
