// The dictionaries of 3D annotations, their artwork streams, activation,
// units and view references.
#include "tarvoni/annotations/media/pdf_3d_annot.h"

#include <algorithm>

#include "tarvoni/annotations/media/pdf_rich_media.h"
#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_output.h"

namespace Tarvoni {

namespace {
// `key` brings its own slash, `name` comes without one.
void WriteName(DOCDRV::CStream& out, const char* key, const std::string& name) {
  PutText(out, key);
  PutName(out, name.data(), static_cast<std::uint32_t>(name.size()));
}
} // namespace

// ---------------------------------------------------------------- view reference

void T3DViewRef::WriteKey(IObjectWriter& pdf, const char* key, DOCDRV::CStream& out, std::int32_t owner) {
  // Views must be numbered before this runs: one that is unused or has no number writes no key, so
  // that no reference points to a missing object. An index, and any kind without a case, is
  // written as the integer Value.
  switch (Kind) {
    case kName: WriteName(out, key, Name); break;
    case kText: pdf.WriteStringKey(out, key, Text, owner); break;
    case kView:
      if (View && View->IsUsed() && View->GetObjNum() > 0) PutF(out, "%s %R", key, View->GetObjNum(), 0);
      break;
    default: PutF(out, "%s %d", key, Value); break;
  }
}

// This goes by View and not by Kind, just as NumberObjects does, so a view that was numbered is
// also written when the key names it by index or text.
void T3DViewRef::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (View) View->WriteObject(pdf, out);
}

std::int32_t T3DViewRef::NumberObjects(std::int32_t next, bool mark, bool numberPass) {
  return View ? View->AssignObjNumbers(next, mark, numberPass) : next;
}

void T3DAnimationStyle::WriteKey(DOCDRV::CStream& out) const {
  Put(out, "/AN<</Type/3DAnimationStyle");
  // Only values that differ from the defaults, a play count of 0 and a time multiplier of 1, are
  // written.
  if (!Subtype.empty()) WriteName(out, "/Subtype", Subtype);
  if (PC != 0) PutF(out, "/PC %d", PC);
  if (TM != 1.0f) PutF(out, "/TM %f", static_cast<double>(TM));
  Put(out, ">>");
}

// ---------------------------------------------------------------- artwork stream

CPDF3DStream::~CPDF3DStream() = default;

void CPDF3DStream::AddView(CPDF3DView* view) {
  // The list holds plain pointers in the order of adding, which is also the order in /VA. It does
  // not own the views.
  if (!VA) {
    VA = std::make_unique<std::vector<CPDF3DView*>>();
    VA->reserve(10);
  }
  // A view is listed once, however often it is added.
  if (std::find(VA->begin(), VA->end(), view) == VA->end()) VA->push_back(view);
}

// `next` is the first free object number, and each call returns the new one. A stream already
// numbered is passed over, so one shared by several annotations keeps a single number. The objects
// visited here must be the ones WriteObject writes, or a reference would have no object.
std::int32_t CPDF3DStream::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) {
  if (!IsUsed() || IsNumbered()) return next;
  next = CStreamObj::AssignObjNumbers(next, mark, numberPass);
  if (DV) next = DV->NumberObjects(next, mark, numberPass);
  if (OnInstantiate) next = OnInstantiate->AssignObjNumbers(next, mark, numberPass);
  if (VA)
    for (CPDF3DView* view : *VA) next = view->AssignObjNumbers(next, mark, numberPass);
  return next;
}

