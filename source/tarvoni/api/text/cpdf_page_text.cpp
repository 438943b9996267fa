// The text stack of the open page or template: InitStack starts a walk over
// its content, each GetPageText delivers the next text-showing operator.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "foundation/drv_textutil.h"
#include "tarvoni/document/pdf_optional_content.h"
#include "tarvoni/document/pdf_template.h"
#include "tarvoni/fonts/pdf_ifont.h"
#include "tarvoni/interpreter/document/template_resources.h"
#include "tarvoni/interpreter/text/page_text_walk.h"

namespace Tarvoni {

namespace {
using Tarvoni::EngineErr::kStackNotInitialized;
using Tarvoni::EngineErr::kOpenPath;
// The graphics-state flag that makes 8-bit texts UTF-8.
using Tarvoni::EngineFlags::gfAnsiStringIsUTF8;
constexpr std::int32_t kMultiByteFont = DOCDRV::MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 366);
constexpr std::int32_t kOpenTag = DOCDRV::MakeErrCode(DOCDRV::E_FATAL_ERROR, 377);  // "Open tag found! ..."
using Tarvoni::EngineErr::kNoActiveFont;
static_assert(static_cast<std::uint32_t>(kMultiByteFont) == 0xFBFFFE92u, "error code layout");
static_assert(static_cast<std::uint32_t>(kNoActiveFont) == 0xFBFFFF9Bu, "error code layout");
static_assert(static_cast<std::uint32_t>(kOpenTag) == 0xDFFFFE87u, "error code layout");

struct TFreeDeleter {
  void operator()(char* p) const noexcept { std::free(p); }
};
} // namespace

void CPageTextWalkDeleter::operator()(CPageTextWalk* walk) const noexcept { delete walk; }

std::int32_t CPDF::InitStack(TPDFStack* stack) {
  // A render on another thread reads the same page tree and resources.
  DOCDRV::CLockGuard lock(&m_Lock);
  if (!stack) return SetError(EngineErr::kNullPointer, "InitStack");
  if (!m_OpenPage) return SetError(EngineErr::kNoOpenPage, "InitStack");
  CPDFTemplate* target = OpenTarget();
  try {
    if (m_Writer.Attached() && m_WriterPage == target && m_Writer.TagLevel() > 0) {
      // The content is brought to an end here: a tag still open would be
      // closed behind the caller's back, leaving its structure element
      // without the rest of its content.
      const std::int32_t rc = SetError(kOpenTag, "InitStack");
      if (!m_OpenPage || !DocumentAlive()) return rc;  // the report ended the document
    }
    if (m_Writer.Attached() && m_WriterPage == target && m_Writer.SegmentCount() > 0) {
      // An unpainted path is dropped; the caller learns about it.
      m_Writer.DiscardPath();
      const std::int32_t rc = SetError(kOpenPath, "InitStack");
      if (!m_OpenPage || !DocumentAlive()) return rc;  // the report ended the document
    }
    // The content written so far becomes readable: every "q" gets its "Q".
    FinishDrawing();
    // Text in layers is delivered as the default configuration shows it.
    Layers().ApplyConfig(Layers().DefaultConfig());
    CPageTextWalk::ResetRecord(*stack);
    m_TextWalk.reset();
    TContentPieces pieces;
    CTemplateResources::ReadContents(*target, pieces);
    m_TextWalk.reset(new CPageTextWalk(&ErrLog(), std::make_shared<CTemplateResources>(*target), std::move(pieces),
                                       target));
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), "InitStack");
  } catch (const std::bad_alloc&) {
    return SetError(DOCDRV::E_OUT_OF_MEMORY, "InitStack");
  } catch (...) {
    return SetError(DOCDRV::E_UNKNOWN_ERROR, "InitStack");
  }
  return 0;
}

std::int32_t CPDF::GetPageText(TPDFStack* stack) {
  if (!stack) return SetError(EngineErr::kNullPointer, "GetPageText");
  if (!m_TextWalk || !m_OpenPage || m_TextWalk->Owner() != OpenTarget())
    return SetError(kStackNotInitialized, "GetPageText");
  const std::int32_t rc = m_TextWalk->Step(*stack);
  if (rc < -1) return SetError(rc, "GetPageText");
  return rc;
}

// The record must be the one the walk delivered last, on the open page.
std::int32_t CPDF::CheckTextRecord(const TPDFStack& stack) {
  if (!m_TextWalk || !m_OpenPage || m_TextWalk->Owner() != OpenTarget() ||
      stack.ContentPos != m_TextWalk->Position())
    return kStackNotInitialized;
  return 0;
}

