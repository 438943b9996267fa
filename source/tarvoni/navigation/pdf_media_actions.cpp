// The dictionaries of movie, rendition, sound, thread and transition
// actions.
#include "tarvoni/navigation/pdf_media_actions.h"

#include "tarvoni/annotations/pdf_base_annot.h"
#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_output.h"
#include "tarvoni/navigation/pdf_file_spec.h"

namespace Tarvoni {

namespace {
// An object that is unused or has no number will not be in the output, so the callers leave the
// reference out or fall back to another form of the key.
bool MediaTargetWritable(const DOCDRV::CBaseObject* object) { return object && object->IsUsed() && object->GetObjNum() > 0; }
} // namespace

void CPDFMovieAction::WriteKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) {
  if (MediaTargetWritable(Annot)) PutF(out, "/Annotation %R", Annot->GetObjNum(), 0);
  if (HasFWPosition)
    PutF(out, "/FWPosition[%f %f]", static_cast<double>(FWPosition[0]), static_cast<double>(FWPosition[1]));
  if (HasFWScale) PutF(out, "/FWScale[%d %d]", FWScale[0], FWScale[1]);
  WriteNameEntry(out, "/Mode", Mode);
  // Each WriteKeys here has to place the link to the following actions itself. In this method it
  // sits between /Mode and /Operation, which keeps the keys in alphabetical order.
  WriteNextKey(out);
  WriteNameEntry(out, "/Operation", Operation);
  // 1.0 is the default PDF gives the rate, and the volume below, so the key is needed only for
  // other values.
  if (Rate != 1.0f) PutF(out, "/Rate %f", static_cast<double>(Rate));
  if (ShowControls) Put(out, "/ShowControls true");
  if (Synchronous) Put(out, "/Synchronous true");
  if (!Title.IsEmpty()) pdf.WriteStringKey(out, "/T", Title, number);
  if (Volume != 1.0f) PutF(out, "/Volume %f", static_cast<double>(Volume));
}

void CPDFRenditionAction::WriteKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) {
  if (MediaTargetWritable(Annot)) PutF(out, "/AN %R", Annot->GetObjNum(), 0);
  PutF(out, "/OP %d", Operation);
  // Passes the same m_Stream that NumberOwnObjects numbers and WriteOwnObjects writes, so
  // numbering must come before this call.
  if (!Script.IsEmpty()) WriteScriptKey(pdf, out, Script, m_Stream, number);
  WriteNextKey(out);
}

// The number given here is what WriteKeys later tests before it refers to the sound; without a
// sound, next is returned unused.
std::int32_t CPDFSoundAction::NumberOwnObjects(std::int32_t next) {
  return Sound ? Sound->AssignObjNumbers(next, false, true) : next;
}

void CPDFSoundAction::WriteKeys(IObjectWriter&, DOCDRV::CStream& out, std::int32_t) {
  if (Mix) Put(out, "/Mix true");
  WriteNextKey(out);
  if (Repeat) Put(out, "/Repeat true");
  if (MediaTargetWritable(Sound)) PutF(out, "/Sound %R", Sound->GetObjNum(), 0);
  if (Synchronous) Put(out, "/Synchronous true");
  if (Volume != 1.0f) PutF(out, "/Volume %f", static_cast<double>(Volume));
}

void CPDFSoundAction::WriteObjectsAfterChain(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (Sound) pdf.WriteObject(out, Sound);
}

// An object takes precedence over a title, and a title over an index. /B is left out when neither
// bead form is set, but /D is always written: an action with nothing set gives /D 0, the first
// thread.
void CPDFThreadAction::WriteKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) {
  if (MediaTargetWritable(Bead)) PutF(out, "/B %R", Bead->GetObjNum(), 0);
  else if (BeadIndex >= 0) PutF(out, "/B %d", BeadIndex);
  if (MediaTargetWritable(Thread)) PutF(out, "/D %R", Thread->GetObjNum(), 0);
  else if (!ThreadTitle.IsEmpty()) pdf.WriteStringKey(out, "/D", ThreadTitle, number);
  else PutF(out, "/D %d", ThreadIndex);
  WriteFileSpecKey(FileSpec, pdf, out, number);
  WriteNextKey(out);
}

void CPDFTransitionAction::WriteKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) {
  Transition.Write(pdf, out, number);
  WriteNextKey(out);
}

// The transition's dictionary is written inside the action by WriteKeys; only the objects it
// refers to are written separately here.
void CPDFTransitionAction::WriteOwnObjects(IObjectWriter& pdf, DOCDRV::CStream& out) {
  pdf.WriteReferencedObjects(out, &Transition);
}

} // namespace Tarvoni
