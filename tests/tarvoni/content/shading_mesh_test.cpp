// Shadings prepared for painting: checks of function counts and coordinates,
// and the triangle and patch meshes decoded from mesh data, with the
// messages that damaged data leaves in the log.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/drv_errlog.h"
#include "tarvoni/colour/pdf_colorspace.h"
#include "tarvoni/colour/pdf_function.h"
#include "tarvoni/content/pdf_shading.h"

namespace shading_mesh_test {

using namespace Tarvoni;

namespace {

class ShadingMesh : public ::testing::Test {
 protected:
  // A ramp from 0 to 1 for every one of comps components.
  IPDFFunction* Ramp(std::int32_t comps) {
    auto f = std::make_unique<CExponentialFunction>();
    EXPECT_EQ(f->SetColorRange(1, 0, 0xFFFFFFFFu, comps), 0);
    functions.push_back(std::move(f));
    return functions.back().get();
  }
  // A mesh shading over 8-bit coordinates 0..255 with the given data.
  void Mesh(std::int32_t type, IPDFColorSpace* space, const std::vector<std::uint8_t>& data, std::uint32_t flagBits = 8) {
    s->ShadingType = type;
    s->ColorSpace = space;
    s->BitsPerCoordinate = 8;
    s->BitsPerComponent = 8;
    s->BitsPerFlag = flagBits;
    s->Domain = {0, 255, 0, 255};
    const std::int32_t n = s->Functions.empty() ? space->GetNumComponents() : 1;
    for (std::int32_t i = 0; i < n; ++i) {
      s->Domain.push_back(0);
      s->Domain.push_back(1);
    }
    s->MeshData().Write(data.data(), static_cast<std::uint32_t>(data.size()));
  }
  std::string LastMessage() const {
    const DOCDRV::TErrLogEntry* e = log.Entry(log.Count() - 1);
    return e ? e->Message : "";
  }
  bool Prepare() { return s->PrepareRender(log, soRGB, nullptr); }

