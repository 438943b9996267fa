// The dictionaries of rich-media annotations and their companion objects.
#include "tarvoni/annotations/media/pdf_rich_media.h"

#include <array>

#include "tarvoni/annotations/media/pdf_3d_view.h"
#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_output.h"
#include "tarvoni/navigation/pdf_action.h"
#include "tarvoni/navigation/pdf_file_spec.h"
#include "tarvoni/navigation/pdf_name_tree.h"

namespace Tarvoni {

namespace {
// The name is handed over with its length and without an emptiness test, so callers check for an
// empty name first and leave the key out.
void WriteName(DOCDRV::CStream& out, const char* key, const std::string& name) {
  PutText(out, key);
  PutName(out, name.data(), static_cast<std::uint32_t>(name.size()));
}

// "%s[%R %R ...]" with the objects that are written; "%s[]" without any.
template <class T>
void WriteRefArray(DOCDRV::CStream& out, const char* key, const std::vector<T*>& objects) {
  PutText(out, key);
  Put(out, "[");
  bool first = true;
  for (const T* object : objects) {
    // An object without a number cannot be the target of a reference, so it is dropped from the
    // array; the test must stay in line with Referable. Objects numbered 12, 0 and 15 give
    // references to 12 and 15.
    if (!object || !object->IsUsed() || object->GetObjNum() <= 0) continue;
    // The separator follows the first reference written rather than the first element, so skipped
    // leading objects leave no stray space after the bracket.
    PutF(out, first ? "%R" : " %R", object->GetObjNum(), 0);
    first = false;
  }
  Put(out, "]");
}

// Decides whether a reference may be written. BeginObject demands the same two conditions, so an
// object it would refuse for being unused or unnumbered is not referred to either. Null is
// accepted and gives false, which lets callers pass optional members directly.
bool Referable(const DOCDRV::CBaseObject* object) {
  return object && object->IsUsed() && object->GetObjNum() > 0;
}

// The frame of the objects below that several owners may reach: each is
// written once per output.
bool BeginObject(DOCDRV::CBaseObject& object, IObjectWriter& pdf, DOCDRV::CStream& out) {
  // False tells the caller to return at once, without a body and without visiting the children:
  // the object is already in this output, is unused, or was given no number.
  if (object.IsWritten() || !object.IsUsed() || object.GetObjNum() <= 0) return false;
  // The mark is set before the body and the children are written. A path that leads back to this
  // object then finds it written and stops, where a later mark would allow a second copy or
  // endless recursion.
  object.SetWritten();
  pdf.WriteObjHeader(out, object.GetObjNum(), 0);
  return true;
}
} // namespace

// ---------------------------------------------------------------- window

void TRichMediaSize::WriteKey(IObjectWriter& pdf, const char* key, DOCDRV::CStream& out, std::int32_t owner) {
  // The size is an inline dictionary without a number of its own, so owner is the number of the
  // indirect object around it. The window passes "/Height" or "/Width" as the key.
  PutText(out, key);
  Put(out, "<<");
  // A value an imported size kept as read (one of another form) is one of
  // its extra entries and is not written twice.
  if (!FindKey("/Default", 8)) PutF(out, "/Default %f", static_cast<double>(Default));
  // The length given to FindKey counts the slash: 4 for "/Max", 8 for "/Default".
  if (!FindKey("/Max", 4)) PutF(out, "/Max %f", static_cast<double>(Max));
  if (!FindKey("/Min", 4)) PutF(out, "/Min %f", static_cast<double>(Min));
  pdf.WriteExtraKeys(this, out, owner);
  Put(out, ">>");
}

void TRichMediaPosition::WriteKey(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t owner) {
  Put(out, "/Position<<");
  // An empty alignment means none was set, and the key is left out.
  if (!HAlign.empty()) WriteName(out, "/HAlign", HAlign);
  // 18 is the offset a reader takes when none is given.
  if (HOffset != 18.0f) PutF(out, "/HOffset %f", static_cast<double>(HOffset));
  if (!VAlign.empty()) WriteName(out, "/VAlign", VAlign);
  // The comparison is exact, which works because 18 has an exact float form: 18 is left out, 18.5
  // is written.
  if (VOffset != 18.0f) PutF(out, "/VOffset %f", static_cast<double>(VOffset));
  pdf.WriteExtraKeys(this, out, owner);
  Put(out, ">>");
}

// Writes the window and its parts nested in the dictionary of owner. Objects that extra entries
// refer to cannot be put inside a dictionary; WriteObjects writes them after the owner is closed.
void CPDFRichMediaWindow::WriteKey(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t owner) {
  Put(out, "/Window<<");
  if (Height) Height->WriteKey(pdf, "/Height", out, owner);
  if (Position) Position->WriteKey(pdf, out, owner);
  if (Width) Width->WriteKey(pdf, "/Width", out, owner);
  pdf.WriteExtraKeys(this, out, owner);
  Put(out, ">>");
}

std::array<DOCDRV::CBaseObject*, 4> CPDFRichMediaWindow::Parts() {
  // The pointers are borrowed from the members and hold only while the window keeps its parts. The
  // first one is the window itself and is not null; the other three need a test before use.
  return {this, Height.get(), Position.get(), Width.get()};
}

// The window and its parts are inline and take no number themselves; numbers go to what their
// extra entries refer to. Each call receives the next number and returns the one to continue with,
// so the result must be carried on from part to part.
std::int32_t CPDFRichMediaWindow::NumberObjects(std::int32_t next, bool mark, bool numberPass) {
  for (DOCDRV::CBaseObject* part : Parts())
    if (part) next = part->NumberExtraKeys(next, mark, numberPass);
  return next;
}

// Must run after the dictionary of the owner has been closed, since indirect objects cannot be
// nested in one another. It walks the same parts as NumberObjects, so what was numbered there is
// reached here.
void CPDFRichMediaWindow::WriteObjects(IObjectWriter& pdf, DOCDRV::CStream& out) {
  for (DOCDRV::CBaseObject* part : Parts())
    if (part) pdf.WriteReferencedObjects(out, part);
}

// ---------------------------------------------------------------- instances

std::int32_t CPDFCuePoint::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) {
  // An unused cue point keeps no number and is therefore not written. The second test lets an
  // object that is reached again keep the number of its first visit, and returns next unchanged so
  // that no number is skipped.
  if (!IsUsed() || IsNumbered()) return next;
  // The base call comes first, so the object takes its number before the action below it is
  // visited.
  next = CBaseObject::AssignObjNumbers(next, mark, numberPass);
  return Action ? Action->AssignObjNumbers(next, mark, numberPass) : next;
}

