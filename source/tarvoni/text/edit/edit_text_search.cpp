// The search of find and replace: the text records of the content are
// compared with the pattern in UTF-16 units, across kerning records and
// records; a space of the pattern may be matched by a gap in the layout.
#include <algorithm>
#include <new>

#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/text/edit/edit_text_engine.h"
#include "tarvoni/text/edit/edit_text_geometry.h"

namespace Tarvoni {

namespace {

// The arrays grow by this many entries at a time.
constexpr std::size_t kEditTextGrowth = 4196;
// Templates drawn inside templates deeper than this are not searched: the
// recursion stays bounded whatever a file nests.
constexpr std::uint32_t kMaxTemplateDepth = 64;

template <class T>
void AppendGrowing(std::vector<T>& list, const T& item) {
  try {
    if (list.size() == list.capacity()) list.reserve(list.size() + kEditTextGrowth);
    list.push_back(item);
  } catch (const std::bad_alloc&) {
    throw EditTextError(-1, "Out of memory!");
  }
}

}  // namespace

void EditTextEngine::Require(std::int32_t ok, const char* operation) const {
  if (ok) return;
  const char* reason = m_Pdf ? GetErrorMessage(m_Pdf) : nullptr;
  throw EditTextError(-1, std::string(operation) + " failed" + (reason && *reason ? std::string(": ") + reason : ""));
}

std::uint32_t EditTextEngine::FindPattern(const std::uint16_t* pattern) {
  std::size_t length = 0;
  while (pattern && pattern[length]) ++length;
  if (length == 0) throw EditTextError(-1, "The search text cannot be an empty string!");
  try {
    m_Pattern.assign(pattern, pattern + length);
    m_Pattern.push_back(0);
  } catch (const std::bad_alloc&) {
    throw EditTextError(-1, "Out of memory!");
  }
  m_HaveActive = false;
  m_Matches.clear();
  Require(InitStack(m_Pdf, &m_Stack), "InitStack");
  m_Template = -1;
  SearchContent();
  SearchTemplates(0);
  return static_cast<std::uint32_t>(m_Matches.size());
}

void EditTextEngine::BeginAttempt(std::int32_t kerning, std::int32_t character) noexcept {
  m_StartRecord = static_cast<std::int32_t>(m_RecordCounter);
  m_StartKerning = kerning;
  m_StartChar = character;
}

void EditTextEngine::SearchContent() {
  using namespace edit_text;
  m_Pos = 0;
  m_EndX = m_EndY = 0;
  m_RecordCounter = 0;
  m_LineStart = 1;
  m_LastRead = GetPageText(m_Pdf, &m_Stack);
  if (m_Stack.TextLen == 0 || !m_LastRead) return;
  TPDFMatrix m = RecordMatrix(m_Stack);
  m_LineMatrix = Inverse(m);
  m_Angle = BaselineAngle(m);
  MatchRecordText();
  m_HalfSpace = HalfSpace(m, m_Stack);
  ++m_RecordCounter;
  EndPoint(m, m_Stack, m_EndX, m_EndY);
  while ((m_LastRead = GetPageText(m_Pdf, &m_Stack)) != 0) {
    m = RecordMatrix(m_Stack);
    const std::int32_t angle = BaselineAngle(m);
    bool newLine = angle != m_Angle;
    if (!newLine) {
      const LineDistance d = MeasureGap(m, m_Angle, m_EndX, m_EndY, m_LineMatrix);
      if (d.across > 2.0 || d.along > 6 * m_HalfSpace || d.along < -m_HalfSpace)
        newLine = true;
      else if (d.along > m_HalfSpace)
        GapAsSpace();
    }
    if (newLine) {
      m_Pos = 0;
      m_LineMatrix = Inverse(m);
      m_LineStart = 1;
    }
    MatchRecordText();
    m_Angle = angle;
    EndPoint(m, m_Stack, m_EndX, m_EndY);
    m_HalfSpace = HalfSpace(m, m_Stack);
    ++m_RecordCounter;
  }
}

// A gap between two records on one line that stands for a space.
void EditTextEngine::GapAsSpace() {
  if (Expects(u' ')) {
    if (m_Pos == 0) BeginAttempt(-1, -1);
    ++m_Pos;
    if (Complete()) AddMatch();
    return;
  }
  m_Pos = 0;
  if (Expects(u' ')) {
    BeginAttempt(-1, -1);
    ++m_Pos;
    if (Complete()) AddMatch();
  }
}

void EditTextEngine::MatchRecordText() {
  if (m_Pos == 0) BeginAttempt(-1, -1);
  const double kerningGap = -static_cast<double>(m_Stack.SpaceWidth) * 0.5;
  for (std::uint32_t i = 0; m_Stack.Kerning && i < m_Stack.KerningCount; ++i) {
    const TTextRecordW& k = m_Stack.Kerning[i];
    const auto index = static_cast<std::int32_t>(i);
    if (k.Advance < kerningGap) {
      if (Expects(u' ')) {
        if (m_Pos == 0) BeginAttempt(index, -1);
        ++m_Pos;
        if (Complete()) AddMatch();
      } else {
        m_Pos = 0;
        if (Expects(u' ')) {
          BeginAttempt(index, -1);
          ++m_Pos;
          if (Complete()) AddMatch();
        }
      }
    }
    for (std::uint32_t j = 0; k.Text && j < k.Length; ++j) {
      if (edit_text::SameCharacter(k.Text[j], m_Pattern[m_Pos])) {
        if (m_Pos == 0) BeginAttempt(index, static_cast<std::int32_t>(j));
        ++m_Pos;
        if (Complete()) AddMatch();
      } else {
        // The mismatching character is not tried as the pattern's first.
        m_Pos = 0;
        m_StartKerning = m_StartChar = -1;
      }
    }
  }
}

void EditTextEngine::AddMatch() {
  TextMatch m;
  m.TemplateHandle = m_Template;
  m.StartRecord = m_StartRecord;
  m.EndRecord = static_cast<std::int32_t>(m_RecordCounter);
  m.StartKerning = m_StartKerning;
  m.StartChar = m_StartChar;
  m.FirstOnLine = m_LineStart;
  AppendGrowing(m_Matches, m);
  m_StartKerning = m_StartChar = -1;
  m_LineStart = 0;
  m_Pos = 0;
}

void EditTextEngine::SearchTemplates(std::uint32_t depth) {
  if (depth >= kMaxTemplateDepth) return;
  const std::int32_t count = GetTemplCount(m_Pdf);
  for (std::int32_t i = 0; i < count; ++i) {
    // A template met before (one drawn by several others, or one the search
    // is inside: a form that draws itself) is passed over before it is
    // opened; the engine would refuse to open it inside itself.
    CPDF* const pdf = static_cast<CPDF*>(m_Pdf);
    const std::int32_t handle = pdf->TemplateResourceHandle(i);
    if (handle >= 0 && std::find(m_Visited.begin(), m_Visited.end(), handle) != m_Visited.end()) continue;
    // Read, not edited: a search leaves the template's content as it is.
    Require(pdf->ReadTemplate(i) == 0, "ReadTemplate");
    m_Template = handle;
    try {
      AppendGrowing(m_Visited, handle);
      Require(InitStack(m_Pdf, &m_Stack), "InitStack");
      SearchContent();
      SearchTemplates(depth + 1);
    } catch (...) {
      // The document does not stay inside the template.
      pdf->EndReadTemplate();
      throw;
    }
    Require(pdf->EndReadTemplate() == 0, "EndReadTemplate");
  }
}

}  // namespace Tarvoni