void CPDF3DStream::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (IsWritten() || !IsUsed()) return;
  // Set before anything is written, so that a call leading back here, or a second annotation with
  // the same artwork, does not write the stream twice.
  SetWritten();
  const std::int32_t number = GetObjNum();
  pdf.WriteObjHeader(out, number, 0);
  if (!Subtype.empty()) WriteName(out, "/Subtype", Subtype);
  else if (!SubtypeKept) Put(out, "/Subtype/U3D");
  pdf.WriteExtraKeys(this, out, number);
  if (AN) AN->WriteKey(out);
  if (DV) DV->WriteKey(pdf, "/DV", out, number);
  // As with the views, a script without a number gets no reference.
  if (OnInstantiate && OnInstantiate->GetObjNum() > 0) PutF(out, "/OnInstantiate %R", OnInstantiate->GetObjNum(), 0);
  if (VA) {
    bool first = true;
    for (CPDF3DView* view : *VA) {
      if (!view->IsUsed() || view->GetObjNum() <= 0) continue;
      // The first usable view opens the array, so a list of unused views writes no /VA at all.
      // Views numbered 12 and 15 give "/VA[12 0 R 15 0 R]".
      PutF(out, first ? "/VA[%R" : " %R", view->GetObjNum(), 0);
      first = false;
    }
    if (!first) Put(out, "]");
  }
  pdf.WriteStreamData(this, number, true);
  // The objects referred to follow only after the stream data, because indirect objects cannot be
  // nested in PDF.
  pdf.WriteReferencedObjects(out, this);
  if (DV) DV->WriteObject(pdf, out);
  if (OnInstantiate) pdf.WriteStreamObject(OnInstantiate.get());
  if (VA)
    for (CPDF3DView* view : *VA) view->WriteObject(pdf, out);
}

void CPDF3DStreamDict::WriteKey(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t owner) {
  // Both forms below need a numbered stream for their reference. A reference dictionary is still
  // written without one, while the direct form then writes nothing.
  const bool hasStream = Stream && Stream->IsUsed() && Stream->GetObjNum() > 0;
  if (IsRefDict) {
    // PDF requires /Type /3DRef of a reference dictionary; the importer
    // drops the file's own /Type, so it is always written here.
    Put(out, "/3DD<</Type/3DRef");
    pdf.WriteExtraKeys(this, out, owner);
    if (hasStream) PutF(out, "/3DD %R", Stream->GetObjNum(), 0);
    Put(out, ">>");
  } else if (hasStream) {
    PutF(out, "/3DD %R", Stream->GetObjNum(), 0);
  }
}

void CPDF3DStreamDict::WriteObjects(IObjectWriter& pdf, DOCDRV::CStream& out) {
  // The extra keys are written only inside a reference dictionary, so without one their objects
  // are neither numbered nor written.
  if (IsRefDict) pdf.WriteReferencedObjects(out, this);
  if (Stream) Stream->WriteObject(pdf, out);
}

std::int32_t CPDF3DStreamDict::NumberObjects(std::int32_t next, bool mark, bool numberPass) {
  if (IsRefDict) next = NumberExtraKeys(next, mark, numberPass);
  return Stream ? Stream->AssignObjNumbers(next, mark, numberPass) : next;
}

// ---------------------------------------------------------------- units

void CPDF3DUnits::WriteKey(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t owner) {
  // The dictionary appears even when no group has a unit text, since it may still hold extra keys.
  Put(out, "/3DU<<");
  pdf.WriteExtraKeys(this, out, owner);
  struct TKeys {
    TGroup* Group;
    const char* Multiplier;
    const char* Normalisation;
    const char* Text;
  };
  // Each row ties a group to its keys, so that one loop serves all three; the multiplier and
  // normalisation entries are complete formats for PutF.
  const TKeys groups[] = {{&Display, "/DSm %f", "/DSn %f", "/DU"},
                          {&Time, "/TSm %f", "/TSn %f", "/TU"},
                          {&User, "/USm %f", "/USn %f", "/UU"}};
  for (const TKeys& g : groups) {
    // A group counts only with its unit text.
    if (!g.Group->Text) continue;
    // The exact comparison works because an unset scale still holds the very constant it started
    // with. Any other value is written, 0 and 1 included.
    if (g.Group->Multiplier != kNotSet) PutF(out, g.Multiplier, static_cast<double>(g.Group->Multiplier));
    if (g.Group->Normalisation != kNotSet) PutF(out, g.Normalisation, static_cast<double>(g.Group->Normalisation));
    pdf.WriteStringKey(out, g.Text, *g.Group->Text, owner);
  }
  Put(out, ">>");
}

// ---------------------------------------------------------------- activation

CPDF3DActDict::CPDF3DActDict() noexcept : CBaseObject(DOCDRV::ot3DActDict) {}
// Defined here, where pdf_rich_media.h is included: the header only declares CPDFRichMediaWindow,
// and the unique_ptr needs the complete type to delete it.
CPDF3DActDict::~CPDF3DActDict() = default;

