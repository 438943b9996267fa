/*
 * Turns extended graphics states and soft masks into numbered PDF objects, and compares states so
 * that an equal one can be recognised. A state is filled by SetFromParams or field by field, then
 * AssignObjNumbers walks it and what it refers to, and WriteObject writes the dictionary followed
 * by the same referenced objects. Numbers have to be assigned before writing, because references
 * are written from GetObjNum. Both walks skip objects that are not marked used and objects already
 * handled, so shared functions, fonts and masks can be reached from several places.
 */
#include "tarvoni/document/pdf_ext_gstate.h"

#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_output.h"
#include "tarvoni/document/pdf_template.h"

namespace Tarvoni {

namespace {
// Indexed directly by TBlendMode, so the order must follow the enum: bmMultiply is 12 and entry 12
// is "/Multiply". Entry 0 stands for bmNotSet and has no text, which is why WriteObject checks the
// range first.
const char* const kBlendModes[] = {nullptr,      "/Normal",    "/Color",      "/ColorBurn", "/ColorDodge",
                                   "/Darken",    "/Difference", "/Exclusion", "/HardLight", "/Hue",
                                   "/Lighten",   "/Luminosity", "/Multiply",  "/Overlay",   "/Saturation",
                                   "/Screen",    "/SoftLight"};
// Each entry holds the key and its value together. The index is RenderingIntent 0 to 3; the unset
// value 4 lies just past the end.
const char* const kIntents[] = {"/RI/AbsoluteColorimetric", "/RI/Perceptual", "/RI/RelativeColorimetric",
                                "/RI/Saturation"};

// Every value except 1 gives "false", the unset marker INT_MAX included, so callers test for
// INT_MAX first.
const char* Bool(std::int32_t value) { return value == 1 ? "true" : "false"; }

// Floats compare as single values; unordered values (NaN) count as different.
bool SameFloat(float a, float b) { return a == b; }

// "/BG/Identity" or "/BG 12 0 R".
void WriteFuncOrName(DOCDRV::CStream& out, const char* key, const TFuncOrName& entry) {
  // A function takes precedence over a name. With neither, the key is left out as well, so callers
  // need no test of their own.
  if (entry.Function) {
    PutText(out, key);
    PutF(out, " %R", entry.Function->GetObjNum(), 0);
  } else if (!entry.Name.empty()) {
    PutText(out, key);
    PutF(out, "/%n", entry.Name.c_str());
  }
}

// One entry is written bare, several as an array. The name Identity followed by a function
// numbered 12 gives "/TR[/Identity 12 0 R]". Names need no space before them because "/" already
// separates them, while a reference after another entry does.
void WriteTransferList(DOCDRV::CStream& out, const char* key, const std::vector<TFuncOrName>& list) {
  if (list.empty()) return;
  if (list.size() == 1) {
    WriteFuncOrName(out, key, list[0]);
    return;
  }
  PutText(out, key);
  Put(out, "[");
  bool first = true;
  for (const TFuncOrName& entry : list) {
    if (entry.Function) PutF(out, first ? "%R" : " %R", entry.Function->GetObjNum(), 0);
    else PutF(out, "/%n", entry.Name.c_str());
    first = false;
  }
  Put(out, "]");
}

// A name has no object of its own and hands back next unchanged, so calls can be chained without
// testing each entry.
std::int32_t NumberFunction(const TFuncOrName& entry, std::int32_t next, bool mark, bool numberPass) {
  return entry.Function ? entry.Function->AssignObjNumbers(next, mark, numberPass) : next;
}

void WriteFunction(IObjectWriter& pdf, DOCDRV::CStream& out, const TFuncOrName& entry) {
  if (entry.Function) pdf.WriteObject(out, entry.Function);
}
} // namespace

// ------------------------------------------------------------- ExtGState

CPDFExtGState::CPDFExtGState() : DOCDRV::CBaseResource(37) {}
CPDFExtGState::~CPDFExtGState() = default;

// Fields that the record does not have, such as the line style and the font, keep their values.
// The soft mask is taken over as a pointer, not copied. The result is always 0.
std::int32_t CPDFExtGState::SetFromParams(const TPDFExtGState& p) {
  AutoStrokeAdjust = p.AutoStrokeAdjust;
  BlendMode = p.BlendMode;
  Flatness = p.FlatnessTol;
  OverPrintFill = p.OverPrintFill;
  OverPrintStroke = p.OverPrintStroke;
  OverPrintMode = p.OverPrintMode;
  RenderingIntent = p.RenderingIntent;
  Smoothness = p.SmoothnessTol;
  FillAlpha = p.FillAlpha;
  StrokeAlpha = p.StrokeAlpha;
  AlphaIsShape = p.AlphaIsShape;
  TextKnockout = p.TextKnockout;
  SoftMaskNone = p.SoftMaskNone != 0;
  SoftMask = p.SoftMask;
  // Numbering and writing both pass over a mask that is not marked used, and the reference in this
  // state would then have no object behind it. The group is marked here too, since it is an object
  // of its own.
  if (SoftMask) {
    SoftMask->SetUsed();
    if (SoftMask->Group) SoftMask->Group->SetUsed();
  }
  CheckEmpty();
  return 0;
}

// Flatness and Smoothness count as unset at 0 too, matching WriteObject, which writes them only
// above 0. Alpha is unset only below 0, because 0 is a real value meaning fully transparent. The
// flag is set here and not cleared, so call this once the fields have their final values.
void CPDFExtGState::CheckEmpty() {
  const bool empty = AlphaIsShape == INT_MAX && AutoStrokeAdjust == INT_MAX && !BlackGeneration.IsSet() &&
                     !BlackGeneration2.IsSet() && BlendMode == bmNotSet && FillAlpha < 0 && Flatness <= 0 &&
                     HalftoneName.empty() && !HalftoneObject && OverPrintFill == INT_MAX &&
                     OverPrintMode == INT_MAX && OverPrintStroke == INT_MAX && RenderingIntent == 4 &&
                     Smoothness <= 0 && !SoftMask && !SoftMaskNone && StrokeAlpha < 0 &&
                     TextKnockout == INT_MAX && Transfer.empty() && Transfer2.empty() &&
                     !UnderColorRemoval.IsSet() && !UnderColorRemoval2.IsSet() && BlackPointComp == INT_MAX;
  if (empty) SetFlags(kExtGStateEmpty);
}

// Blend modes from 2 upwards are those other than Normal. An alpha of 0.5 counts, while -1 (unset)
// and 1 (opaque) do not. SoftMaskNone does not count either, as it only switches a mask off.
bool CPDFExtGState::NeedsTransparency() const noexcept {
  return BlendMode >= 2 || (FillAlpha >= 0 && FillAlpha < 1) || (StrokeAlpha >= 0 && StrokeAlpha < 1) ||
         SoftMask != nullptr;
}

bool CPDFExtGState::IsEqual(const CPDFExtGState& o) const noexcept {
  const bool ints = AlphaIsShape == o.AlphaIsShape && AutoStrokeAdjust == o.AutoStrokeAdjust &&
                    BlendMode == o.BlendMode && LineCap == o.LineCap && DashPhase == o.DashPhase &&
                    LineJoin == o.LineJoin && OverPrintFill == o.OverPrintFill &&
                    OverPrintMode == o.OverPrintMode && OverPrintStroke == o.OverPrintStroke &&
                    RenderingIntent == o.RenderingIntent && TextKnockout == o.TextKnockout &&
                    SoftMaskNone == o.SoftMaskNone;
  // Unset floats hold -1 on both sides and so compare equal without a special case.
  const bool floats = SameFloat(FillAlpha, o.FillAlpha) && SameFloat(Flatness, o.Flatness) &&
                      SameFloat(LineWidth, o.LineWidth) && SameFloat(Smoothness, o.Smoothness) &&
                      SameFloat(StrokeAlpha, o.StrokeAlpha);
  // Owned parts (dash array, transfer lists, function-or-name entries) match
  // only when both are absent; shared objects by identity.
  const bool parts = !BlackGeneration.IsSet() && !o.BlackGeneration.IsSet() && !BlackGeneration2.IsSet() &&
                     !o.BlackGeneration2.IsSet() && Font == o.Font && !HasDash && !o.HasDash &&
                     SoftMask == o.SoftMask && Transfer.empty() && o.Transfer.empty() && Transfer2.empty() &&
                     o.Transfer2.empty() && !UnderColorRemoval.IsSet() && !o.UnderColorRemoval.IsSet() &&
                     !UnderColorRemoval2.IsSet() && !o.UnderColorRemoval2.IsSet();
  return ints && floats && parts;
}

bool CPDFExtGState::EqualsParams(const TPDFExtGState& p) const noexcept {
  // A state that holds functions, transfer lists or a soft mask is never matched against a record,
  // whatever the record contains.
  if (BlackGeneration.IsSet() || BlackGeneration2.IsSet() || SoftMask || !Transfer.empty() ||
      !Transfer2.empty() || UnderColorRemoval.IsSet() || UnderColorRemoval2.IsSet())
    return false;
  // Members the record has no field for (a state taken over from a file may
  // set them) must be unset as well.
  if (LineCap != INT_MAX || LineJoin != INT_MAX || LineWidth >= 0 || MiterLimit > 0 || HasDash || Font ||
      !HalftoneName.empty() || HalftoneObject || BlackPointComp != INT_MAX || GetExtraKeys())
    return false;
  // The record keeps SoftMaskNone as an integer and the state as a bool, so it is reduced to true
  // or false first: a record value of 2 matches true, just as SetFromParams would store it.
  return AlphaIsShape == p.AlphaIsShape && AutoStrokeAdjust == p.AutoStrokeAdjust && BlendMode == p.BlendMode &&
         SameFloat(Flatness, p.FlatnessTol) && SameFloat(FillAlpha, p.FillAlpha) &&
         OverPrintFill == p.OverPrintFill && OverPrintMode == p.OverPrintMode &&
         OverPrintStroke == p.OverPrintStroke && RenderingIntent == p.RenderingIntent &&
         SoftMaskNone == (p.SoftMaskNone != 0) && SameFloat(Smoothness, p.SmoothnessTol) &&
         SameFloat(StrokeAlpha, p.StrokeAlpha) && TextKnockout == p.TextKnockout;
}

std::int32_t CPDFExtGState::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) {
  // An object reached a second time, or one nobody uses, takes no number and returns next as it
  // came.
  if (IsNumbered() || !IsUsed()) return next;
  next = DOCDRV::CBaseObject::AssignObjNumbers(next, mark, numberPass);
  // Outside the number pass only this object is handled; the objects it refers to are visited in
  // the number pass alone.
  if (!numberPass) return next;
  next = NumberFunction(BlackGeneration, next, mark, numberPass);
  next = NumberFunction(BlackGeneration2, next, mark, numberPass);
  if (Font) next = Font->AssignObjNumbers(next, mark, numberPass);
  if (HalftoneObject) next = HalftoneObject->AssignObjNumbers(next, mark, numberPass);
  // The mask's own override goes on to its group and transfer function.
  if (SoftMask) next = SoftMask->AssignObjNumbers(next, mark, numberPass);
  for (const TFuncOrName& entry : Transfer) next = NumberFunction(entry, next, mark, numberPass);
  for (const TFuncOrName& entry : Transfer2) next = NumberFunction(entry, next, mark, numberPass);
  next = NumberFunction(UnderColorRemoval, next, mark, numberPass);
  return NumberFunction(UnderColorRemoval2, next, mark, numberPass);
}

