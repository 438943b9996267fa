// Dictionaries of movie, screen and sound annotations, in key order.
#include "tarvoni/annotations/media/pdf_media_annots.h"

#include "foundation/drv_compr_stream.h"
#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_output.h"
#include "tarvoni/navigation/pdf_action.h"
#include "tarvoni/navigation/pdf_file_spec.h"

namespace Tarvoni {

namespace {
void WriteName(DOCDRV::CStream& out, const char* key, const std::string& name) {
  PutText(out, key);
  PutName(out, name.data(), static_cast<std::uint32_t>(name.size()));
}

// True only for an object that can be the target of a reference. In PDF, object 0 heads the list
// of free objects, so a number of 0 or less must not be written as one; callers then omit the key
// or choose another form.
bool Referable(const DOCDRV::CBaseObject* object) {
  return object && object->IsUsed() && object->GetObjNum() > 0;
}
} // namespace

// ---------------------------------------------------------------- movie

void CPDFMovieActDict::Write(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t owner) {
  Put(out, "/A<<");
  pdf.WriteExtraKeys(this, out, owner);
  if (FWPosition)
    PutF(out, "/FWPosition[%f %f]", static_cast<double>(FWPosition[0]), static_cast<double>(FWPosition[1]));
  if (FWScale) PutF(out, "/FWScale[%d %d]", FWScale[0], FWScale[1]);
  if (!Mode.empty()) WriteName(out, "/Mode", Mode);
  // Rate and Volume both default to 1 in PDF, so the keys appear only for other values.
  if (Rate != 1.0f) PutF(out, "/Rate %f", static_cast<double>(Rate));
  if (ShowControls) Put(out, "/ShowControls true");
  if (Synchronous) Put(out, "/Synchronous true");
  if (Volume != 1.0f) PutF(out, "/Volume %f", static_cast<double>(Volume));
  Put(out, ">>");
}

void CPDFMovieDict::Write(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t owner) {
  Put(out, "/Movie<<");
  pdf.WriteExtraKeys(this, out, owner);
  if (Aspect) PutF(out, "/Aspect[%d %d]", Aspect[0], Aspect[1]);
  // A plain path is a string in place; it has no object of its own.
  if (F && F->IsInline()) pdf.WriteStringKey(out, "/F", F->FileName, owner);
  else if (Referable(F)) PutF(out, "/F %R", F->GetObjNum(), 0);
  // An image takes precedence over the Show flag. If the image cannot be referenced, Show still
  // decides, and with neither the key is left out.
  if (Referable(Poster.Image)) PutF(out, "/Poster %R", Poster.Image->GetObjNum(), 0);
  else if (Poster.Show) Put(out, "/Poster true");
  if (Rotate != 0) PutF(out, "/Rotate %d", Rotate);
  Put(out, ">>");
}

// Called after the annotation's dictionary is complete, since these are objects of their own. It
// covers the same three sources that NumberObjects numbers: extra keys, file specification and
// poster image.
void CPDFMovieDict::WriteObjects(IObjectWriter& pdf, DOCDRV::CStream& out) {
  pdf.WriteReferencedObjects(out, this);
  if (F) F->WriteObject(pdf, out);
  if (Poster.Image) pdf.WriteResourceObject(out, Poster.Image);
}

std::int32_t CPDFMovieDict::NumberObjects(std::int32_t next, bool mark, bool numberPass) {
  next = NumberExtraKeys(next, mark, numberPass);
  if (F) next = F->AssignObjNumbers(next, mark, numberPass);
  if (Poster.Image) next = Poster.Image->AssignObjNumbers(next, mark, numberPass);
  return next;
}

void CPDFMovieAnnot::WriteOwnKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) {
  // An activation dictionary overrides ActivateDefault; with neither, no /A is written.
  if (Activation) Activation->Write(pdf, out, number);
  else if (ActivateDefault) Put(out, "/A true");
  Movie.Write(pdf, out, number);
  if (!T.IsEmpty()) pdf.WriteStringKey(out, "/T", T, number);
}

void CPDFMovieAnnot::WriteOwnObjects(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (Activation) pdf.WriteReferencedObjects(out, Activation.get());
  Movie.WriteObjects(pdf, out);
}

// The activation dictionary is written in place and has no number, so only its extra keys are
// visited. The movie dictionary works the same way but adds its file and poster.
std::int32_t CPDFMovieAnnot::NumberOwnObjects(std::int32_t next, bool mark, bool numberPass) {
  if (Activation) next = Activation->NumberExtraKeys(next, mark, numberPass);
  return Movie.NumberObjects(next, mark, numberPass);
}

// ---------------------------------------------------------------- screen

bool CPDFScreenAnnot::AddAction(std::int32_t event, IAction* action) {
  if (!action) return false;
  // Mouse up is handled before TakesEvent, which does not include it, and always succeeds for an
  // action that is not null. For other events the test comes first, so the list in AA is not asked
  // about an event the annotation does not take.
  if (event == oeOnMouseUp) {
    Action = action;
    return true;
  }
  return TakesEvent(event) && AA.AddAction(event, action);
}

void CPDFScreenAnnot::WriteOwnKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) {
  // An action deleted since it was attached is left out.
  if (Action.ObjNum() > 0) PutF(out, "/A %R", Action.ObjNum(), 0);
  AA.WriteAA(out);
  // Without a border the border colour means nothing and is left out.
  if (MK) MK->Write(pdf, out, number, Border.Width);
  if (!T.IsEmpty()) pdf.WriteStringKey(out, "/T", T, number);
}

void CPDFScreenAnnot::WriteOwnObjects(IObjectWriter& pdf, DOCDRV::CStream& out) {
  // The click actions, the other events and the /MK objects are written in the order in which
  // NumberOwnObjects numbers them; a part added to one method belongs in the other too.
  Action.WriteObjects(pdf, out);
  AA.WriteActions(pdf, out);
  if (MK) MK->WriteObjects(pdf, out);
}

std::int32_t CPDFScreenAnnot::NumberOwnObjects(std::int32_t next, bool mark, bool numberPass) {
  next = Action.AssignObjNumbers(next, mark, numberPass);
  // Unlike the neighbouring calls, this one takes neither mark nor numberPass, so it cannot tell
  // the passes apart.
  next = AA.AssignObjNumbers(next);
  return MK ? MK->NumberObjects(next, mark, numberPass) : next;
}

// ---------------------------------------------------------------- sound

void CPDFSoundAnnot::WriteOwnKeys(IObjectWriter&, DOCDRV::CStream& out, std::int32_t) {
  if (!Name.empty()) WriteName(out, "/Name", Name);
  // A sound that is missing, unused or without a number drops the key and leaves the rest of the
  // annotation as it is.
  if (Referable(Sound)) PutF(out, "/Sound %R", Sound->GetObjNum(), 0);
}

void CPDFSoundAnnot::WriteOwnObjects(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (Sound) pdf.WriteObject(out, Sound);
}

// The stream must have its number before WriteOwnKeys runs, because Referable rejects it
// otherwise. Without a sound, next is passed on unchanged.
std::int32_t CPDFSoundAnnot::NumberOwnObjects(std::int32_t next, bool mark, bool numberPass) {
  return Sound ? Sound->AssignObjNumbers(next, mark, numberPass) : next;
}

} // namespace Tarvoni