  CRGBColorSpace rgb{nullptr};
  CGrayColorSpace gray{nullptr};
  std::vector<std::unique_ptr<IPDFFunction>> functions;
  std::unique_ptr<CPDFShading> s = std::make_unique<CPDFShading>();
  DOCDRV::CErrLog log;
};

TEST_F(ShadingMesh, FreeFormTrianglesFollowTheEdgeFlags) {
  // flag, x, y, r, g, b per vertex; the flags of vertices 1 and 2 do not count.
  Mesh(stFreeFormMesh, &rgb, {0, 0, 0, 255, 0, 0, 7, 10, 0, 0, 255, 0, 7, 0, 10, 0, 0, 255,
                              1, 10, 10, 255, 255, 255, 2, 20, 20, 0, 0, 0});
  ASSERT_TRUE(Prepare()) << LastMessage();
  ASSERT_EQ(s->Vertices().size(), 5u);
  const std::vector<std::vector<std::uint32_t>> want = {{0, 1, 2}, {1, 2, 3}, {1, 3, 4}};
  ASSERT_EQ(s->Triangles().size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i)
    EXPECT_EQ((std::vector<std::uint32_t>{s->Triangles()[i].V[0], s->Triangles()[i].V[1], s->Triangles()[i].V[2]}), want[i]);
  // Colours are converted once, into the output model, 8 bits shifted up.
  EXPECT_EQ(s->Vertices()[0].Color[0], 0xFF00);
  EXPECT_EQ(s->Vertices()[0].Color[1], 0);
  EXPECT_EQ(s->Vertices()[1].Color[1], 0xFF00);
  EXPECT_FLOAT_EQ(s->Vertices()[4].X, 20);
  EXPECT_EQ(s->InterpolatedComponents(), 3);
  EXPECT_TRUE(s->IsPrepared());
}

TEST_F(ShadingMesh, LatticeUsesFullRowsOnly) {
  struct Case {
    std::uint32_t vertices;
    std::uint32_t perRow;
    std::size_t triangles;
  };
  // Rows of one vertex enclose no area: the mesh is ready and paints nothing.
  for (const Case c : {Case{12, 4, 12}, Case{11, 4, 6}, Case{3, 4, 0}, Case{4, 1, 0}}) {
    SCOPED_TRACE(std::to_string(c.vertices) + " vertices, " + std::to_string(c.perRow) + " per row");
    std::vector<std::uint8_t> data;
    for (std::uint32_t v = 0; v < c.vertices; ++v) data.insert(data.end(), {std::uint8_t(v % 4 * 10), std::uint8_t(v / 4 * 10), 128});
    s = std::make_unique<CPDFShading>();
    Mesh(stLatticeFormMesh, &gray, data, c.perRow);
    ASSERT_TRUE(Prepare()) << LastMessage();
    EXPECT_EQ(log.Count(), 0);
    EXPECT_EQ(s->Vertices().size(), c.vertices);
    EXPECT_EQ(s->Triangles().size(), c.triangles);
    if (c.triangles >= 2) {
      EXPECT_EQ(s->Triangles()[1].V[0], 1u);
      EXPECT_EQ(s->Triangles()[1].V[1], 4u);
      EXPECT_EQ(s->Triangles()[1].V[2], 5u);
    }
    EXPECT_EQ(s->InterpolatedComponents(), 3);
  }
}

TEST_F(ShadingMesh, WithFunctionsVerticesCarryTheParametricValue) {
  s->Functions.push_back(Ramp(3));
  Mesh(stFreeFormMesh, &rgb, {0, 0, 0, 255, 0, 5, 0, 128, 0, 0, 5, 0});
  ASSERT_TRUE(Prepare()) << LastMessage();
  ASSERT_EQ(s->Vertices().size(), 3u);
  EXPECT_EQ(s->Vertices()[0].Color[0], 65280);
  EXPECT_EQ(s->Vertices()[1].Color[0], 32768);
  EXPECT_EQ(s->FunctionInputs(), 1);
  EXPECT_EQ(s->FunctionOutputs(), 3);
}

TEST_F(ShadingMesh, DamagedMeshesFailWithTheirMessage) {
  struct Case {
    const char* name;
    std::int32_t type;
    void (*Break)(CPDFShading&);
    std::vector<std::uint8_t> data;
    const char* message;
  };
  const Case cases[] = {
      {"decode array of 34 entries", stFreeFormMesh, [](CPDFShading& x) { x.Domain.resize(34, 0.f); }, {0, 0, 0, 0},
       "Shading contains an invalid decode array!"},
      {"short decode array", stLatticeFormMesh, [](CPDFShading& x) { x.Domain.resize(4); }, {0, 0, 0},
       "Shading contains an invalid decode array!"},
      {"coordinate bits 0", stFreeFormMesh, [](CPDFShading& x) { x.BitsPerCoordinate = 0; }, {},
       "Gouraud Shading contains invalid parameters!"},
      {"coordinate bits 33", stCoonsPatchMesh, [](CPDFShading& x) { x.BitsPerCoordinate = 33; }, {},
       "Coons Patch Shading contains invalid parameters!"},
      {"tensor flag bits 0", stTensorPatchMesh, [](CPDFShading& x) { x.BitsPerFlag = 0; }, {},
       "Tensor Product Shading contains invalid paramters!"},
      // Counts that the 32 bits of the file's number make negative cannot be
      // read; nor can components of 0 bits (scaled by 2^0 - 1 = 0).
      {"component bits 0", stFreeFormMesh, [](CPDFShading& x) { x.BitsPerComponent = 0; }, {0, 0, 0, 0},
       "Gouraud Shading contains invalid parameters!"},
      {"patch component bits -1", stTensorPatchMesh, [](CPDFShading& x) { x.BitsPerComponent = -1; }, {0, 0, 0, 0},
       "Tensor Product Shading contains invalid paramters!"},
      {"flag bits -8", stFreeFormMesh, [](CPDFShading& x) { x.BitsPerFlag = static_cast<std::uint32_t>(-8); },
       {0, 0, 0, 0}, "Gouraud Shading contains invalid parameters!"},
      {"flag bits 4000000000", stFreeFormMesh, [](CPDFShading& x) { x.BitsPerFlag = 4000000000u; }, {0, 0, 0, 0},
       "Gouraud Shading contains invalid parameters!"},
      {"first patch continues nothing", stCoonsPatchMesh, [](CPDFShading&) {}, {1, 0, 0, 0},
       "Shading contains invalid patch data!"},
      {"unknown type", 8, [](CPDFShading&) {}, {}, "Skipped unknown shading type!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s = std::make_unique<CPDFShading>();
    s->SetObjNum(12);
    Mesh(c.type, &gray, c.data);
    c.Break(*s);
    const std::int32_t before = log.Count();
    EXPECT_FALSE(Prepare());
    EXPECT_EQ(LastMessage(), c.message);
    // Logged with the shading's object number and without offset.
    EXPECT_EQ(log.Entry(log.Count() - 1)->ObjNum, 12);
    EXPECT_EQ(log.Entry(log.Count() - 1)->Offset, -1);
    EXPECT_TRUE(s->PreparationFailed());
    // A failed shading is not tried again, and not logged again.
    EXPECT_FALSE(Prepare());
    EXPECT_EQ(log.Count(), before + 1);
  }
}

// Bits written most significant first, each vertex or patch from a byte
// boundary.
class CBitPacker {
 public:
  void Put(std::uint64_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
      m_Byte = std::uint8_t(m_Byte << 1 | (i < 64 ? (value >> i) & 1 : 0));
      if (++m_Used == 8) Flush();
    }
  }
  void Align() {
    if (m_Used) Put(0, 8 - m_Used);
  }
  std::vector<std::uint8_t> Bytes() {
    Align();
    return m_Bytes;
  }

 private:
  void Flush() {
    m_Bytes.push_back(m_Byte);
    m_Byte = 0;
    m_Used = 0;
  }
  std::vector<std::uint8_t> m_Bytes;
  std::uint8_t m_Byte = 0;
  int m_Used = 0;
};

// Flags and components wider than 32 bits are read whole, so that every
// value after them is read where it lies; the value is their low 32 bits,
// a component scaled by 2^bits - 1.
TEST_F(ShadingMesh, WideFlagsAndComponentsAreReadWhole) {
  const struct {
    const char* name;
    std::int32_t type;
    int flagBits, componentBits;
  } cases[] = {
      {"free-form, flags and components of 33 bits", stFreeFormMesh, 33, 33},
      {"free-form, components of 64 bits", stFreeFormMesh, 8, 64},
      {"Coons patch, components of 40 bits", stCoonsPatchMesh, 8, 40},
  };
  const std::uint8_t order[12][2] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 3}, {2, 3},
                                     {3, 3}, {3, 2}, {3, 1}, {3, 0}, {2, 0}, {1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Component values: the top bit only (its low 32 bits are 0), and the
    // low 32 bits all set (2^32 - 1 of 2^bits - 1).
    const std::uint64_t top = c.componentBits < 64 ? std::uint64_t(1) << (c.componentBits - 1) : std::uint64_t(1) << 63;
    const std::uint64_t low = 0xFFFFFFFFu;
    CBitPacker bits;
    if (c.type == stFreeFormMesh) {
      // Flags 0, x, x, 1: two triangles; vertex k at (10 k, 20 k).
      const std::uint32_t flags[4] = {0, 5, 6, 1};
      for (int k = 0; k < 4; ++k) {
        bits.Put(flags[k], c.flagBits);
        bits.Put(std::uint64_t(10 * k), 8);
        bits.Put(std::uint64_t(20 * k), 8);
        bits.Put(k % 2 ? low : top, c.componentBits);
        bits.Align();
      }
    } else {
      bits.Put(0, c.flagBits);
      for (const auto& p : order) bits.Put(p[0] * 10u, 8), bits.Put(p[1] * 10u, 8);
      for (int k = 0; k < 4; ++k) bits.Put(k % 2 ? low : top, c.componentBits);
    }
    s = std::make_unique<CPDFShading>();
    Mesh(c.type, &gray, bits.Bytes(), static_cast<std::uint32_t>(c.flagBits));
    s->BitsPerComponent = c.componentBits;
    ASSERT_TRUE(Prepare()) << LastMessage();
    EXPECT_EQ(log.Count(), 0);
    const double lowShare = 4294967295.0 / (std::ldexp(1.0, c.componentBits) - 1.0);
    const int lowGray = static_cast<int>(lowShare * 255.0 + 0.5);
    auto grayOf = [](std::uint16_t colour) { return colour >> 8; };
    if (c.type == stFreeFormMesh) {
      ASSERT_EQ(s->Vertices().size(), 4u);
      EXPECT_EQ(s->Triangles().size(), 2u);
      for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(s->Vertices()[k].X, 10.0f * k);
        EXPECT_FLOAT_EQ(s->Vertices()[k].Y, 20.0f * k);
        EXPECT_NEAR(grayOf(s->Vertices()[k].Color[0]), k % 2 ? lowGray : 0, 1) << k;
      }
    } else {
      ASSERT_EQ(s->Patches().size(), 1u);
      EXPECT_FLOAT_EQ(s->Patches()[0].X[3][3], 30.0f);
      EXPECT_FLOAT_EQ(s->Patches()[0].Y[1][0], 0.0f);
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(grayOf(s->Patches()[0].Color[k][0]), k % 2 ? lowGray : 0, 1) << k;
    }
  }
}

