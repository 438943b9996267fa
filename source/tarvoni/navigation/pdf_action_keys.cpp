// The dictionary keys of each action class, in the order viewers and the
// importer expect them.
#include <vector>

#include "foundation/drv_exception.h"
#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_optional_content.h"
#include "tarvoni/document/pdf_output.h"
#include "tarvoni/navigation/pdf_action.h"
#include "tarvoni/navigation/pdf_destination.h"
#include "tarvoni/navigation/pdf_file_spec.h"

namespace Tarvoni {

// Dest may be a name that leads to another action, so the depth is passed on raised by one. A name
// that leads back to this action comes round two levels deeper (0, 2, 4 and so on), and the result
// is null once the depth reaches kMaxDestResolveDepth.
CPDFDest* CPDFGoToAction::ResolveDest(const CPDFNameTrees* trees, const CPDFDests* dests, std::int32_t depth) {
  return Dest && depth < kMaxDestResolveDepth ? Dest->Resolve(trees, dests, depth + 1) : nullptr;
}

// Without a Dest no /D is written. The number is that of the object being written and is handed
// down for the strings inside it.
void CPDFGoToAction::WriteKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) {
  if (Dest) Dest->WriteValue("/D", pdf, out, number);
  WriteNextKey(out);
}

void CPDFGoToRAction::WriteKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) {
  if (Dest) Dest->WriteValue("/D", pdf, out, number);
  WriteFileSpecKey(FileSpec, pdf, out, number);
  WriteNewWindow(out, NewWindow);
  WriteNextKey(out);
}

void CPDFGoToEAction::WriteKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) {
  if (Dest) Dest->WriteValue("/D", pdf, out, number);
  WriteFileSpecKey(FileSpec, pdf, out, number);
  WriteNewWindow(out, NewWindow);
  Target.WriteKey(out);
  WriteNextKey(out);
}

// Must run before WriteKeys: /T is written only when the target already has an object number. The
// counter goes through the file specification first and then through the target's steps.
std::int32_t CPDFGoToEAction::NumberOwnObjects(std::int32_t next) {
  next = NumberFileSpec(FileSpec, next);
  return Target.NumberSteps(next);
}

// Walks the chain of T links, giving each step an object of its own. The walk ends after kMaxDepth
// steps, the bound WriteSteps uses too, so both passes cover the same part of a long or looping
// chain.
std::int32_t CPDFGoToETarged::NumberSteps(std::int32_t next) {
  int depth = 0;
  for (CPDFGoToETarged* t = this; t && depth < kMaxDepth; t = t->T.get(), ++depth)
    next = t->AssignObjNumbers(next, false, true);
  return next;
}

// Refers to the first step only; the deeper ones hang on it through their own /T keys.
void CPDFGoToETarged::WriteKey(DOCDRV::CStream& out) const {
  if (IsUsed() && GetObjNum() > 0) PutF(out, "/T %R", GetObjNum(), 0);
}

// Writes one object per step, outermost first. The first step that is written already, unused or
// without a number ends the walk, and the steps below it are not visited.
void CPDFGoToETarged::WriteSteps(IObjectWriter& pdf, DOCDRV::CStream& out) {
  int depth = 0;
  for (CPDFGoToETarged* t = this; t && depth < kMaxDepth; t = t->T.get(), ++depth) {
    if (t->IsWritten() || !t->IsUsed() || t->GetObjNum() <= 0) return;
    t->SetWritten();
    const std::int32_t number = t->GetObjNum();
    pdf.WriteObjHeader(out, number, 0);
    pdf.WriteExtraKeys(t, out, number);
    // A name wins over an index. Index 0 is a real position, so a negative value is what stands
    // for no index; the same goes for /P below.
    if (!t->AName.IsEmpty()) pdf.WriteStringKey(out, "/A", t->AName, number);
    else if (t->AIndex >= 0) PutF(out, "/A %d", t->AIndex);
    if (!t->N.IsEmpty()) pdf.WriteStringKey(out, "/N", t->N, number);
    if (!t->PName.IsEmpty()) pdf.WriteStringKey(out, "/P", t->PName, number);
    else if (t->PIndex >= 0) PutF(out, "/P %d", t->PIndex);
    // An /R an imported target kept as read is one of its extra keys.
    if (!t->FindKey("/R", 2)) PutText(out, t->IsChild ? "/R/C" : "/R/P");
    // The last step within the limit gets no /T, because the step after it is neither numbered nor
    // written. The used and number checks are the ones that would end the walk at the child, so no
    // reference points to an object the loop leaves out.
    const CPDFGoToETarged* child = depth + 1 < kMaxDepth ? t->T.get() : nullptr;
    if (child && child->IsUsed() && child->GetObjNum() > 0) PutF(out, "/T %R", child->GetObjNum(), 0);
    WriteDictEnd(out);
    // Comes after the dictionary is closed, since an indirect object can't stand inside another
    // one.
    pdf.WriteReferencedObjects(out, t);
  }
}

