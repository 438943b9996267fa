/*
 * Turns the packed bits of a mesh shading into vertices and triangles, or into patches of 4 x 4
 * control points. ReadMeshStream checks the parameters first, because the code below it divides by
 * them, shifts by them and indexes with them unchecked. A decoder then pulls flags, points and
 * colours from one bit cursor, so the order of the calls has to match the order of the fields in
 * the stream. Running out of bits ends the loops normally; only a refusal or a lack of memory
 * empties the mesh.
 */
#include "quelmir/shading/qlm_mesh_reader.h"

#include <cmath>
#include <new>

#include "quelmir/pixfmt/qlm_pixel_formats.h"

namespace ras {

namespace {

// Reads bit fields, most significant bit first, never past the end.
class CBitReader {
 public:
  CBitReader(const std::uint8_t* data, std::size_t size) : m_Data(data), m_Bits(size * 8) {}

  // False when fewer than bits remain (nothing is consumed then).
  bool Read(int bits, std::uint32_t* out) {
    // m_Pos never passes m_Bits, so the subtraction cannot wrap. Align keeps this true because
    // m_Bits is a multiple of 8.
    if (bits < 0 || bits > 32 || std::uint64_t(bits) > m_Bits - m_Pos) return false;
    std::uint64_t v = 0;
    for (int i = 0; i < bits; ++i, ++m_Pos)
      v = v << 1 | ((m_Data[m_Pos >> 3] >> (7 - (m_Pos & 7))) & 1u);
    *out = static_cast<std::uint32_t>(v);
    return true;
  }
  // The next field starts on a byte boundary.
  void Align() { m_Pos = (m_Pos + 7) & ~std::uint64_t(7); }

 private:
  const std::uint8_t* m_Data;
  std::uint64_t m_Bits;
  std::uint64_t m_Pos = 0;
};

constexpr char kGouraudParams[] = "Gouraud Shading contains invalid parameters!";
constexpr char kBadDecode[] = "Shading contains an invalid decode array!";
constexpr char kCoonsParams[] = "Coons Patch Shading contains invalid parameters!";
constexpr char kTensorParams[] = "Tensor Product Shading contains invalid paramters!";
constexpr char kBadPatch[] = "Shading contains invalid patch data!";
constexpr char kOutOfMemory[] = "Out of Memory!";

bool Fail(std::string* error, const char* text) {
  if (error) *error = text;
  return false;
}

// Keeps references to the parameters and the shading, so both must outlive it. With functions a
// vertex carries a single parametric value instead of one value per colour component.
class CMeshDecoder {
 public:
  CMeshDecoder(const std::uint8_t* data, std::size_t size, const TMeshStreamParams& p,
               TShading& s)
      : m_Bits(data, size),
        m_P(p),
        m_S(s),
        m_Values(s.colors->HasFunctions() ? 1 : p.components) {}

  int Values() const { return m_Values; }

  // A failure on y leaves x already consumed, so callers must stop reading after false rather than
  // try again.
  bool Point(float* x, float* y) {
    std::uint32_t rx, ry;
    if (!m_Bits.Read(m_P.bits_per_coordinate, &rx) || !m_Bits.Read(m_P.bits_per_coordinate, &ry))
      return false;
    *x = Map(rx, m_P.bits_per_coordinate, 0);
    *y = Map(ry, m_P.bits_per_coordinate, 2);
    return true;
  }

