#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace ras {

// Turns shading parameters into packed device colours of a colour family
// (RGB R | G << 8 | B << 16; CMYK C << 24 | M << 16 | Y << 8 | K; gray the
// low byte). The renderer hands in the shading's functions and the colour
// conversion of its colour space, both prepared for the family; the
// rasterizer knows nothing of PDF objects.
class CShadingColors {
 public:
  static constexpr int kMaxOutputs = 32;
  // Writes the function's outputs (output_count of them) from out[0] on.
  using TFunction = std::function<void(const float* in, int in_count, float* out)>;
  // Colour components of the shading's colour space to a packed colour.
  using TConvert = std::function<std::uint32_t(const float* components)>;

  // functions: none, one for all components, or one per component;
  // output_count: outputs per call (all components with one function, 1
  // with one function per component).
  CShadingColors(int family, std::vector<TFunction> functions, int output_count, TConvert convert);

  int Family() const { return m_Family; }
  bool HasFunctions() const { return !m_Functions.empty(); }

  // Colour at the parameter t of an axial or radial shading (not clamped:
  // functions clip their inputs to their own domains).
  std::uint32_t At(float t) const;
  // Colour at (x, y) of a function-based shading.
  std::uint32_t AtXY(float x, float y) const;
  // Colour of a mesh vertex or patch corner: with functions channel 0 holds
  // the place of t in the stream's range t0..t1 times 65280; without, the
  // channels hold device bytes x 256.
  std::uint32_t OfSample(const std::uint16_t colour[4], float t0 = 0, float t1 = 1) const;
  // Colour components of the colour space straight to a packed colour.
  std::uint32_t Convert(const float* components) const { return m_Convert(components); }

 private:
  std::uint32_t Evaluate(const float* in, int in_count) const;

  int m_Family;
  std::vector<TFunction> m_Functions;
  int m_OutputCount;
  TConvert m_Convert;
  mutable float m_Outputs[kMaxOutputs + 1];
};

// Packs the high bytes of device channels (count by family).
std::uint32_t PackDeviceSample(int family, const std::uint16_t colour[4]);

}  // namespace ras
