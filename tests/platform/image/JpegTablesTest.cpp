#include "platform/image/JpegTables.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/image/ImageFile.h"
#include "tests/support/TempDir.h"

namespace image {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A DHT segment with one table of class 0, id 0, whose 16 counts are all `count`, followed by
// as many symbol bytes as the counts add up to.
Bytes Dht(std::uint8_t count) {
  const int symbols = 16 * count;
  const int length = 2 + 17 + symbols;
  Bytes segment(5 + 16 + static_cast<std::size_t>(symbols), 0x01);
  segment[0] = 0xFF;
  segment[1] = 0xC4;
  segment[2] = static_cast<std::uint8_t>(length >> 8);
  segment[3] = static_cast<std::uint8_t>(length);
  segment[4] = 0x00;
  for (std::size_t i = 5; i < 21; ++i) segment[i] = count;
  return segment;
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

const Bytes kSoi = {0xFF, 0xD8};
const Bytes kApp0 = {0xFF, 0xE0, 0x00, 0x06, 0xFF, 0xC4, 0x11, 0x11};  // FF C4 in its payload
const Bytes kSos = {0xFF, 0xDA, 0x00, 0x02};
const Bytes kScanData = {0x12, 0xFF, 0x00, 0x34, 0xFF, 0xD0, 0x56};  // a stuffed zero, a restart

struct JpegCase {
  const char* name;
  Bytes file;
  bool fits;
};

TEST(JpegTables, TablesOfMoreThan256SymbolsAreFound) {
  const JpegCase cases[] = {
      {"not a JPEG file", Join({{0x89, 'P', 'N', 'G'}, Dht(17)}), true},
      {"256 symbols", Join({kSoi, Dht(16)}), true},
      {"272 symbols", Join({kSoi, Dht(17)}), false},
      {"fill bytes before the start", Join({{0xFF, 0xFF, 0xFF}, kSoi, Dht(17)}), false},
      {"after an APP segment whose payload holds FF C4", Join({kSoi, kApp0, Dht(17)}), false},
      {"payloads are skipped", Join({kSoi, kApp0, Dht(1)}), true},
      {"after a scan's entropy-coded data", Join({kSoi, kSos, kScanData, Dht(17)}), false},
      {"after the end of the image", Join({kSoi, {0xFF, 0xD9}, Dht(17)}), true},
      {"cut short: the missing counts read as 0", Join({kSoi, {0xFF, 0xC4, 0x00, 0x13, 0x00}}),
       true},
  };
  for (const JpegCase& c : cases) {
    EXPECT_EQ(JpegHuffmanTablesFit(c.file), c.fits) << c.name;
  }
}

TEST(JpegTables, TheImageLoaderRefusesSuchAFileWithAReason) {
  Bytes jpeg = TempDir::ReadBytes(std::string(MORVANTA_FIXTURES) + "/platform/image/flat16.jpg");
  ASSERT_TRUE(JpegHuffmanTablesFit(jpeg));
  ASSERT_TRUE(DecodeImage(jpeg).ok());
  // The same file with one more table, of 272 symbols, after its start.
  jpeg = Join({kSoi, Dht(17), Bytes(jpeg.begin() + 2, jpeg.end())});
  const auto image = DecodeImage(jpeg);
  ASSERT_FALSE(image.ok());
  EXPECT_NE(image.reason().find("Huffman"), std::string::npos);
  EXPECT_FALSE(ReadImageSize(jpeg).ok());
}

}  // namespace
}  // namespace image
