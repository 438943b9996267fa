// Mesh streams: what a well-formed stream decodes to, and clear refusals
// of hostile ones (bad parameters, decode arrays, truncation, huge counts).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "quelmir/shading/qlm_mesh_reader.h"
#include "shading_case.h"

namespace mesh_reader_test {

namespace {

using namespace ras;
using namespace shading_test;

TMeshStreamParams Params(int bpc, int flag_bits, std::vector<float> decode) {
  TMeshStreamParams p;
  p.bits_per_coordinate = bpc;
  p.bits_per_component = 8;
  p.bits_per_flag = flag_bits;
  p.components = 3;
  p.decode = std::move(decode);
  return p;
}

// Limits come in pairs: x, y, then one pair per colour component, so RGB takes 10 values.
const std::vector<float> kRGBDecode = {0, 100, 0, 100, 0, 1, 0, 1, 0, 1};

std::string FreeFormData(int vertices) {
  BitWriter w;
  for (int i = 0; i < vertices; ++i) {
    // Six bytes a vertex: the first three start a triangle with flag 0 and the later ones extend
    // it with flag 2. Vertex 4 is written as 2, 40, 80, 255, 0, 4.
    w.Put(i < 3 ? 0 : 2, 8);
    w.Put(std::uint32_t(i * 10), 8);
    w.Put(std::uint32_t(i * 20 % 256), 8);
    w.Put(255, 8), w.Put(0, 8), w.Put(std::uint32_t(i), 8);
  }
  return w.Data();
}

bool Read(const std::string& data, const TMeshStreamParams& p, TShading& s, std::string* error) {
  return ReadMeshStream(reinterpret_cast<const std::uint8_t*>(data.data()), data.size(), p, s,
                        error);
}

TEST(MeshReader, FreeFormTrianglesShareEdgesByFlag) {
  auto colors = DirectColors(FAMILY_RGB);
  TShading s;
  s.type = 4;
  s.colors = colors.get();
  std::string error;
  ASSERT_TRUE(Read(FreeFormData(5), Params(8, 8, kRGBDecode), s, &error)) << error;
  ASSERT_EQ(s.vertices.size(), 5u);
  ASSERT_EQ(s.triangles.size(), 3u);
  // Flag 2 keeps the first and third vertex of the previous triangle.
  EXPECT_EQ(s.triangles[1], (std::array<std::int32_t, 3>{0, 2, 3}));
  // Vertex 0 stays in each triangle, so a run of flag 2 makes a fan: 0 1 2, then 0 2 3, then 0 3
  // 4.
  EXPECT_EQ(s.triangles[2], (std::array<std::int32_t, 3>{0, 3, 4}));
  EXPECT_FLOAT_EQ(s.vertices[1].x, 10 * 100.0f / 255);
  EXPECT_EQ(s.vertices[1].colour[0], 255 << 8);  // device bytes x 256
  EXPECT_EQ(s.vertices[4].colour[2], 4 << 8);
  EXPECT_EQ(s.channels, 3);
}

TEST(MeshReader, LatticeRowsBecomeTwoTrianglesPerCell) {
  auto colors = ExponentialColors(FAMILY_GRAY);
  TShading s;
  s.type = 5;
  s.colors = colors.get();
  // The decode array holds one pair after x and y although components stays 3: with these colours
  // a vertex carries one parameter, here with limits 2 to 4.
  TMeshStreamParams p = Params(8, 0, {0, 10, 0, 10, 2, 4});
  p.vertices_per_row = 3;
  BitWriter w;
  // The byte 255 decodes to t = 4, the top of the range, and is stored as 255 * 256 = 65280.
  for (int i = 0; i < 7; ++i) w.Put(std::uint32_t(i), 8), w.Put(std::uint32_t(i), 8), w.Put(255, 8);
  std::string error;
  ASSERT_TRUE(Read(w.Data(), p, s, &error)) << error;
  EXPECT_EQ(s.vertices.size(), 7u);
  EXPECT_EQ(s.triangles.size(), 4u);  // two full rows of three; the seventh vertex is left over
  // The stream's t range is kept so that functions see t itself.
  EXPECT_EQ(s.vertices[0].colour[0], 65280);
  EXPECT_FLOAT_EQ(s.sample_range[0], 2);
  EXPECT_FLOAT_EQ(s.sample_range[1], 4);
}

TEST(MeshReader, PatchesContinueAlongASharedEdge) {
  auto colors = DirectColors(FAMILY_GRAY);
  TShading s;
  s.type = 6;
  s.colors = colors.get();
  TMeshStreamParams p = Params(8, 8, {0, 255, 0, 255, 0, 1});
  p.components = 1;
  BitWriter w;
  // Flag 0 starts a patch with 12 points and 4 corner colours, 29 bytes with its flag. The next
  // patch has flag 1 and brings only 8 points and 2 colours, 19 bytes, as the rest comes from its
  // neighbour.
  w.Put(0, 8);
  for (int i = 0; i < 12; ++i) w.Put(std::uint32_t(i), 8), w.Put(std::uint32_t(100 + i), 8);
  for (int i = 0; i < 4; ++i) w.Put(std::uint32_t(10 * (i + 1)), 8);
  w.Put(1, 8);
  for (int i = 0; i < 8; ++i) w.Put(std::uint32_t(50 + i), 8), w.Put(std::uint32_t(150 + i), 8);
  w.Put(77, 8), w.Put(88, 8);
  std::string error;
  ASSERT_TRUE(Read(w.Data(), p, s, &error)) << error;
  ASSERT_EQ(s.patches.size(), 2u);
  const TMeshPatch& a = s.patches[0];
  const TMeshPatch& b = s.patches[1];
  // Flag 1: the first patch's P(0,3), P(1,3), P(2,3), P(3,3) and the
  // colours of its corners 1 and 2.
  EXPECT_FLOAT_EQ(b.row[0].x[0], a.row[0].x[3]);
  EXPECT_FLOAT_EQ(b.row[0].x[1], a.row[1].x[3]);
  EXPECT_FLOAT_EQ(b.row[0].x[3], a.row[3].x[3]);
  // row[k].colour belongs to corner k of the patch, not to the points of row k. Corners 1 and 2 of
  // the first patch hold 20 and 30 times 256.
  EXPECT_EQ(b.row[0].colour[0], a.row[1].colour[0]);
  EXPECT_EQ(b.row[1].colour[0], a.row[2].colour[0]);
  EXPECT_EQ(b.row[2].colour[0], 77 << 8);
  // Coons inner points come from the boundary: a flat grid stays flat.
  EXPECT_TRUE(std::isfinite(a.row[1].x[1]));
}

TEST(MeshReader, TruncatedDataKeepsWhatWasComplete) {
  auto colors = DirectColors(FAMILY_RGB);
  const std::string data = FreeFormData(4);
  // Each cut length is tried, from an empty stream, which still reads successfully, to one byte
  // short of the end. A cut of 20 bytes gives 20 / 6 = 3 vertices and 1 triangle.
  for (std::size_t cut = 0; cut < data.size(); ++cut) {
    TShading s;
    s.type = 4;
    s.colors = colors.get();
    std::string error;
    ASSERT_TRUE(Read(data.substr(0, cut), Params(8, 8, kRGBDecode), s, &error));
    EXPECT_EQ(s.vertices.size(), cut / 6);
    EXPECT_EQ(s.triangles.size(), cut / 6 >= 3 ? cut / 6 - 2 : 0u);
  }
}

TEST(MeshReader, RefusesHostileParametersWithTheirMessage) {
  auto colors = DirectColors(FAMILY_RGB);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Row {
    int type, bpc, flag_bits, per_row;
    // Three components need 10 limits, so arrays of 4 and 8 are too short; NaN and infinite limits
    // are refused with the same message.
    std::vector<float> decode;
    const char* message;
  } rows[] = {
      {4, 0, 8, 0, kRGBDecode, "Gouraud Shading contains invalid parameters!"},
      {4, 33, 8, 0, kRGBDecode, "Gouraud Shading contains invalid parameters!"},
      {4, 1000000, 8, 0, kRGBDecode, "Gouraud Shading contains invalid parameters!"},
      {4, 8, 0, 0, kRGBDecode, "Gouraud Shading contains invalid parameters!"},
      {5, 8, 0, 0, kRGBDecode, "Gouraud Shading contains invalid parameters!"},
      {6, 8, 0, 0, kRGBDecode, "Coons Patch Shading contains invalid parameters!"},
      {7, -5, 8, 0, kRGBDecode, "Tensor Product Shading contains invalid paramters!"},
      {4, 8, 8, 0, {0, 1, 0, 1}, "Shading contains an invalid decode array!"},
      {6, 8, 8, 0, {0, 1, 0, 1, 0, 1, 0, 1}, "Shading contains an invalid decode array!"},
      {4, 8, 8, 0, {0, nan, 0, 1, 0, 1, 0, 1, 0, 1}, "Shading contains an invalid decode array!"},
      {4, 8, 8, 0, {0, 1, 0, INFINITY, 0, 1, 0, 1, 0, 1}, "Shading contains an invalid decode array!"},
  };
  for (const Row& r : rows) {
    TShading s;
    s.type = r.type;
    s.colors = colors.get();
    TMeshStreamParams p = Params(r.bpc, r.flag_bits, r.decode);
    p.vertices_per_row = r.per_row;
    std::string error;
    EXPECT_FALSE(Read(FreeFormData(6), p, s, &error)) << r.type << " " << r.bpc;
    // The text is compared whole, including the spelling "paramters" for type 7, so changing a
    // message in the reader means changing it here.
    EXPECT_EQ(error, r.message) << r.type << " " << r.bpc;
    // A refused stream leaves no partial mesh behind.
    EXPECT_TRUE(s.vertices.empty() && s.triangles.empty() && s.patches.empty());
  }
}

TEST(MeshReader, FirstPatchMustStartFresh) {
  auto colors = DirectColors(FAMILY_GRAY);
  TShading s;
  s.type = 7;
  s.colors = colors.get();
  TMeshStreamParams p = Params(8, 8, {0, 1, 0, 1, 0, 1});
  p.components = 1;
  // The first flag byte is 1, which asks for an edge of a previous patch when there is none yet.
  // The parameters are valid here, so the refusal comes from the data and has its own message.
  const std::string data(64, '\x01');
  std::string error;
  EXPECT_FALSE(Read(data, p, s, &error));
  EXPECT_EQ(error, "Shading contains invalid patch data!");
}

TEST(MeshReader, HugeMeshIsRefusedNotGrownWithoutBound) {
  auto colors = DirectColors(FAMILY_GRAY);
  TShading s;
  s.type = 5;
  s.colors = colors.get();
  TMeshStreamParams p = Params(1, 0, {0, 1, 0, 1, 0, 1});
  p.bits_per_component = 1;
  p.components = 1;
  p.vertices_per_row = 2;
  // Three bits per vertex: 1.6 MB hold more vertices than a mesh may have.
  const std::string data(std::size_t(kMaxMeshElements) * 3 / 8 + 64, '\x55');
  std::string error;
  EXPECT_FALSE(Read(data, p, s, &error));
  EXPECT_EQ(error, "Out of Memory!");
  // The 64 spare bytes hold about 170 vertices beyond the limit, so the reader must run into it,
  // and it has to drop the vertices gathered until then.
  EXPECT_TRUE(s.vertices.empty());
}

}  // namespace

}  // namespace mesh_reader_test