std::int32_t CPDF::ReplacePageText(const char* text, TPDFStack* stack) {
  if (!stack) return SetError(EngineErr::kNullPointer, "ReplacePageText");
  if (stack->TextLen == 0) return 0;
  std::int32_t rc = CheckTextRecord(*stack);
  if (rc < 0) return SetError(rc, "ReplacePageText");
  try {
    if (stack->DeleteKerningAt != 0) {
      const std::int32_t keep = stack->DeleteKerningAt;
      stack->DeleteKerningAt = 0;
      if (keep < 0 || static_cast<std::uint32_t>(keep) >= stack->KerningCount) return 0;
      rc = m_TextWalk->Replace(nullptr, static_cast<std::uint32_t>(keep));
      if (rc == 0) stack->KerningCount = static_cast<std::uint32_t>(keep);
    } else if (!text || !*text) {
      rc = m_TextWalk->Replace(nullptr, 0);
    } else {
      DRV_FONT::IFont* font = m_TextWalk->Font();
      if (!font) return SetError(kStackNotInitialized, "ReplacePageText");
      if (font->GetFontType() == DRV_FONT::ftType0) return SetError(kMultiByteFont, "ReplacePageText");
      const char* bytes = text;
      std::uint32_t length = static_cast<std::uint32_t>(std::strlen(text));
      if (m_GStateFlags & gfAnsiStringIsUTF8) {
        DOCDRV::TUnicodeSlot* ansi = m_UniBuf.UTF8ToAnsi(text, length, &m_ErrLog);
        if (!ansi) return SetError(EngineErr::kOutOfMemory, "ReplacePageText");
        bytes = ansi->Bytes();
        length = ansi->Length;
      }
      std::uint32_t count = length;
      std::unique_ptr<char, TFreeDeleter> operand(DOCDRV::EscapeLiteralString(bytes, &count, true));
      if (!operand) return SetError(EngineErr::kOutOfMemory, "ReplacePageText");
      rc = m_TextWalk->Replace(reinterpret_cast<const std::uint8_t*>(operand.get()), count);
    }
  } catch (const std::bad_alloc&) {
    return SetError(DOCDRV::E_OUT_OF_MEMORY, "ReplacePageText");
  }
  if (rc < 0) return SetError(rc, "ReplacePageText");
  return 0;
}

// The old text goes; the new one is written with the engine's own font in
// the place, colours and drawing mode of the old one.
template <class Char>
std::int32_t CPDF::ReplacePageTextWith(const Char* text, TPDFStack* stack, const char* operation) {
  if (!stack) return SetError(EngineErr::kNullPointer, operation);
  if (!m_ActiveFont) return SetError(kNoActiveFont, operation);
  if (stack->TextLen == 0) return 0;
  std::int32_t rc = CheckTextRecord(*stack);
  if (rc < 0) return SetError(rc, "ReplacePageText");
  try {
    rc = m_TextWalk->Replace(nullptr, 0);
  } catch (const std::bad_alloc&) {
    return SetError(DOCDRV::E_OUT_OF_MEMORY, operation);
  }
  if (rc < 0) return SetError(rc, "ReplacePageText");
  if (!text || !*text) return 0;
  const double* t = stack->tm;
  const double* c = stack->ctm;
  const TPDFMatrix m = {t[0] * c[0] + t[1] * c[2],        t[0] * c[1] + t[1] * c[3],
                        t[2] * c[0] + t[3] * c[2],        t[2] * c[1] + t[3] * c[3],
                        t[4] * c[0] + t[5] * c[2] + c[4], t[4] * c[1] + t[5] * c[3] + c[5]};
  if ((rc = SetFillColorSpace(stack->FillCS)) < 0) return rc;
  if ((rc = SetFillColor(stack->FillColor)) < 0) return rc;
  if ((rc = SetStrokeColorSpace(stack->StrokeCS)) < 0) return rc;
  if ((rc = SetStrokeColor(stack->StrokeColor)) < 0) return rc;
  if ((rc = SetTextDrawMode(stack->DrawMode)) < 0) return rc;
  if constexpr (sizeof(Char) == 1) {
    rc = WriteTextMatrixA(&m, text);
  } else {
    rc = WriteTextMatrixW(&m, text);
  }
  return rc < 0 ? rc : 0;
}

// Both variants report as the one operation they are.
std::int32_t CPDF::ReplacePageTextExA(const char* text, TPDFStack* stack) {
  return ReplacePageTextWith(text, stack, "ReplacePageTextEx");
}

std::int32_t CPDF::ReplacePageTextExW(const std::uint16_t* text, TPDFStack* stack) {
  return ReplacePageTextWith(text, stack, "ReplacePageTextEx");
}

} // namespace Tarvoni
