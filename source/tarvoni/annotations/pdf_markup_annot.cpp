// Markup keys, border effects and line endings.
#include "tarvoni/annotations/pdf_markup_annot.h"

#include "tarvoni/annotations/media/pdf_3d_ext_data.h"
#include "tarvoni/annotations/pdf_annot_kinds.h"
#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_output.h"

namespace Tarvoni {

// Writes what markup annotations add to the base annotation: border effects, line endings, the
// shared markup keys and the objects those keys refer to. Numbering has to come first, because
// WriteMarkupKeys leaves out a reference to ExData, IRT or Popup while the target has no object
// number. WriteMarkupObjects then hands the same three objects to their writers.
void TBorderEffectRecord::Write(DOCDRV::CStream& out) const {
  if (Style == 1) PutF(out, "/BE<</S/C/I %.2f>>", static_cast<double>(Intensity));
}

const char* LineEndingName(std::int32_t style) noexcept {
  switch (style) {
    case leButt: return "/Butt";
    case leCircle: return "/Circle";
    case leClosedArrow: return "/ClosedArrow";
    case leDiamond: return "/Diamond";
    case leOpenArrow: return "/OpenArrow";
    case leRClosedArrow: return "/RClosedArrow";
    case leROpenArrow: return "/ROpenArrow";
    case leSlash: return "/Slash";
    case leSquare: return "/Square";
    default: return "/None";
  }
}

void WriteLineEndings(DOCDRV::CStream& out, std::int32_t start, std::int32_t end) {
  // One real ending is enough to write both names, since the array is a start and end pair: leNone
  // with leOpenArrow gives /LE[/None/OpenArrow].
  if (start == leNone && end == leNone) return;
  Put(out, "/LE[");
  PutText(out, LineEndingName(start));
  PutText(out, LineEndingName(end));
  Put(out, "]");
}

// Returning next unchanged for a numbered annotation keeps one that is reached twice, say directly
// and through a reply's IRT, from taking a second number.
std::int32_t CPDFMarkupAnnot::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) {
  if (!IsUsed() || IsNumbered()) return next;
  next = CPDFBaseAnnot::AssignObjNumbers(next, mark, numberPass);
  if (ExData) next = ExData->AssignObjNumbers(next, mark, numberPass);
  if (IRT) next = IRT->AssignObjNumbers(next, mark, numberPass);
  if (Popup) next = Popup->AssignObjNumbers(next, mark, numberPass);
  return next;
}

namespace {
// A null, unused or unnumbered target drops the whole entry, key included, so no reference to
// object 0 is written.
void WriteRef(DOCDRV::CStream& out, const char* format, const DOCDRV::CBaseObject* object) {
  if (object && object->IsUsed() && object->GetObjNum() > 0) PutF(out, format, object->GetObjNum(), 0);
}
} // namespace

void CPDFMarkupAnnot::WriteMarkupKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) {
  if (!CreationDate.IsEmpty()) pdf.WriteStringKey(out, "/CreationDate", CreationDate, number);
  WriteRef(out, "/ExData %R", ExData);
  WriteRef(out, "/IRT %R", IRT);
  if (!IT.empty()) {
    Put(out, "/IT");
    PutName(out, IT.data(), static_cast<std::uint32_t>(IT.size()));
  }
  // Full opacity is the PDF default, so only other values need the key.
  if (CA != 1.0f) PutF(out, "/CA %f", static_cast<double>(CA));
  WriteRef(out, "/Popup %R", Popup);
  if (!RC.IsEmpty()) pdf.WriteStringKey(out, "/RC", RC, number);
  if (!RT.empty()) {
    Put(out, "/RT");
    PutName(out, RT.data(), static_cast<std::uint32_t>(RT.size()));
  }
  if (!Subj.IsEmpty()) pdf.WriteStringKey(out, "/Subj", Subj, number);
  if (!T.IsEmpty()) pdf.WriteStringKey(out, "/T", T, number);
}

void CPDFMarkupAnnot::WriteMarkupObjects(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (ExData) {
    if (auto* data3D = dynamic_cast<CPDF3DExtData*>(ExData)) data3D->WriteObject(pdf, out);
    else pdf.WriteObject(out, ExData);
  }
  if (IRT) IRT->WriteObject(pdf, out);
  if (Popup) Popup->WriteObject(pdf, out);
}

} // namespace Tarvoni
