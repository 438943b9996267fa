// ComputeBBox: the bounding box of what the open page paints.
#include <new>

#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/document/pdf_template.h"
#include "tarvoni/interpreter/bbox/pdf_compute_bbox.h"
#include "tarvoni/interpreter/document/template_resources.h"
#include "tarvoni/interpreter/pdf_content_parser.h"

namespace Tarvoni {

std::int32_t CPDF::ComputeBBox(TPDFBoxRect* bbox, std::int32_t flags) {
  if (!bbox) return SetError(EngineErr::kNullPointer, "ComputeBBox");
  // What the open page paints; without one (a template begun alone is no
  // page) the record stays as the caller left it.
  CPDFTemplate* target = OpenPage();
  if (!target) return SetError(EngineErr::kNoOpenPage, "ComputeBBox");
  *bbox = TPDFBoxRect{0, 0, 0, 0};
  std::int32_t rc = 0;
  bool drawing = false;
  try {
    // The content written so far becomes readable; the drawing goes on
    // afterwards as it was.
    drawing = FlushDrawing();
    TPDFRect crop;
    if (!target->GetBox(pbCropBox, crop)) crop = target->MediaBox();
    TBoxF clip;
    clip.x1 = crop.x1, clip.y1 = crop.y1, clip.x2 = crop.x2, clip.y2 = crop.y2;
    CComputeBBox receiver(flags, clip);
    TContentPieces pieces;
    TContentStreams streams;
    CTemplateResources::ReadContents(*target, pieces, &streams);
    CPDFParser parser(&ErrLog(), std::make_shared<CTemplateResources>(*target), std::move(pieces), receiver,
                      std::move(streams));
    rc = parser.Parse();
    double box[4];
    receiver.Result(box);
    *bbox = TPDFBoxRect{box[0], box[1], box[2], box[3]};
  } catch (const DOCDRV::CDrvException& e) {
    rc = e.Code();
  } catch (const std::bad_alloc&) {
    rc = DOCDRV::E_OUT_OF_MEMORY;
  }
  if (drawing) ResumeDrawing(false);
  if (rc < -1) return SetError(rc, "ComputeBBox");
  return rc;
}

} // namespace Tarvoni