  bool Colour(std::uint16_t out[4]) {
    // Large enough because ReadMeshStream refuses more than 32 components when there are no
    // functions.
    float v[32];
    for (int i = 0; i < m_Values; ++i) {
      std::uint32_t raw;
      if (!m_Bits.Read(m_P.bits_per_component, &raw)) return false;
      v[i] = Map(raw, m_P.bits_per_component, 4 + 2 * i);
    }
    out[0] = out[1] = out[2] = out[3] = 0;
    if (m_S.colors->HasFunctions()) {
      // The place of t within the stream's range, so that any function
      // domain fits the 16-bit channel.
      const double lo = m_P.decode[4], hi = m_P.decode[5];
      const double u = hi != lo ? (double(v[0]) - lo) / (hi - lo) : 0.0;
      // 65280 is 255 * 256, the same scale as the shifted colour bytes below. With a range of 0 to
      // 2, t = 1.5 gives u = 0.75 and the sample 48960.
      out[0] = static_cast<std::uint16_t>(std::trunc(std::fmin(std::fmax(u, 0.0), 1.0) * 65280 + 0.001));
      return true;
    }
    const TSolidColor c = UnpackColor(m_S.colors->Family(), m_S.colors->Convert(v), 255);
    // The colour goes in the high byte, which is what the painters compare when deciding to split;
    // the low byte leaves room for fractions when they average corners.
    for (int k = 0; k < 4; ++k) out[k] = static_cast<std::uint16_t>(c.c[k] << 8);
    return true;
  }

  bool Flag(std::uint32_t* flag) { return m_Bits.Read(m_P.bits_per_flag, flag); }
  void Align() { m_Bits.Align(); }

 private:
  // The largest raw value lands on the upper limit: with 8 bits and a range of 0 to 10, raw 51
  // gives 51 * 10 / 255 = 2. The arithmetic is in double because a float cannot hold every 32-bit
  // raw value.
  float Map(std::uint32_t raw, int bits, std::size_t at) const {
    const double max = bits >= 32 ? 4294967295.0 : double((std::uint64_t(1) << bits) - 1);
    const double lo = m_P.decode[at], hi = m_P.decode[at + 1];
    return float(lo + double(raw) * (hi - lo) / max);
  }