void CPDFExtGState::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (IsWritten() || !IsUsed()) return;
  // Marked before anything is written, so that a reference leading back here from the objects
  // below ends at the test above instead of recursing.
  SetWritten();
  const std::int32_t number = GetObjNum();
  pdf.WriteObjHeader(out, number, 0);
  Put(out, "/Type/ExtGState");
  if (AlphaIsShape != INT_MAX) PutF(out, "/AIS %s", Bool(AlphaIsShape));
  pdf.WriteExtraKeys(this, out, number);
  WriteFuncOrName(out, "/BG", BlackGeneration);
  WriteFuncOrName(out, "/BG2", BlackGeneration2);
  // The range check keeps an unknown mode from reading outside the table and skips the empty entry
  // 0.
  if (BlendMode >= 1 && BlendMode <= 16) {
    Put(out, "/BM");
    PutText(out, kBlendModes[BlendMode]);
  }
  // The keys differ only in case: /CA is the stroke alpha and /ca the fill alpha.
  if (StrokeAlpha >= 0) PutF(out, "/CA %f", static_cast<double>(StrokeAlpha));
  if (FillAlpha >= 0) PutF(out, "/ca %f", static_cast<double>(FillAlpha));
  // HasDash decides, not the length of the array: an empty array with phase 0 gives "/D[[]0]",
  // which sets a solid line and differs from having no /D at all.
  if (HasDash) {
    Put(out, "/D[[");
    for (float value : DashArray) PutF(out, "%f ", static_cast<double>(value));
    PutF(out, "]%d]", DashPhase);
  }
  if (Flatness > 0) PutF(out, "/FL %f", static_cast<double>(Flatness));
  if (Font && (!FontSelectedByContent || FontNeededByContent))
    PutF(out, "/Font[%R %f]", Font->GetObjNum(), 0, static_cast<double>(FontSize));
  // A halftone object takes precedence over a name, so at most one /HT is written.
  if (HalftoneObject) PutF(out, "/HT %R", HalftoneObject->GetObjNum(), 0);
  else if (!HalftoneName.empty()) PutF(out, "/HT/%n", HalftoneName.c_str());
  if (LineCap != INT_MAX) PutF(out, "/LC %d", LineCap);
  if (LineJoin != INT_MAX) PutF(out, "/LJ %d", LineJoin);
  // Unset is -1. A width of 0 has to be written, since PDF takes it as the thinnest line the
  // device can draw.
  if (LineWidth > -1) PutF(out, "/LW %f", static_cast<double>(LineWidth));
  if (MiterLimit > 0) PutF(out, "/ML %f", static_cast<double>(MiterLimit));
  if (OverPrintMode != INT_MAX) PutF(out, "/OPM %d", OverPrintMode);
  // /OP is for stroking and /op for filling. When /op is absent, PDF applies /OP to both, so
  // leaving the fill value unset is not the same as false.
  if (OverPrintStroke != INT_MAX) PutF(out, "/OP %s", Bool(OverPrintStroke));
  if (OverPrintFill != INT_MAX) PutF(out, "/op %s", Bool(OverPrintFill));
  if (RenderingIntent >= 0 && RenderingIntent <= 3) PutText(out, kIntents[RenderingIntent]);
  if (AutoStrokeAdjust != INT_MAX) PutF(out, "/SA %s", Bool(AutoStrokeAdjust));
  if (Smoothness > 0) PutF(out, "/SM %f", static_cast<double>(Smoothness));
  // A mask wins over SoftMaskNone. "/SMask/None" is an explicit value that ends a mask set
  // earlier, whereas no key leaves that mask in force.
  if (SoftMask) PutF(out, "/SMask %R", SoftMask->GetObjNum(), 0);
  else if (SoftMaskNone) Put(out, "/SMask/None");
  if (TextKnockout != INT_MAX) PutF(out, "/TK %s", Bool(TextKnockout));
  WriteTransferList(out, "/TR", Transfer);
  WriteTransferList(out, "/TR2", Transfer2);
  WriteFuncOrName(out, "/UCR", UnderColorRemoval);
  WriteFuncOrName(out, "/UCR2", UnderColorRemoval2);
  // The unset value INT_MAX falls to the default case and writes no key.
  switch (BlackPointComp) {
    case 0: Put(out, "/UseBlackPTComp/OFF"); break;
    case 1: Put(out, "/UseBlackPTComp/ON"); break;
    case 2: Put(out, "/UseBlackPTComp/Default"); break;
    default: break;
  }
  WriteDictEnd(out);
  // Indirect objects cannot be nested, so the referenced ones follow only after this dictionary is
  // closed.
  pdf.WriteReferencedObjects(out, this);
  WriteFunction(pdf, out, BlackGeneration);
  WriteFunction(pdf, out, BlackGeneration2);
  // Tests only the pointer, as AssignObjNumbers does, so the font is passed on even when /Font was
  // left out above.
  if (Font) pdf.WriteObject(out, Font);
  if (HalftoneObject) pdf.WriteObject(out, HalftoneObject);
  if (SoftMask) SoftMask->WriteObject(pdf, out);
  for (const TFuncOrName& entry : Transfer) WriteFunction(pdf, out, entry);
  for (const TFuncOrName& entry : Transfer2) WriteFunction(pdf, out, entry);
  WriteFunction(pdf, out, UnderColorRemoval);
  WriteFunction(pdf, out, UnderColorRemoval2);
}

