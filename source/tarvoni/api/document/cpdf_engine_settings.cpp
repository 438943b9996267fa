// Small settings and text queries of the engine object: the use of system
// fonts, the rights of the last import file, the direction of text and the
// comments appended to the output file.
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "foundation/drv_strfunc.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/fonts/pdf_host_font_list.h"
#include "tarvoni/text/bidi/bidi_classes.h"

namespace Tarvoni {

namespace {
using DOCDRV::MakeErrCode;
using Tarvoni::EngineErr::kNullString;
// A comment longer than this is refused: comments go after the end of the
// file, where nothing limits them but the caller's memory.
constexpr std::size_t kMaxCommentLength = 1u << 20;
} // namespace

std::int32_t CPDF::GetUseSystemFonts() { return HostFonts().GetUseSystemFonts() ? 1 : 0; }

std::int32_t CPDF::SetUseSystemFonts(bool use) {
  HostFonts().SetUseSystemFonts(use);
  return 0;
}

std::int32_t CPDF::GetUserRights() { return static_cast<std::int32_t>(m_UserRights); }

std::int32_t CPDF::IsBidiText(const std::uint16_t* text) {
  if (!text) return -1;
  for (std::int32_t i = 0; text[i] != 0 && i < 0x7FFFFFFF; ++i) {
    const TBidiClass c = BidiClassOf(text[i]);
    if (c == bcR || c == bcAL) return i + 1;
  }
  return -1;
}

std::int32_t CPDF::AppendFileComment(const char* text, std::size_t length) {
  if (length > kMaxCommentLength) return SetError(EngineErr::kInvalidValue, "AddFileComment");
  try {
    std::string& comments = Doc().FileComments;
    comments.reserve(comments.size() + length + 3);
    comments += '%';
    // A line break would end the comment: what follows it would be no
    // comment at all but stray bytes after the end of the file.
    for (std::size_t i = 0; i < length; ++i) comments += (text[i] == '\r' || text[i] == '\n') ? ' ' : text[i];
    comments += "\r\n";
  } catch (const std::bad_alloc&) {
    return SetError(EngineErr::kOutOfMemory, "AddFileComment");
  }
  return 0;
}

std::int32_t CPDF::AddFileCommentA(const char* text) {
  if (!m_OutStream) return SetError(EngineErr::kNoPDFInMemory, "AddFileComment");
  if (!text || !*text) return SetError(kNullString, "AddFileComment");
  return AppendFileComment(text, std::strlen(text));
}

std::int32_t CPDF::AddFileCommentW(const std::uint16_t* text) {
  if (!m_OutStream) return SetError(EngineErr::kNoPDFInMemory, "AddFileComment");
  if (!text || !*text) return SetError(kNullString, "AddFileComment");
  std::uint32_t n = 0;
  while (text[n] != 0 && n <= kMaxCommentLength) ++n;
  if (n > kMaxCommentLength) return SetError(EngineErr::kInvalidValue, "AddFileComment");
  char* ansi = DOCDRV::UnicodeToAnsi(text, n);
  if (!ansi) return SetError(EngineErr::kOutOfMemory, "AddFileComment");
  const std::int32_t rc = AppendFileComment(ansi, std::strlen(ansi));
  std::free(ansi);
  return rc;
}

} // namespace Tarvoni