  CBitReader m_Bits;
  const TMeshStreamParams& m_P;
  TShading& m_S;
  int m_Values;
};

bool DecodeUsable(const std::vector<float>& decode, std::size_t needed) {
  const std::size_t count = (decode.size() % 32) & ~std::size_t(1);
  if (count < needed) return false;
  // One NaN or infinity refuses the whole array, since Map would carry it into coordinates or
  // colours.
  for (float v : decode)
    if (!std::isfinite(v)) return false;
  return true;
}

bool ReadTriangles(CMeshDecoder& d, const TMeshStreamParams& p, TShading& s, std::string* error) {
  // Vertices of a free-form triangle (flag 0) not yet complete.
  std::vector<std::int32_t> pending;
  for (;;) {
    if (s.vertices.size() >= kMaxMeshElements) return Fail(error, kOutOfMemory);
    std::uint32_t flag = 0;
    TMeshVertex v;
    if (s.type == 4 && !d.Flag(&flag)) break;
    if (!d.Point(&v.x, &v.y) || !d.Colour(v.colour)) break;
    if (s.type == 4) d.Align();
    // Stored only once flag, point and colour have all been read, so a cut-off vertex never gets
    // an index.
    s.vertices.push_back(v);
    const std::int32_t last = std::int32_t(s.vertices.size()) - 1;
    if (s.type != 4) continue;
    // Free-form: flag 0 starts a triangle of three new vertices; 1 and 2
    // share an edge of the previous triangle.
    if (flag == 0) {
      pending.push_back(last);
      if (pending.size() == 3) {
        s.triangles.push_back({pending[0], pending[1], pending[2]});
        pending.clear();
      }
      continue;
    }
    // The vertex stays in the list although no triangle uses it, and the pending ones keep waiting
    // for their third.
    if (!pending.empty() || s.triangles.empty()) continue;  // no edge to share
    // After triangle (0, 1, 2), vertex 3 gives (1, 2, 3) with flag 1 and (0, 2, 3) with flag 2.
    // Larger flags add no triangle.
    const auto prev = s.triangles.back();
    if (flag == 1)
      s.triangles.push_back({prev[1], prev[2], last});
    else if (flag == 2)
      s.triangles.push_back({prev[0], prev[2], last});
  }
  if (s.type == 5) {
    const std::size_t per_row = std::size_t(p.vertices_per_row);
    // Vertices of an unfinished last row are left out of the lattice. With 3 per row, 7 vertices
    // make 2 rows, and the first cell becomes (0, 1, 3) and (1, 4, 3).
    const std::size_t rows = s.vertices.size() / per_row;
    for (std::size_t i = 0; i + 1 < rows; ++i)
      for (std::size_t j = 0; j + 1 < per_row; ++j) {
        const auto at = [&](std::size_t r, std::size_t c) { return std::int32_t(r * per_row + c); };
        s.triangles.push_back({at(i, j), at(i, j + 1), at(i + 1, j)});
        s.triangles.push_back({at(i, j + 1), at(i + 1, j + 1), at(i + 1, j)});
      }
  }
  return true;
}

}  // namespace

namespace {

void SetPoint(TMeshPatch& q, int r, int c, float x, float y) {
  q.row[r].x[c] = x;
  q.row[r].y[c] = y;
}

// Inner control points of a Coons patch, from its boundary.
void CoonsInner(TMeshPatch& q) {
  const auto X = [&](int r, int c) { return double(q.row[r].x[c]); };
  const auto Y = [&](int r, int c) { return double(q.row[r].y[c]); };
  // Reads boundary points only, so the order in which the inner points are written does not
  // matter. On an even grid with x equal to the column, point (1, 1) gets (6 * 1 - 2 * 3 + 3 * (1
  // + 3) - 3) / 9 = 1, its even place.
  const auto calc = [&](auto V, int pr, int pc) {
    // -4 corner + 6 (two neighbours along the edges) - 2 (the corners at
    // the far ends of those edges) + 3 (the edge points next to those
    // corners on the opposite edges) - the opposite corner, over 9.
    const int r0 = pr == 1 ? 0 : 3, c0 = pc == 1 ? 0 : 3;  // nearest corner
    const int r3 = 3 - r0, c3 = 3 - c0;
    const int rn = r0 == 0 ? 1 : 2, cn = c0 == 0 ? 1 : 2;     // next along the edges
    return (-4 * V(r0, c0) + 6 * (V(r0, cn) + V(rn, c0)) - 2 * (V(r0, c3) + V(r3, c0)) +
            3 * (V(r3, cn) + V(rn, c3)) - V(r3, c3)) /
           9;
  };
  for (int pr = 1; pr <= 2; ++pr)
    for (int pc = 1; pc <= 2; ++pc)
      SetPoint(q, pr, pc, float(calc(X, pr, pc)), float(calc(Y, pr, pc)));
}

// The boundary order of the stream: P(0,0..3), P(1..3,3), P(3,2..0), P(2..1,0).
constexpr int kBoundary[12][2] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 3}, {2, 3},
                                  {3, 3}, {3, 2}, {3, 1}, {3, 0}, {2, 0}, {1, 0}};
// Order of the four extra points a tensor patch stores after its boundary.
constexpr int kInner[4][2] = {{1, 1}, {1, 2}, {2, 2}, {2, 1}};