void CPDFCuePoint::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (!BeginObject(*this, pdf, out)) return;
  // The number is passed on with extra entries and strings, as the object they are written into.
  const std::int32_t number = GetObjNum();
  Put(out, "/Type/CuePoint");
  if (!Subtype.empty()) WriteName(out, "/Subtype", Subtype);
  pdf.WriteExtraKeys(this, out, number);
  // An action that is missing, unused or unnumbered drops the key, so no reference is left without
  // a target.
  if (Referable(Action)) PutF(out, "/A %R", Action->GetObjNum(), 0);
  pdf.WriteStringKey(out, "/Name", Name, number);
  if (Time != 0) PutF(out, "/Time %f", static_cast<double>(Time));
  WriteDictEnd(out);
  // From here on the dictionary is closed, so other indirect objects may follow in the output. The
  // same order, own object first and then what it refers to, is kept by the other WriteObject
  // methods here.
  pdf.WriteReferencedObjects(out, this);
  if (Action) Action->WriteObject(pdf, out);
}

CPDFRichMediaParams::~CPDFRichMediaParams() = default;

std::int32_t CPDFRichMediaParams::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) {
  if (!IsUsed() || IsNumbered()) return next;
  next = CBaseObject::AssignObjNumbers(next, mark, numberPass);
  // The parameters own their cue points, so they are the ones to pass numbering on to them;
  // WriteObject below does the same for writing.
  for (const std::unique_ptr<CPDFCuePoint>& cue : CuePoints) next = cue->AssignObjNumbers(next, mark, numberPass);
  return next;
}

void CPDFRichMediaParams::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (!BeginObject(*this, pdf, out)) return;
  const std::int32_t number = GetObjNum();
  Put(out, "/Type/RichMediaParams");
  pdf.WriteExtraKeys(this, out, number);
  if (!Binding.empty()) WriteName(out, "/Binding", Binding);
  // The pointer tells a key that was not given from an empty string: null writes nothing, while a
  // string that is set is passed on even if empty.
  if (BindingMaterialName) pdf.WriteStringKey(out, "/BindingMaterialName", *BindingMaterialName, number);
  // Without cue points the key is left out altogether, unlike WriteRefArray, which writes an empty
  // array.
  if (!CuePoints.empty()) {
    bool first = true;
    for (const std::unique_ptr<CPDFCuePoint>& cue : CuePoints) {
      // The key and the opening bracket come with the first reference. Cue points 7 and 8 give
      // "/CuePoints[7 0 R 8 0 R]".
      PutF(out, first ? "/CuePoints[%R" : " %R", cue->GetObjNum(), 0);
      first = false;
    }
    Put(out, "]");
  }
  if (FlashVars) pdf.WriteStringKey(out, "/FlashVars", *FlashVars, number);
  if (Settings) pdf.WriteStringKey(out, "/Settings", *Settings, number);
  WriteDictEnd(out);
  pdf.WriteReferencedObjects(out, this);
  for (const std::unique_ptr<CPDFCuePoint>& cue : CuePoints) cue->WriteObject(pdf, out);
}