TEST_F(ShadingMesh, CoonsPatchesShareEdgesAndEndAtTruncatedData) {
  // Patch 1: flag 0 with the boundary of a 30 x 30 square on a 10 grid in
  // the standard's order, then four gray corners.
  const std::uint8_t order[12][2] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 3}, {2, 3},
                                     {3, 3}, {3, 2}, {3, 1}, {3, 0}, {2, 0}, {1, 0}};
  std::vector<std::uint8_t> data = {0};
  for (const auto& p : order) data.insert(data.end(), {std::uint8_t(p[0] * 10), std::uint8_t(p[1] * 10)});
  data.insert(data.end(), {0, 85, 170, 255});
  // Patch 2: flag 2 continues from the edge p33 .. p30 with 8 points and 2 colours.
  data.push_back(2);
  for (int k = 0; k < 8; ++k) data.insert(data.end(), {std::uint8_t(40 + k), std::uint8_t(k)});
  data.insert(data.end(), {10, 20});
  // Patch 3 is cut off in its points.
  data.insert(data.end(), {0, 1, 2, 3});
  Mesh(stCoonsPatchMesh, &gray, data);
  ASSERT_TRUE(Prepare()) << LastMessage();
  ASSERT_EQ(s->Patches().size(), 2u);
  const TShadingPatch& first = s->Patches()[0];
  // Interior points of a Coons patch with a regular boundary lie on the grid.
  EXPECT_FLOAT_EQ(first.X[1][1], 10);
  EXPECT_FLOAT_EQ(first.Y[1][2], 20);
  EXPECT_FLOAT_EQ(first.X[2][1], 20);
  EXPECT_FLOAT_EQ(first.Y[2][2], 20);
  const TShadingPatch& second = s->Patches()[1];
  EXPECT_FLOAT_EQ(second.X[0][0], first.X[3][3]);
  EXPECT_FLOAT_EQ(second.Y[0][3], first.Y[3][0]);
  EXPECT_EQ(second.Color[0][0], first.Color[2][0]);
  EXPECT_EQ(second.Color[1][0], first.Color[3][0]);
  EXPECT_EQ(second.Color[2][0], 10 << 8);
  EXPECT_EQ(first.Color[1][0], 85 << 8);
}