bool ReadPatches(CMeshDecoder& d, TShading& s, std::string* error) {
  const bool tensor = s.type == 7;
  for (bool first = true;; first = false) {
    if (s.patches.size() >= kMaxMeshElements) return Fail(error, kOutOfMemory);
    std::uint32_t flag;
    if (!d.Flag(&flag)) break;
    // The first patch has no predecessor to share an edge with, so this refuses the whole mesh,
    // whereas a flag above 3 later on keeps the patches already read.
    if (first && flag != 0) return Fail(error, kBadPatch);
    if (flag > 3) break;  // not a patch: the data ends here
    TMeshPatch q;
    int from = 0;
    if (flag != 0) {
      // The shared edge of the previous patch becomes this one's first
      // edge, with its two colours.
      const TMeshPatch& prev = s.patches.back();
      // Corners sit at every third boundary entry. Flag 1 takes entries 3 to 6, the side from
      // (0,3) to (3,3); flag 3 takes 9, 10, 11 and wraps to 0, hence the modulo.
      const int start = 3 * int(flag);
      for (int i = 0; i < 4; ++i) {
        const int* b = kBoundary[(start + i) % 12];
        SetPoint(q, kBoundary[i][0], kBoundary[i][1], prev.row[b[0]].x[b[1]], prev.row[b[0]].y[b[1]]);
      }
      // A row's colour belongs to corner k, not to that row of points: 0 to 3 are P(0,0), P(0,3),
      // P(3,3) and P(3,0). Flag 3 therefore takes corners 3 and 0.
      const int c0 = int(flag), c1 = (int(flag) + 1) % 4;
      std::copy(prev.row[c0].colour, prev.row[c0].colour + 4, q.row[0].colour);
      std::copy(prev.row[c1].colour, prev.row[c1].colour + 4, q.row[1].colour);
      from = 4;
    }
    bool complete = true;
    for (int i = from; i < 12 && complete; ++i) {
      float x, y;
      complete = d.Point(&x, &y);
      if (complete) SetPoint(q, kBoundary[i][0], kBoundary[i][1], x, y);
    }
    for (int i = 0; i < 4 && tensor && complete; ++i) {
      float x, y;
      complete = d.Point(&x, &y);
      if (complete) SetPoint(q, kInner[i][0], kInner[i][1], x, y);
    }
    // All points come before the colours; a patch with a shared edge brings only its last two
    // colours.
    for (int k = flag ? 2 : 0; k < 4 && complete; ++k) complete = d.Colour(q.row[k].colour);
    if (!complete) break;
    // Must follow the boundary loop, since the inner points are computed from all twelve outline
    // points.
    if (!tensor) CoonsInner(q);
    d.Align();
    s.patches.push_back(q);
  }
  return true;
}

}  // namespace

bool ReadMeshStream(const std::uint8_t* data, std::size_t size, const TMeshStreamParams& p,
                    TShading& s, std::string* error) {
  s.vertices.clear();
  s.triangles.clear();
  s.patches.clear();
  if (!s.colors || s.type < 4 || s.type > 7) return Fail(error, kGouraudParams);
  const bool triangles = s.type <= 5;
  const char* bad_params = triangles ? kGouraudParams : s.type == 6 ? kCoonsParams : kTensorParams;
  if (p.bits_per_coordinate < 1 || p.bits_per_coordinate > 32) return Fail(error, bad_params);
  if (p.bits_per_component < 1 || p.bits_per_component > 16) return Fail(error, bad_params);
  if (s.type == 4 && (p.bits_per_flag < 1 || p.bits_per_flag > 8)) return Fail(error, bad_params);
  // ReadTriangles divides by this count, and a lattice cell needs two columns.
  if (s.type == 5 && p.vertices_per_row < 2) return Fail(error, bad_params);
  if (!triangles && (p.bits_per_flag < 1 || p.bits_per_flag > 32)) return Fail(error, bad_params);
  if (!triangles && p.decode.size() < 6) return Fail(error, kBadDecode);
  if (!s.colors->HasFunctions() && (p.components < 1 || p.components > 32))
    return Fail(error, bad_params);
  const std::size_t values = s.colors->HasFunctions() ? 1 : std::size_t(p.components);
  if (p.decode.size() < 6 || !DecodeUsable(p.decode, 2 * values + 4)) return Fail(error, kBadDecode);
  // Null data reads as an empty stream, giving success with an empty mesh.
  if (!data) size = 0;
  s.channels = s.colors->HasFunctions() ? 1
               : s.colors->Family() == FAMILY_GRAY ? 1
               : s.colors->Family() == FAMILY_RGB  ? 3
                                                   : 4;
  // Colour stores t as a fraction of this range; the painters hand the range to OfSample along
  // with the sample.
  if (s.colors->HasFunctions()) s.sample_range[0] = p.decode[4], s.sample_range[1] = p.decode[5];
  CMeshDecoder decoder(data, size, p, s);
  bool ok;
  try {
    ok = triangles ? ReadTriangles(decoder, p, s, error) : ReadPatches(decoder, s, error);
  } catch (const std::bad_alloc&) {
    ok = Fail(error, kOutOfMemory);
  }
  // Drops whatever was decoded before the refusal, so callers never see a partial mesh together
  // with false.
  if (!ok) {
    s.vertices.clear();
    s.triangles.clear();
    s.patches.clear();
  }
  return ok;
}

}  // namespace ras
