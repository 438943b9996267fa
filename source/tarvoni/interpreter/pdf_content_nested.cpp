// Marked content with optional content, XObjects, and the nested runs of
// forms, tiling patterns and glyph procedures.
#include <algorithm>

#include "tarvoni/interpreter/content_errors.h"
#include "tarvoni/interpreter/pdf_content_parser.h"

namespace Tarvoni {

namespace {

bool Bit(const std::uint8_t* bits, std::int32_t level) { return (bits[level >> 3] >> (7 - (level & 7))) & 1; }

void SetBit(std::uint8_t* bits, std::int32_t level, bool on) {
  const std::uint8_t mask = static_cast<std::uint8_t>(0x80u >> (level & 7));
  if (on) bits[level >> 3] |= mask;
  else bits[level >> 3] &= static_cast<std::uint8_t>(~mask);
}

} // namespace

std::int32_t CPDFParser::BeginMarkedContent(bool withProperties) {
  if (m_MarkedDepth + 1 > kMaxMarkedContent) return kErrMarkedContentDepth;
  ++m_MarkedDepth;
  const bool optional = withProperties && m_Name1 == "/OC" && !m_Name2.empty();
  bool visible = m_Visible;
  std::int32_t rc = 0;
  if (optional) {
    bool found = false;
    const bool groupVisible = m_Resources && m_Resources->OptionalContentVisible(m_Name2.c_str(), found);
    if (found) {
      visible = m_Visible && groupVisible;
      SetBit(m_Visibility, m_MarkedDepth, visible);
      m_Visible = visible;
      // Reported for visible layers too, so that a receiver knows every
      // layer the content names, not only the hidden ones.
      rc = m_Receiver.BeginLayer(m_Name2.c_str(), m_Resources->OptionalContentObject(m_Name2.c_str()), !visible);
    } else {
      SetBit(m_Visibility, m_MarkedDepth, visible);
    }
  } else {
    // BDC needs a property list: a name or an inline dictionary.
    if (withProperties && m_Name2.empty() && !(Flags & pfInlineDict)) m_Count = 0;
    SetBit(m_Visibility, m_MarkedDepth, visible);
  }
  if (withProperties) Flags &= ~pfInlineDict;
  m_Count = 0;
  ClearNames();
  return rc < 0 ? rc : 0;
}

std::int32_t CPDFParser::EndMarkedContent(const std::uint8_t* end) {
  m_Count = 0;
  if (m_MarkedDepth <= 0) {
    // An EMC without BMC/BDC closes nothing; where the content may be
    // changed it is blanked, so that the stream's levels balance.
    if (m_Receiver.CanModifyContent()) BlankOperator(end);
    m_MarkedDepth = 0;
  } else {
    --m_MarkedDepth;
  }
  // Every EMC tells the receiver whether the content after it is hidden.
  m_Visible = Bit(m_Visibility, m_MarkedDepth);
  m_Receiver.EndLayer(0, !m_Visible);
  return 0;
}

std::int32_t CPDFParser::PaintXObject() {
  if (m_Name1.empty()) return kErrUndefinedOperator;
  const std::string name = m_Name1;
  m_Name1.clear();
  m_Count = 0;
  if (!m_Visible) return 0;
  TNestedContent form;
  TContentImage image;
  bool hidden = false;
  const TXObjectKind kind = m_Resources ? m_Resources->XObject(name.c_str(), form, image, hidden) : xkNone;
  switch (kind) {
    case xkNone: Log(__LINE__, "Missing resource object!", false); return 0;
    case xkImage: return hidden ? 0 : m_Receiver.InsertImage(image, 0, false);
    case xkPostScript: return 0;
    case xkForm: break;
  }
  // A form already being drawn is not drawn again inside itself.
  if (hidden || std::find(m_Active.begin(), m_Active.end(), form.Identity) != m_Active.end()) return 0;
  const void* token = m_Receiver.GetTemplate();
  const std::int32_t r = m_Receiver.BeginTemplate(form);
  if (r == 1) return 0;
  if (r != 0) {
    m_Receiver.EndTemplate(token);
    return r;
  }
  const std::int32_t rc = RunNested(form);
  m_Receiver.EndTemplate(token);
  return rc;
}

std::int32_t CPDFParser::RunNested(TNestedContent& content) {
  const std::int32_t mode = m_Receiver.GetMode();
  if (mode >= 9) return kErrContentEnum;
  if (mode == amParseText) return 0;  // text extraction does not enter forms
  if (m_Nesting + 1 > kMaxNesting) return kErrNestingTooDeep;
  if (content.Identity && std::find(m_Active.begin(), m_Active.end(), content.Identity) != m_Active.end())
    return 0;  // patterns and glyphs that paint themselves end here
  CPDFParser child(m_Log, content.Resources ? content.Resources : m_Resources, std::move(content.Pieces),
                   m_Receiver, std::move(content.Streams));
  child.Flags = Flags;
  child.m_Nesting = m_Nesting + 1;
  child.m_Active = m_Active;
  if (content.Identity) child.m_Active.push_back(content.Identity);
  child.m_Font = m_Font;
  const std::int32_t rc = child.Parse();
  m_GlyphWidth = child.m_GlyphWidth;
  return rc;
}

} // namespace Tarvoni