CPDFRichMediaInstance::~CPDFRichMediaInstance() = default;

std::int32_t CPDFRichMediaInstance::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) {
  if (!IsUsed() || IsNumbered()) return next;
  next = CBaseObject::AssignObjNumbers(next, mark, numberPass);
  // The asset belongs to the document and the parameters to the instance, yet both are numbered
  // from here because the instance refers to both.
  if (Asset) next = Asset->AssignObjNumbers(next, mark, numberPass);
  return Params ? Params->AssignObjNumbers(next, mark, numberPass) : next;
}

void CPDFRichMediaInstance::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (!BeginObject(*this, pdf, out)) return;
  const std::int32_t number = GetObjNum();
  Put(out, "/Type/RichMediaInstance");
  if (!Subtype.empty()) WriteName(out, "/Subtype", Subtype);
  pdf.WriteExtraKeys(this, out, number);
  // The key is kept even when there is no asset to refer to, with null as its value. The
  // parameters below are optional and simply drop out.
  if (Referable(Asset)) PutF(out, "/Asset %R", Asset->GetObjNum(), 0);
  else Put(out, "/Asset null");
  if (Referable(Params.get())) PutF(out, "/Params %R", Params->GetObjNum(), 0);
  WriteDictEnd(out);
  pdf.WriteReferencedObjects(out, this);
  if (Asset) Asset->WriteObject(pdf, out);
  if (Params) Params->WriteObject(pdf, out);
}

CPDFRichMediaConfig::~CPDFRichMediaConfig() = default;

std::int32_t CPDFRichMediaConfig::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) {
  if (!IsUsed() || IsNumbered()) return next;
  next = CBaseObject::AssignObjNumbers(next, mark, numberPass);
  // A null list and an empty one both number nothing here; they differ only in WriteObject.
  if (Instances)
    for (CPDFRichMediaInstance* instance : *Instances) next = instance->AssignObjNumbers(next, mark, numberPass);
  return next;
}

void CPDFRichMediaConfig::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (!BeginObject(*this, pdf, out)) return;
  const std::int32_t number = GetObjNum();
  Put(out, "/Type/RichMediaConfiguration");
  if (!Subtype.empty()) WriteName(out, "/Subtype", Subtype);
  pdf.WriteExtraKeys(this, out, number);
  // A null list writes no key, an empty one writes "/Instances[]", so the difference survives into
  // the output.
  if (Instances) WriteRefArray(out, "/Instances", *Instances);
  if (Name) pdf.WriteStringKey(out, "/Name", *Name, number);
  WriteDictEnd(out);
  pdf.WriteReferencedObjects(out, this);
  // Several configurations may list the same instance. The first one writes it, and BeginObject
  // turns the later calls away.
  if (Instances)
    for (CPDFRichMediaInstance* instance : *Instances) instance->WriteObject(pdf, out);
}

// ---------------------------------------------------------------- content

CPDFRichMediaContent::CPDFRichMediaContent() noexcept : CBaseObject(DOCDRV::otRichMediaContent) {}
CPDFRichMediaContent::~CPDFRichMediaContent() = default;

// The content has no object of its own: it is nested in the annotation, and owner is the
// annotation's number. Assets, configurations and views are separate objects, so only references
// to them appear here, and NumberObjects must have run before.
void CPDFRichMediaContent::WriteKey(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t owner) {
  Put(out, "/RichMediaContent<<");
  pdf.WriteExtraKeys(this, out, owner);
  if (Referable(Assets.get())) PutF(out, "/Assets %R", Assets->GetObjNum(), 0);
  if (Configurations) WriteRefArray(out, "/Configurations", *Configurations);
  if (Views) WriteRefArray(out, "/Views", *Views);
  Put(out, ">>");
}

