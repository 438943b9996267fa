// XObjects, PostScript XObjects and inline images of the content parser.
#include <cstring>
#include <string>

#include "tarvoni/fonts/pdf_ifont.h"

#include "foundation/drv_exception.h"
#include "tarvoni/interpreter/content_errors.h"
#include "tarvoni/rewriter/content_parser.h"

namespace Tarvoni {

namespace {
// White space as the file syntax knows it, which ends the EI of an image.
bool IsSyntaxWhite(std::uint8_t c) noexcept { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }
} // namespace

void CPDFContentParser::OpD() {
  ++m_Cur;
  if (!AtEnd() && (*m_Cur == 'o' || *m_Cur == 'P') && (m_Cur + 1 >= m_End || IsDelimiter(m_Cur[1]))) {
    const bool mark = *m_Cur == 'P';
    ++m_Cur;
    SkipSpaces();
    if (mark) {
      if (m_Name2.empty() && m_Carry.empty()) return SkipUnknownOperator("Number of parameters do not match with operator!");
      return AddMarkPoint();
    }
    return OpDo();
  }
  --m_Cur;
  SkipUnknownOperator();
}

void CPDFContentParser::OpDo() {
  if (!CheckName()) return;
  const std::string name(m_Name.begin(), m_Name.end());
  m_Name.clear(), m_Name2.clear();
  EmptyOperands();
  TNestedContent form;
  TContentImage image;
  bool hidden = false;
  const TXObjectKind kind = m_Resources ? m_Resources->XObject(name.c_str(), form, image, hidden) : xkNone;
  if (kind == xkNone) {
    Report(__LINE__, "Template resource not found!");
    DiscardOperands();
    return;
  }
  const bool skip = !m_Visible && (m_Options & kRemoveOptionalContent);
  if (kind == xkForm) {
    FlushTextState();
    FlushFillState();
    FlushStrokeState();
    if (skip) return;
    auto* r = static_cast<ResourceRecord*>(m_List.AddOp(okDrawForm));
    r->Name = m_List.CopyString(name.data(), name.size());
    r->Identity = form.Identity;
    bool known = false;
    for (const TNestedContent& f : m_Forms) known = known || f.Identity == form.Identity;
    if (!known && m_Forms.size() < 4096) m_Forms.push_back(std::move(form));
    return;
  }
  if (kind == xkPostScript && (m_Options & kDeletePostScript)) {
    // Deleted on request: logged, but no defect of the content.
    const std::uint32_t error = Flags & pfError;
    Report(__LINE__, "PostScript XObject deleted!", false);
    Flags = (Flags & ~pfError) | error;
    return;
  }
  FlushExtGState();
  if (kind == xkImage && image.ImageMask) FlushFillState();
  if (skip) return;
  auto* r = static_cast<ResourceRecord*>(m_List.AddOp(kind == xkImage ? okDrawImage : okDrawPostScript));
  r->Name = m_List.CopyString(name.data(), name.size());
  r->Identity = image.Identity;
}

// The inline image is kept as it stands in the content, from BI to EI, so
// that its data need not be decoded and encoded again. The data ends at
// an EI that stands alone as a token.
void CPDFContentParser::OpBI() {
  const std::uint8_t* begin = m_Cur - 1;  // the B
  EmptyOperands();
  const std::uint8_t* p = m_Cur + 1;
  bool imageMask = false;
  // The dictionary: up to the ID token.
  const std::uint8_t* id = nullptr;
  while (p + 1 < m_End) {
    if (p[0] == 'I' && p[1] == 'D' && IsWhite(p[-1]) == true && (p + 2 >= m_End || IsWhite(p[2]))) {
      id = p;
      break;
    }
    if (p[0] == '(') {
      int depth = 0;
      while (p < m_End) {
        if (*p == '\\') { p += 2; continue; }
        if (*p == '(') ++depth;
        else if (*p == ')' && --depth == 0) break;
        ++p;
      }
    }
    if (m_End - p >= 3 && (std::memcmp(p, "/IM", 3) == 0)) {
      const std::uint8_t* q = p + 3;
      if (q < m_End && (m_End - q >= 10 && std::memcmp(q, "ageMask", 7) == 0)) q += 7;
      while (q < m_End && IsWhite(*q)) ++q;
      if (m_End - q >= 4 && std::memcmp(q, "true", 4) == 0) imageMask = true;
    }
    ++p;
  }
  if (!id) {
    Report(__LINE__, "Content stream contains a damaged or invalid inline image!");
    m_Cur = m_End;
    return;
  }
  // One white-space byte follows ID; the data runs to the EI token.
  const std::uint8_t* data = id + 3;
  const std::uint8_t* end = nullptr;
  for (const std::uint8_t* q = data; q + 1 < m_End; ++q) {
    if (q[0] == 'E' && q[1] == 'I' && (q == data || IsSyntaxWhite(q[-1])) && (q + 2 >= m_End || IsSyntaxWhite(q[2]))) {
      end = q + 2;
      break;
    }
  }
  if (!end) {
    Report(__LINE__, "Content stream contains a damaged or invalid inline image!");
    m_Cur = m_End;
    return;
  }
  m_Cur = end;
  SkipSpaces();
  // The image is drawn with the graphics state's alpha and blend mode too.
  FlushExtGState();
  if (imageMask) FlushFillState();
  if (!m_Visible && (m_Options & kRemoveOptionalContent)) return;
  auto* r = static_cast<InlineImageRecord*>(m_List.AddOp(okInlineImage));
  r->Length = static_cast<std::int32_t>(end - begin);
  r->Bytes = reinterpret_cast<const std::uint8_t*>(m_List.CopyString(reinterpret_cast<const char*>(begin), end - begin));
  r->Visible = m_Visible ? 1 : 0;
}

} // namespace Tarvoni