TEST_F(ShadingMesh, FunctionCountsAndCoordinatesAreChecked) {
  struct Case {
    const char* name;
    std::int32_t type;
    std::size_t functions;
    std::size_t coords;
    bool prepares;
    const char* message;
  };
  const Case cases[] = {
      {"axial with 3 coordinates", stAxial, 1, 3, false, "Missing shading coords!"},
      {"axial with 4 coordinates", stAxial, 1, 4, true, ""},
      {"radial with two functions for RGB", stRadial, 2, 6, false, "Invalid shading function!"},
      {"radial with three functions for RGB", stRadial, 3, 6, true, ""},
      {"radial with 5 coordinates", stRadial, 1, 5, false, "Missing shading coords!"},
      {"function-based with two functions for RGB", stFunctionBased, 2, 0, false, "Invalid shading function!"},
      {"axial without function", stAxial, 0, 4, false, "Invalid shading function!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s = std::make_unique<CPDFShading>();
    s->ShadingType = c.type;
    s->ColorSpace = &rgb;
    for (std::size_t i = 0; i < c.functions; ++i) s->Functions.push_back(Ramp(c.functions == 1 ? 3 : 1));
    s->Coords.assign(c.coords, 1.0f);
    EXPECT_EQ(Prepare(), c.prepares);
    if (!c.prepares) {
      EXPECT_EQ(LastMessage(), c.message);
    }
  }
  // Without a colour space nothing can be painted.
  CPDFShading none;
  EXPECT_FALSE(none.PrepareRender(log, soGray, nullptr));
  EXPECT_EQ(LastMessage(), "Missing shading color space!");
}

} // namespace

}  // namespace shading_mesh_test
