#include "tarvoni/rewriter/content_rewriter.h"

#include <new>

#include "foundation/drv_exception.h"
#include "tarvoni/rewriter/content_parser.h"
#include "tarvoni/rewriter/content_writer.h"

namespace Tarvoni {

std::int32_t RewriteContent(DOCDRV::CErrLog* log, std::shared_ptr<IContentResources> resources, TContentPieces pieces,
                            std::uint8_t options, TRewrittenContent& out, const volatile std::int32_t* cancel, std::uint32_t writerOptions,
                            TContentStart start, TContentConversion* conversion, const CContentColorTarget* colors) {
  try {
    ContentOpList list;
    CPDFContentParser parser(log, cancel, options, list, std::move(resources), std::move(pieces));
    parser.SetColorTarget(colors);
    if (start == TContentStart::InheritedState) parser.InheritState();
    const std::int32_t rc = parser.ReadToken();
    if (rc < 0) return rc;
    if (rc == 2) return 0;  // cancelled: nothing is replaced
    out.Repaired = (parser.Flags & CPDFContentParser::pfError) != 0;
    out.Type3Width = parser.Type3Width;
    out.Forms = parser.Forms();
    out.Type3Glyphs = parser.Type3Glyphs();
    ContentWriterState state;
    state.Init(writerOptions, options);
    ContentWriterOps table;
    if (conversion) table.InitForConversion(*conversion);
    else table.Init();
    ContentOutput output;
    output.Current();
    out.MarkingOps = table.Run(state, list.Kinds(), list.Records(), list.Count(), output);
    out.Streams = std::move(output.Streams);
    out.LinkNames = std::move(state.LinkNames);
    return 0;
  } catch (const DOCDRV::CDrvException& e) {
    return e.Code();
  } catch (const std::bad_alloc&) {
    return DOCDRV::E_OUT_OF_MEMORY;
  }
}

} // namespace Tarvoni
