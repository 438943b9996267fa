#include "tarvoni/interpreter/imported/imported_page_text.h"

#include <algorithm>
#include <memory>

#include "tarvoni/document/pdf_errors.h"
#include "tarvoni/import/pdf_file.h"
#include "tarvoni/interpreter/imported/imported_resources.h"
#include "tarvoni/interpreter/pdf_content_parser.h"
#include "tarvoni/interpreter/text/page_text_builder.h"
#include "tarvoni/interpreter/text/page_text_walk.h"

namespace Tarvoni {

namespace {

// Forms inside forms deeper than this are not read.
constexpr int kMaxFormDepth = 16;

// Walks one content and then the forms it draws, each once.
class CFormWalk {
 public:
  CFormWalk(DOCDRV::CErrLog* log, CPageTextBuilder& builder) : m_Log(log), m_Builder(builder) {}

  std::int32_t Run(const std::shared_ptr<IContentResources>& resources, TContentPieces pieces, const void* owner,
                   int depth) {
    CPageTextWalk walk(m_Log, resources, std::move(pieces), owner);
    TPDFStack stack;
    std::int32_t rc;
    while ((rc = walk.Step(stack)) == -1)
      if (stack.KerningCount) m_Builder.Add(stack);
    if (rc < 0) return rc;
    if (depth >= kMaxFormDepth) return 0;
    for (TNestedContent& form : walk.Forms()) {
      if (std::find(m_Seen.begin(), m_Seen.end(), form.Identity) != m_Seen.end()) continue;
      m_Seen.push_back(form.Identity);
      rc = Run(form.Resources ? form.Resources : resources, std::move(form.Pieces), form.Identity, depth + 1);
      if (rc < 0) return rc;
    }
    return 0;
  }

 private:
  DOCDRV::CErrLog* m_Log;
  CPageTextBuilder& m_Builder;
  std::vector<const void*> m_Seen;
};

} // namespace

std::int32_t ExtractImportedPageText(CPDFFile& file, std::int32_t pageNum, DOCDRV::CErrLog* log,
                                     std::vector<std::uint16_t>& out) {
  TImportPage* page = file.FindPage(pageNum);
  if (!page || !page->Dict) return kErrIndexRange;
  TContentPieces pieces;
  CImportedResources::ReadContents(file, CPDFFileParser::FindKeyStr(page->Dict->First, "/Contents"), pieces);
  auto resources = std::make_shared<CImportedResources>(file, file.Fonts(), page->Resources);
  CPageTextBuilder builder;
  CFormWalk walk(log, builder);
  const std::int32_t rc = walk.Run(resources, std::move(pieces), page->Dict, 0);
  // The text of an input file's page is read as text readers read it: a
  // code its font gives no character adds nothing (the page text of the
  // document keeps such a code's unit, one per character shown).
  for (const std::uint16_t unit : builder.Text())
    if (unit != 0) out.push_back(unit);
  return rc;
}

} // namespace Tarvoni
