#pragma once
// Text search over the content parser's text reports: the shown codes are
// converted to Unicode through their fonts, matched against the search text
// across kerning gaps and across separate text runs of one line, and every
// occurrence is painted as a filled box with the engine's path operations.

#include <cstdint>
#include <vector>

#include "tarvoni/api/ipdf.h"
#include "tarvoni/api/pdf_parse_types.h"

namespace DRV_FONT {
class IFont;
}

struct HighlightPoint {
  double x = 0.0, y = 0.0;
};

class HighlightState {
 public:
  explicit HighlightState(Tarvoni::IPDF* engine) : m_Engine(engine) {}

  // False for an empty text. caseInsensitive folds the text and every
  // character compared with it.
  bool SetSearchText(const std::uint16_t* text, std::size_t length, bool caseInsensitive);
  // Before each page: the initial text state, no match, no highlights.
  void Reset();
  std::int32_t HighlightCount() const noexcept { return m_Highlights; }
  // Paints the boxes found on the page with the engine's current fill
  // colour and state; false when a path could not be painted.
  bool PaintBoxes() const;

  // The callback table whose user data is a HighlightState.
  static const Tarvoni::TParseInterfaceOps& Callbacks();

  // Events of the content parser.
  void MulMatrix(const double* m);
  std::int32_t PushState();
  void PopState();
  // A form is drawn in a state of its own, as if saved before it and
  // restored after it; BeginForm gives -1 when the state cannot be saved.
  std::int32_t BeginForm(const double* matrix);
  void EndForm();
  void SetFont(DRV_FONT::IFont* font, double size);
  // 0, or -1 when a highlight could not be drawn.
  std::int32_t ShowText(const double* textMatrix, const Tarvoni::TTextRecord* records, std::int32_t count);

  struct TextState {
    DRV_FONT::IFont* Font = nullptr;
    double CharSpacing = 0.0;
    double FontSize = 1.0;
    double CTM[6] = {1, 0, 0, 1, 0, 0};
    double HalfSpace = 0.0;
    std::int32_t DrawMode = 0;
    double TextScale = 100.0;
    double WordSpacing = 0.0;
  };
  TextState Text;

 private:
  HighlightPoint Map(double u, double v) const;
  std::int32_t Direction(const HighlightPoint& o, const HighlightPoint& u) const;
  bool ContinuesWithSpace() const { return m_Position < m_Search.size() && m_Search[m_Position] == 0x20; }
  void ResetMatch() {
    m_Position = 0;
    m_InMatch = false;
  }
  void StartQuad(double x);
  // The box from the start edge to the edge at x; false without memory.
  bool EndQuadAt(double x);
  bool DrawQuad(const HighlightPoint& endBottom, const HighlightPoint& endTop);
  // Matches the units of one character with the search text; true when it matched.
  bool MatchUnits(const std::uint16_t* units, std::size_t count);
  // A gap that may stand for a space of the search text; false when drawing failed.
  bool Gap(bool wide, const HighlightPoint& startBottom, const HighlightPoint& startTop,
           const HighlightPoint* endBottom, const HighlightPoint* endTop);
  bool ProcessRecord(const Tarvoni::TTextRecord& record, double& x);

  Tarvoni::IPDF* m_Engine;
  std::vector<std::uint16_t> m_Search;
  bool m_CaseInsensitive = false;
  std::size_t m_Position = 0;
  bool m_InMatch = false;
  std::int32_t m_Highlights = 0;
  std::vector<TextState> m_Saved;
  // For each form being drawn, the number of saved states with its own.
  std::vector<std::size_t> m_FormBases;
  double m_M[6] = {1, 0, 0, 1, 0, 0};  // text space of the current run to page space
  HighlightPoint m_RunEnd, m_RunEndTop, m_Far;
  std::int32_t m_LastDirection = -1;
  HighlightPoint m_StartBottom, m_StartTop;
  // Corners of the boxes found: start bottom, end bottom, end top, start top.
  std::vector<HighlightPoint> m_Boxes;
};