// Writes field references first, then the names that have no field object. The key and the bracket
// are held back until an element is really there, so a list whose entries are all skipped counts
// as empty.
void CPDFFieldListAction::WriteFieldArray(IObjectWriter& pdf, const char* key, DOCDRV::CStream& out,
                                          bool writeEmpty, std::int32_t number) const {
  bool first = true;
  auto open = [&]() {
    // The first element brings the key and "[", later ones only a blank: fields 5 and 7 under
    // /Fields give "/Fields[5 0 R 7 0 R]".
    if (first) PutText(out, key), Put(out, "[");
    else Put(out, " ");
    first = false;
  };
  for (DOCDRV::CBaseObject* field : Fields) {
    // A field without an object number isn't in the output, and a reference to it would point to
    // nothing.
    if (!field || !field->IsUsed() || field->GetObjNum() <= 0) continue;
    open();
    PutF(out, "%R", field->GetObjNum(), 0);
  }
  for (const auto& name : FieldNames) {
    if (!name) continue;  // the field it stood for came in
    open();
    pdf.WriteStringKey(out, "", *name, number);
  }
  // Still true here means that nothing was written. The hide action then gets "/T[]", as it asks
  // for its key in every case; reset and submit actions leave /Fields out.
  if (!first) Put(out, "]");
  else if (writeEmpty) PutF(out, "%s[]", key);
}

void CPDFHideAction::WriteKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) {
  // /H is the key PDF defines for the flag; a /Hide key would be passed
  // over by readers, which would then hide the fields that are to be shown.
  if (!Hide) Put(out, "/H false");
  // A true Hide needs no key because PDF takes true as the default of /H.
  WriteNextKey(out);
  WriteFieldArray(pdf, "/T", out, true, number);
}

void CPDFResetFormAction::WriteKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) {
  WriteFieldArray(pdf, "/Fields", out, false, number);
  // Zero is the default of /Flags in PDF, so it is left out.
  if (Flags != 0) PutF(out, "/Flags %d", Flags);
  WriteNextKey(out);
}

void CPDFSubmitFormAction::WriteKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) {
  if (!CharSet.IsEmpty()) pdf.WriteStringKey(out, "/CharSet", CharSet, number);
  WriteFileSpecKey(URL, pdf, out, number);
  WriteFieldArray(pdf, "/Fields", out, false, number);
  if (Flags != 0) PutF(out, "/Flags %d", Flags);
  WriteNextKey(out);
}

void CPDFImportDataAction::WriteKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) {
  WriteFileSpecKey(FileSpec, pdf, out, number);
  WriteNextKey(out);
}

// ---------------------------------------------------------------- scripts

void CPDFJavaScriptAction::WriteKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) {
  WriteScriptKey(pdf, out, Script, m_Stream, number);
  WriteNextKey(out);
}

// A script of up to kInlineScriptLimit units, the limit included, is written inside the action and
// uses up no number. WriteScriptKey and WriteScriptStream make the same comparison; the three must
// change together, or /JS and the stream object no longer match.
std::int32_t IAction::NumberScript(const DOCDRV::CString& script, DOCDRV::CStreamObj& stream, std::int32_t next) {
  if (script.Length() <= kInlineScriptLimit) return next;
  return stream.AssignObjNumbers(next, false, true);
}

void IAction::WriteScriptKey(IObjectWriter& pdf, DOCDRV::CStream& out, DOCDRV::CString& script,
                             const DOCDRV::CStreamObj& stream, std::int32_t number) {
  // A long script whose stream got no number is still written, as a string in place.
  if (script.Length() > kInlineScriptLimit && stream.GetObjNum() > 0) PutF(out, "/JS %R", stream.GetObjNum(), 0);
  else pdf.WriteStringKey(out, "/JS", script, number);
}

// Does nothing for a script written inline, for a stream without a number, or for one that is
// written already, so a repeated call adds no second object.
void IAction::WriteScriptStream(IObjectWriter& pdf, const DOCDRV::CString& script, DOCDRV::CStreamObj& stream,
                                bool toAltCodePage) {
  if (script.Length() <= kInlineScriptLimit || stream.GetObjNum() <= 0 || stream.IsWritten()) return;
  // The stream gets a copy: the action keeps its script for the caller.
  DOCDRV::CString text;
  if (script.CopyTo(text) < 0) throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
  std::vector<std::uint8_t> bytes;
  if (text.IsUnicode()) {
    // Two bytes for the mark and two for each unit: a script of 1000 units takes 2002 bytes.
    bytes.reserve(2 + 2 * static_cast<std::size_t>(text.Length()));
    // FE FF marks the text as big-endian UTF-16, so the high byte of each unit goes first: U+20AC
    // becomes 20 AC. Swapping the two pushes below would garble the script for readers that trust
    // the mark.
    bytes.push_back(0xFE);
    bytes.push_back(0xFF);
    for (std::uint32_t i = 0; i < text.Length(); ++i) {
      bytes.push_back(static_cast<std::uint8_t>(text.Units()[i] >> 8));
      bytes.push_back(static_cast<std::uint8_t>(text.Units()[i]));
    }
  } else {
    // Recodes the local copy only. Unicode text never comes here, as it has its own encoding
    // above.
    if (toAltCodePage) text.ToAltCodePage();
    bytes.assign(text.Bytes(), text.Bytes() + text.Length());
  }
  if (stream.Append(bytes.data(), static_cast<std::uint32_t>(bytes.size())) < 0)
    throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
  // The stream must hold its bytes before it is written, so this stays last.
  pdf.WriteStreamObject(&stream);
}