void CPDFRichMediaContent::WriteObjects(IObjectWriter& pdf, DOCDRV::CStream& out) {
  pdf.WriteReferencedObjects(out, this);
  if (Assets) {
    // The name tree takes two calls, one for its own object and one for its values; with the first
    // alone the values would be missing from the output.
    Assets->WriteObject(pdf, out);
    Assets->WriteValues(pdf, out);
  }
  if (Configurations)
    for (CPDFRichMediaConfig* config : *Configurations) config->WriteObject(pdf, out);
  if (Views)
    for (CPDF3DView* view : *Views) view->WriteObject(pdf, out);
}

// The content is inline and takes no number, hence NumberExtraKeys in place of AssignObjNumbers.
// The objects are visited in the order in which WriteObjects writes them.
std::int32_t CPDFRichMediaContent::NumberObjects(std::int32_t next, bool mark, bool numberPass) {
  next = NumberExtraKeys(next, mark, numberPass);
  if (Assets) next = Assets->AssignObjNumbers(next, mark, numberPass);
  if (Configurations)
    for (CPDFRichMediaConfig* config : *Configurations) next = config->AssignObjNumbers(next, mark, numberPass);
  if (Views)
    for (CPDF3DView* view : *Views) next = view->AssignObjNumbers(next, mark, numberPass);
  return next;
}

// ---------------------------------------------------------------- settings

void CPDFRichMediaAnimation::WriteKey(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t owner) {
  Put(out, "/Animation<<");
  pdf.WriteExtraKeys(this, out, owner);
  // 0 is a count that was set and is written; only -1 leaves the key out.
  if (PlayCount != -1) PutF(out, "/PlayCount %d", PlayCount);
  if (Speed != 1.0f) PutF(out, "/Speed %f", static_cast<double>(Speed));
  if (!Subtype.empty()) WriteName(out, "/Subtype", Subtype);
  Put(out, ">>");
}

void CPDFRichMediaPresentation::WriteKey(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t owner) {
  Put(out, "/Presentation<<");
  // The keys a file gave that the engine has no field for stay in this
  // dictionary: left out, they would be lost while the objects they refer
  // to are still written.
  pdf.WriteExtraKeys(this, out, owner);
  // The flags are written when true; false is expressed by leaving the key out.
  if (NavigationPane) Put(out, "/NavigationPane true");
  if (PassContextClick) Put(out, "/PassContextClick true");
  if (!Style.empty()) WriteName(out, "/Style", Style);
  // Unlike the flags around it, false is written out here, so a toolbar switched off stays
  // distinct from one that was not mentioned.
  if (Toolbar != -1) PutF(out, "/Toolbar %s", Toolbar != 0 ? "true" : "false");
  if (Transparent) Put(out, "/Transparent true");
  if (Window) Window->WriteKey(pdf, out, owner);
  Put(out, ">>");
}

// Covers the extra entries of the presentation and those of its window, which WriteKey has nested
// in the activation's dictionary.
void CPDFRichMediaPresentation::WriteObjects(IObjectWriter& pdf, DOCDRV::CStream& out) {
  pdf.WriteReferencedObjects(out, this);
  if (Window) Window->WriteObjects(pdf, out);
}

CPDFRichMediaActivate::~CPDFRichMediaActivate() = default;

std::int32_t CPDFRichMediaActivate::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) {
  if (!IsUsed() || IsNumbered()) return next;
  next = CBaseObject::AssignObjNumbers(next, mark, numberPass);
  // The animation is nested in this dictionary, so only the objects behind its extra entries need
  // numbers. The configuration, the scripts and the view are objects of their own and use
  // AssignObjNumbers.
  if (Animation) next = Animation->NumberExtraKeys(next, mark, numberPass);
  // The configuration may also be listed by the content, which the annotation numbers first. In
  // that case this call returns next unchanged and the activation refers to the same object.
  if (Configuration) next = Configuration->AssignObjNumbers(next, mark, numberPass);
  if (Presentation) {
    next = Presentation->NumberExtraKeys(next, mark, numberPass);
    // The presentation has no numbering method, so its window is reached from here. Leaving this
    // out would lose the objects behind the window's extra entries, as they would have no number.
    if (Presentation->Window) next = Presentation->Window->NumberObjects(next, mark, numberPass);
  }
  if (Scripts)
    for (IPDFFileSpec* script : *Scripts) next = script->AssignObjNumbers(next, mark, numberPass);
  return View ? View->AssignObjNumbers(next, mark, numberPass) : next;
}