void CPDF3DActDict::WriteKey(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t owner) {
  Put(out, "/3DA<<");
  pdf.WriteExtraKeys(this, out, owner);
  // In this switch and the three after it, a value without a case writes no key, which leaves the
  // choice to the reader's default.
  switch (A) {
    case at3D_PageOpen: Put(out, "/A/PO"); break;
    case at3D_PageVisible: Put(out, "/A/PV"); break;
    case at3D_Explicit: Put(out, "/A/XA"); break;
    default: break;
  }
  switch (AIS) {
    case it3D_Instantiated: Put(out, "/AIS/I"); break;
    case it3D_Live: Put(out, "/AIS/L"); break;
    default: break;
  }
  switch (D) {
    case dt3D_PageClosed: Put(out, "/D/PC"); break;
    case dt3D_PageInvisible: Put(out, "/D/PI"); break;
    case dt3D_Explicit: Put(out, "/D/XD"); break;
    default: break;
  }
  switch (DIS) {
    case di3D_UnInstantiated: Put(out, "/DIS/U"); break;
    case di3D_Instantiated: Put(out, "/DIS/I"); break;
    case di3D_Live: Put(out, "/DIS/L"); break;
    default: break;
  }
  // The flags are written only when they differ from their initial values: NP and Transparent when
  // true, TB when false.
  if (NP) Put(out, "/NP true");
  if (!Style.empty()) WriteName(out, "/Style", Style);
  if (!TB) Put(out, "/TB false");
  if (Transparent) Put(out, "/Transparent true");
  if (Window) Window->WriteKey(pdf, out, owner);
  Put(out, ">>");
}

void CPDF3DActDict::WriteObjects(IObjectWriter& pdf, DOCDRV::CStream& out) {
  pdf.WriteReferencedObjects(out, this);
  if (Window) Window->WriteObjects(pdf, out);
}

// Visits the same parts as WriteKey and WriteObjects. A part added to one of the three must be
// added to the others, or a reference loses its object.
std::int32_t CPDF3DActDict::NumberObjects(std::int32_t next, bool mark, bool numberPass) {
  next = NumberExtraKeys(next, mark, numberPass);
  return Window ? Window->NumberObjects(next, mark, numberPass) : next;
}

// ---------------------------------------------------------------- annotation

CPDF3DAnnot::~CPDF3DAnnot() = default;

// These dictionaries are written inside the annotation and not as objects of their own, so the
// annotation's number is passed down as the owner of their strings.
void CPDF3DAnnot::WriteOwnKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) {
  if (Activation) Activation->WriteKey(pdf, out, number);
  // Box has to hold four values when it is set; its length is not checked here.
  if (Box) PutF(out, "/3DB[%f %f %f %f]", Box[0], Box[1], Box[2], Box[3]);
  Artwork.WriteKey(pdf, out, number);
  if (!Interactive) Put(out, "/3DI false");
  if (Units) Units->WriteKey(pdf, out, number);
  if (DefaultView) DefaultView->WriteKey(pdf, "/3DV", out, number);
  // An annotation whose appearance was dropped writes no /AP: an
  // appearance dictionary without its normal appearance (/N) is malformed.
}

void CPDF3DAnnot::WriteOwnObjects(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (Activation) Activation->WriteObjects(pdf, out);
  Artwork.WriteObjects(pdf, out);
  // The objects that the units' other keys refer to were numbered with the
  // annotation; left out, those keys would point to nothing.
  if (Units) pdf.WriteReferencedObjects(out, Units.get());
  if (DefaultView) DefaultView->WriteObject(pdf, out);
}

// Has to run before WriteOwnKeys, which leaves out references to objects without a number. The
// units need only their extra keys numbered, as their other entries are plain values and strings.
std::int32_t CPDF3DAnnot::NumberOwnObjects(std::int32_t next, bool mark, bool numberPass) {
  if (Activation) next = Activation->NumberObjects(next, mark, numberPass);
  next = Artwork.NumberObjects(next, mark, numberPass);
  if (Units) next = Units->NumberExtraKeys(next, mark, numberPass);
  if (DefaultView) next = DefaultView->NumberObjects(next, mark, numberPass);
  return next;
}

} // namespace Tarvoni
