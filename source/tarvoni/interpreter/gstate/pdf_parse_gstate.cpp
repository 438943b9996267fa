// Following the graphics state of content the engine did not write, and
// reporting the state it leaves to the page or template that appends to it.
#include "tarvoni/interpreter/gstate/pdf_parse_gstate.h"

#include <cmath>
#include <cstring>
#include <new>

#include "foundation/drv_exception.h"
#include "tarvoni/document/pdf_gstate_sync.h"
#include "tarvoni/document/pdf_template.h"
#include "tarvoni/interpreter/document/template_resources.h"
#include "tarvoni/interpreter/pdf_content_parser.h"

namespace Tarvoni {

std::int32_t CParseGState::BeginTemplate(const TNestedContent& form) {
  Template = form.Identity;
  return 1;
}

std::int32_t CParseGState::BeginPattern(const TNestedContent& pattern, bool) {
  Template = pattern.Identity;
  return 1;
}

std::int32_t CParseGState::ClipPath(bool, std::int32_t fillMode) {
  GState.HasClip = true;
  // The painting operator after W ends the path.
  if (fillMode != fmClose) m_PathState = 0;
  return 0;
}

std::int32_t CParseGState::ClosePath(std::int32_t fillMode) {
  // "h" closes a subpath and leaves the path open; every other mode ends it.
  if (fillMode != fmClose) m_PathState = 0;
  return 0;
}

std::int32_t CParseGState::SetLineDashPattern(const double* values, double phase, std::int32_t count) {
  try {
    GState.Dash.clear();
    if (count > 0) {
      GState.Dash.reserve(static_cast<std::size_t>(count));
      for (std::int32_t i = 0; i < count; ++i) GState.Dash.push_back(static_cast<float>(values[i]));
    } else {
      std::vector<float>().swap(GState.Dash);
    }
  } catch (const std::bad_alloc&) {
    return DOCDRV::E_OUT_OF_MEMORY;
  }
  // Phases beyond the integer range are of no use to any dash pattern.
  const double truncated = std::trunc(phase);
  GState.DashPhase = std::fabs(truncated) < 2147483647.0 ? static_cast<std::int32_t>(truncated) : 0;
  return 0;
}

std::int32_t CParseGState::RestoreGraphicState(DRV_FONT::IFont*& font) {
  if (SavedStates.empty()) return 0;
  return CBaseAdaptor::RestoreGraphicState(font);
}

std::int32_t HighestMCID(const std::uint8_t* data, std::size_t size) noexcept {
  static constexpr char kKey[] = "/MCID";
  constexpr std::size_t kKeyLength = sizeof(kKey) - 1;
  std::int32_t highest = -1;
  for (std::size_t i = 0; i + kKeyLength <= size; ++i) {
    if (data[i] != '/' || std::memcmp(data + i, kKey, kKeyLength) != 0) continue;
    std::size_t p = i + kKeyLength;
    while (p < size && (data[p] == ' ' || data[p] == '\t' || data[p] == '\r' || data[p] == '\n')) ++p;
    if (p >= size || data[p] < '0' || data[p] > '9') continue;
    std::int64_t value = 0;
    while (p < size && data[p] >= '0' && data[p] <= '9') {
      if (value < 0x7FFFFFFE) value = value * 10 + (data[p] - '0');
      ++p;
    }
    // Identifiers past this cannot be followed by another one.
    if (value >= 0x7FFFFFFE) value = 0x7FFFFFFD;
    if (value > highest) highest = static_cast<std::int32_t>(value);
  }
  return highest;
}

std::int32_t ReadContentEndState(IObjectWriter&, CPDFTemplate& content, TContentEndState& end) {
  end = TContentEndState{};
  TContentPieces pieces;
  TContentStreams streams;
  CTemplateResources::ReadContents(content, pieces, &streams);
  for (const auto& piece : pieces) {
    const std::int32_t id = HighestMCID(piece.data(), piece.size());
    if (id > end.MaxMCID) end.MaxMCID = id;
  }
  CParseGState receiver;
  std::int32_t rc = 0;
  std::int32_t openSaves = 0;
  {
    CPDFParser parser(nullptr, std::make_shared<CTemplateResources>(content), std::move(pieces), receiver,
                      std::move(streams));
    rc = parser.Parse();
    openSaves = parser.OpenSavesAtEnd();
  }
  if (rc < 0 && (DOCDRV::ErrCategory(rc) & DOCDRV::E_FATAL_ERROR)) return rc;
  if (rc != 0) {
    // The run stopped inside the content: what follows is unknown, so the
    // content is saved and restored whole.
    end.Clipped = true;
    return 0;
  }
  // Saves the run could not pair with the interpreter's count are closed
  // here, so that the state read is the one at the outermost level.
  DRV_FONT::IFont* font = nullptr;
  while (receiver.SavedStateCount() > 0)
    if (receiver.RestoreGraphicState(font) < 0) break;
  const TAdaptorGState& s = receiver.GState;
  end.OpenSaves = openSaves;
  end.Clipped = s.HasClip;
  end.DashSet = !s.Dash.empty();
  end.PathState = receiver.PathState();
  std::memcpy(end.Matrix, s.CTM, sizeof(end.Matrix));
  end.Overprint = (s.OverprintFlags & 6) != 0;
  end.FillAlpha = s.FillAlpha < 1.0f;
  end.StrokeAlpha = s.StrokeAlpha < 1.0f;
  end.BlendMode = s.BlendMode > 1;
  end.SoftMask = s.SoftMask;
  TWrittenGState& w = end.State;
  w.CharSpacing = s.CharSpacing;
  w.DashCount = static_cast<std::int32_t>(s.Dash.size());
  w.FillColorKind = s.FillColor.Kind;
  w.StrokeColorKind = s.StrokeColor.Kind;
  w.LineCap = s.LineCap;
  w.LineJoin = s.LineJoin;
  w.LineWidth = s.LineWidth;
  w.MiterLimit = s.MiterLimit;
  w.TextRenderMode = s.TextDrawMode;
  w.HorzScaling = s.TextScale;
  w.WordSpacing = s.WordSpacing;
  return 0;
}

} // namespace Tarvoni