void CPDFRichMediaActivate::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (!BeginObject(*this, pdf, out)) return;
  const std::int32_t number = GetObjNum();
  Put(out, "/Type/RichMediaActivation");
  pdf.WriteExtraKeys(this, out, number);
  if (Animation) Animation->WriteKey(pdf, out, number);
  if (!Condition.empty()) WriteName(out, "/Condition", Condition);
  if (Referable(Configuration)) PutF(out, "/Configuration %R", Configuration->GetObjNum(), 0);
  if (Presentation) Presentation->WriteKey(pdf, out, number);
  if (Scripts) WriteRefArray(out, "/Scripts", *Scripts);
  if (Referable(View)) PutF(out, "/View %R", View->GetObjNum(), 0);
  WriteDictEnd(out);
  pdf.WriteReferencedObjects(out, this);
  // The animation has no WriteObjects method, so what its extra entries refer to is written here,
  // once the activation's dictionary is closed.
  if (Animation) pdf.WriteReferencedObjects(out, Animation.get());
  if (Configuration) Configuration->WriteObject(pdf, out);
  if (Presentation) Presentation->WriteObjects(pdf, out);
  if (Scripts)
    for (IPDFFileSpec* script : *Scripts) script->WriteObject(pdf, out);
  if (View) View->WriteObject(pdf, out);
}

void CPDFRichMediaDeActivate::WriteKey(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t owner) {
  Put(out, "/Deactivation<<");
  pdf.WriteExtraKeys(this, out, owner);
  if (!Condition.empty()) WriteName(out, "/Condition", Condition);
  Put(out, ">>");
}

CPDFRichMediaSettings::~CPDFRichMediaSettings() = default;

void CPDFRichMediaSettings::WriteKey(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t owner) {
  Put(out, "/RichMediaSettings<<");
  pdf.WriteExtraKeys(this, out, owner);
  // The activation is an object of its own and is referred to; the deactivation is written in
  // place and shares owner's number.
  if (Referable(Activation.get())) PutF(out, "/Activation %R", Activation->GetObjNum(), 0);
  if (Deactivation) Deactivation->WriteKey(pdf, out, owner);
  Put(out, ">>");
}

// Mirrors NumberObjects: own extra entries, the activation with all it reaches, then the extra
// entries of the deactivation.
void CPDFRichMediaSettings::WriteObjects(IObjectWriter& pdf, DOCDRV::CStream& out) {
  pdf.WriteReferencedObjects(out, this);
  if (Activation) Activation->WriteObject(pdf, out);
  if (Deactivation) pdf.WriteReferencedObjects(out, Deactivation.get());
}

std::int32_t CPDFRichMediaSettings::NumberObjects(std::int32_t next, bool mark, bool numberPass) {
  next = NumberExtraKeys(next, mark, numberPass);
  if (Activation) next = Activation->AssignObjNumbers(next, mark, numberPass);
  return Deactivation ? Deactivation->NumberExtraKeys(next, mark, numberPass) : next;
}

void CPDFRichMediaCommand::WriteKey(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t owner) {
  Put(out, "/CMD<<");
  pdf.WriteExtraKeys(this, out, owner);
  // The command string is passed on without an emptiness test, unlike optional strings elsewhere.
  pdf.WriteStringKey(out, "/C", Command, owner);
  Put(out, ">>");
}

// ---------------------------------------------------------------- annotation

CPDFRichMediaAnnot::~CPDFRichMediaAnnot() = default;

// Runs while the annotation's dictionary is open, so number is the owner of everything nested
// below, through content and settings down to the deactivation.
void CPDFRichMediaAnnot::WriteOwnKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) {
  Content.WriteKey(pdf, out, number);
  if (Settings) Settings->WriteKey(pdf, out, number);
}

// The content goes first, so a configuration it shares with the activation is written here and
// skipped when the settings reach it.
void CPDFRichMediaAnnot::WriteOwnObjects(IObjectWriter& pdf, DOCDRV::CStream& out) {
  Content.WriteObjects(pdf, out);
  if (Settings) Settings->WriteObjects(pdf, out);
}

// Must run before WriteOwnKeys: the references there depend on numbers given here, and an object
// without one is left out.
std::int32_t CPDFRichMediaAnnot::NumberOwnObjects(std::int32_t next, bool mark, bool numberPass) {
  next = Content.NumberObjects(next, mark, numberPass);
  return Settings ? Settings->NumberObjects(next, mark, numberPass) : next;
}

} // namespace Tarvoni