// ------------------------------------------------------------- soft mask

CPDFSoftMask::CPDFSoftMask() : DOCDRV::CBaseObject(103) {}
CPDFSoftMask::~CPDFSoftMask() = default;

// Follows the same steps as the graphics state, which reaches this method through its SoftMask
// pointer.
std::int32_t CPDFSoftMask::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) {
  if (IsNumbered() || !IsUsed()) return next;
  next = DOCDRV::CBaseObject::AssignObjNumbers(next, mark, numberPass);
  if (!numberPass) return next;
  if (Group) next = Group->AssignObjNumbers(next, mark, numberPass);
  return NumberFunction(TransferFunction, next, mark, numberPass);
}

void CPDFSoftMask::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (IsWritten() || !IsUsed()) return;
  SetWritten();
  const std::int32_t number = GetObjNum();
  pdf.WriteObjHeader(out, number, 0);
  // Luminosity derives the mask from the brightness of the group's result, Alpha from its opacity
  // alone.
  PutText(out, Luminosity ? "/Type/Mask/S/Luminosity" : "/Type/Mask/S/Alpha");
  pdf.WriteExtraKeys(this, out, number);
  if (Group) PutF(out, "/G %R", Group->GetObjNum(), 0);
  // The backdrop components belong to the group's colour space, so their count has to fit it.
  // Without /BC, PDF assumes black.
  if (HasBackdrop) {
    Put(out, "/BC[");
    for (std::size_t i = 0; i < Backdrop.size(); ++i)
      PutF(out, i == 0 ? "%f" : " %f", static_cast<double>(Backdrop[i]));
    Put(out, "]");
  }
  WriteFuncOrName(out, "/TR", TransferFunction);
  WriteDictEnd(out);
  pdf.WriteReferencedObjects(out, this);
  // /G must refer to a form XObject, so the template is written in that form and not as a page
  // would be.
  if (Group) Group->WriteFormXObject(pdf, out);
  WriteFunction(pdf, out, TransferFunction);
}

} // namespace Tarvoni