// ----------------------------------------------------------------- launch

CPDFLaunchAction::~CPDFLaunchAction() { delete Win; }

// The /Win dictionary stands directly inside the action, so its strings are written under the
// action's own number. Without Win the key is left out.
void CPDFLaunchAction::WriteKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) {
  WriteFileSpecKey(FileSpec, pdf, out, number);
  WriteNewWindow(out, NewWindow);
  WriteNextKey(out);
  if (!Win) return;
  Put(out, "/Win<<");
  // Unlike the other three entries, /F is written even when the file name is empty.
  pdf.WriteStringKey(out, "/F", Win->File, number);
  if (!Win->Directory.IsEmpty()) pdf.WriteStringKey(out, "/D", Win->Directory, number);
  if (!Win->Operation.IsEmpty()) pdf.WriteStringKey(out, "/O", Win->Operation, number);
  if (!Win->Params.IsEmpty()) pdf.WriteStringKey(out, "/P", Win->Params, number);
  Put(out, ">>");
}

// ------------------------------------------------------------------ named

void CPDFNamedAction::WriteKeys(IObjectWriter&, DOCDRV::CStream& out, std::int32_t) {
  // Indexed by Code, so the order must follow the named-action constants from 0 up to naQuit. A
  // new constant needs its entry at the same position.
  static const char* const kNames[] = {"/N/FirstPage", "/N/LastPage",    "/N/NextPage",   "/N/PrevPage",
                                       "/N/GoBack",    "/N/Open",        "/N/Print",      "/N/GeneralInfo",
                                       "/N/FontsInfo", "/N/SaveAs",      "/N/SecurityInfo", "/N/FitPage",
                                       "/N/FullScreen", "/N/DeletePages", "/N/Quit"};
  if (Code == naUserDefined && !Name.empty()) {
    Put(out, "/N");
    PutName(out, Name.data(), static_cast<std::uint32_t>(Name.size()));
  } else {
    // A code outside the table is written as /N/FirstPage, which keeps the index in range.
    PutText(out, Code >= 0 && Code <= naQuit ? kNames[Code] : kNames[0]);
  }
  WriteNextKey(out);
}

// ------------------------------------------------------------ layer states

std::int32_t CPDFSetOCGStateAction::NumberOwnObjects(std::int32_t next) {
  // The /State array refers to the groups by number, so they are numbered along with the action,
  // before any key is written.
  for (TStateGroup& state : States)
    for (CPDFOCGroup* group : state.Groups) next = group->AssignObjNumbers(next, false, true);
  return next;
}

// /State is a flat array in which a state name applies to the groups after it, up to the next
// name. State 0 with group 12 followed by state 2 with group 15 gives "/State[/OFF 12 0 R/Toggle
// 15 0 R]".
void CPDFSetOCGStateAction::WriteKeys(IObjectWriter&, DOCDRV::CStream& out, std::int32_t) {
  WriteNextKey(out);
  // PDF takes true as the default, so only false is written.
  if (!PreserveRB) Put(out, "/PreserveRB false");
  Put(out, "/State[");
  for (const TStateGroup& state : States) {
    // 0 is off and 2 is toggle; every other value counts as on.
    PutText(out, state.State == 0 ? "/OFF" : state.State == 2 ? "/Toggle" : "/ON");
    for (CPDFOCGroup* group : state.Groups)
      if (group->IsUsed() && group->GetObjNum() > 0) PutF(out, " %R", group->GetObjNum(), 0);
  }
  Put(out, "]");
}

// The array holds only references, so the group objects themselves are written here, outside the
// action's dictionary.
void CPDFSetOCGStateAction::WriteObjectsAfterChain(IObjectWriter& pdf, DOCDRV::CStream& out) {
  for (TStateGroup& state : States)
    for (CPDFOCGroup* group : state.Groups) group->WriteObject(pdf, out);
}

// -------------------------------------------------------------------- URI

void CPDFURIAction::WriteKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) {
  // /IsMap is false by default in PDF and is written only when set.
  if (IsMap) Put(out, "/IsMap true");
  WriteNextKey(out);
  pdf.WriteStringKey(out, "/URI", URI, number);
}

} // namespace Tarvoni
