/*
 * Numbers, compares and writes PDF halftones. The class derives from a stream object because some
 * halftone types carry threshold data, but types 1 and 5 are written as plain dictionaries. A type
 * 5 halftone refers to further halftones, so numbering and writing recurse through Default and
 * Colorants. Numbers must be assigned before WriteObject runs, as references are written from
 * them.
 */
#include "tarvoni/document/pdf_halftone.h"

#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_output.h"

namespace Tarvoni {

namespace {
// A function wins over a name, and with neither the key is omitted.
void WriteTransfer(DOCDRV::CStream& out, const TFuncOrName& entry) {
  if (entry.Function) PutF(out, "/TransferFunction %R", entry.Function->GetObjNum(), 0);
  else if (!entry.Name.empty()) PutF(out, "/TransferFunction/%n", entry.Name.c_str());
}
} // namespace

CPDFHalftone::CPDFHalftone() : DOCDRV::CStreamObj(128) { SetTypeCode(48); }
CPDFHalftone::~CPDFHalftone() = default;

// HalftoneType is not consulted: whatever is set gets numbered, with nested halftones going
// through this same method. As each call returns the next number to use, the result has to be
// carried from one to the next.
std::int32_t CPDFHalftone::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) {
  if (IsNumbered() || !IsUsed()) return next;
  next = DOCDRV::CBaseObject::AssignObjNumbers(next, mark, numberPass);
  if (!numberPass) return next;
  if (Default) next = Default->AssignObjNumbers(next, mark, numberPass);
  if (SpotFunction.Function) next = SpotFunction.Function->AssignObjNumbers(next, mark, numberPass);
  if (TransferFunction.Function) next = TransferFunction.Function->AssignObjNumbers(next, mark, numberPass);
  for (const TColorant& colorant : Colorants)
    if (colorant.Halftone) next = colorant.Halftone->AssignObjNumbers(next, mark, numberPass);
  return next;
}

namespace {
// Functions are compared by identity, so two separate function objects with equal content count as
// different.
bool SameEntry(const TFuncOrName& a, const TFuncOrName& b) { return a.Function == b.Function && a.Name == b.Name; }
} // namespace

bool CPDFHalftone::IsSameAs(const CPDFHalftone& other) const {
  if (HalftoneType != other.HalftoneType || AccurateScreens != other.AccurateScreens || Angle != other.Angle ||
      Frequency != other.Frequency || Width != other.Width || Height != other.Height || Width2 != other.Width2 ||
      Height2 != other.Height2 || HalftoneName != other.HalftoneName || Default != other.Default ||
      !SameEntry(SpotFunction, other.SpotFunction) || SpotFunctionNames != other.SpotFunctionNames ||
      !SameEntry(TransferFunction, other.TransferFunction) || Colorants.size() != other.Colorants.size())
    return false;
  // The sizes were found equal above, so one index serves both lists. Order matters: the same
  // colorants in another order do not match.
  for (std::size_t i = 0; i < Colorants.size(); ++i)
    if (Colorants[i].Halftone != other.Colorants[i].Halftone || Colorants[i].Name != other.Colorants[i].Name)
      return false;
  // The stream data and extra keys are compared only once all the fields agree.
  return HasSameData(other) && HasSameExtraKeys(other);
}

void CPDFHalftone::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (IsWritten() || !IsUsed()) return;
  SetWritten();
  const std::int32_t number = GetObjNum();
  pdf.WriteObjHeader(out, number, 0);
  PutF(out, "/Type/Halftone/HalftoneType %d", HalftoneType);
  // The name is stored as raw bytes and written as a string, not as a PDF name.
  if (!HalftoneName.empty()) {
    DOCDRV::CString name;
    if (name.SetValue(HalftoneName.data(), static_cast<std::uint32_t>(HalftoneName.size()),
                      DOCDRV::CString::kRawBytes) < 0)
      throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
    pdf.WriteStringKey(out, "/HalftoneName", name, number);
  }
  pdf.WriteExtraKeys(this, out, number);
  // Types 1 and 5 close their dictionary and return inside the switch. The others only add their
  // size keys here and go on to the stream part below.
  switch (HalftoneType) {
    case 1:
      // 0x7FFFFFFF means not set and leaves the key out.
      if (AccurateScreens != 0x7FFFFFFF) PutF(out, "/AccurateScreens %s", AccurateScreens == 1 ? "true" : "false");
      PutF(out, "/Angle %f/Frequency %f", static_cast<double>(Angle), static_cast<double>(Frequency));
      // The first form present wins: a function, a single name, then a list of names. The names
      // Round and Line give "/SpotFunction[/Round/Line]".
      if (SpotFunction.Function) PutF(out, "/SpotFunction %R", SpotFunction.Function->GetObjNum(), 0);
      else if (!SpotFunction.Name.empty()) PutF(out, "/SpotFunction/%n", SpotFunction.Name.c_str());
      else if (!SpotFunctionNames.empty()) {
        Put(out, "/SpotFunction[");
        for (const std::string& name : SpotFunctionNames) PutF(out, "/%n", name.c_str());
        Put(out, "]");
      }
      WriteTransfer(out, TransferFunction);
      WriteDictEnd(out);
      pdf.WriteReferencedObjects(out, this);
      if (SpotFunction.Function) pdf.WriteObject(out, SpotFunction.Function);
      if (TransferFunction.Function) pdf.WriteObject(out, TransferFunction.Function);
      return;
    case 5:
      if (Default) PutF(out, "/Default %R", Default->GetObjNum(), 0);
      // The colorant name itself is the key: Cyan with a halftone numbered 15 gives "/Cyan 15 0
      // R". Colorants without a halftone are skipped, here and when the objects are written.
      for (const TColorant& colorant : Colorants)
        if (colorant.Halftone) PutF(out, "/%n %d 0 R", colorant.Name.c_str(), colorant.Halftone->GetObjNum());
      WriteDictEnd(out);
      pdf.WriteReferencedObjects(out, this);
      if (Default) Default->WriteObject(pdf, out);
      for (const TColorant& colorant : Colorants)
        if (colorant.Halftone) colorant.Halftone->WriteObject(pdf, out);
      return;
    case 6:
    case 16:
      PutF(out, "/Width %d/Height %d", Width, Height);
      // Type 16 may have a second rectangle; a Width2 of 0 means there is none.
      if (HalftoneType == 16 && Width2 != 0) PutF(out, "/Width2 %d/Height2 %d", Width2, Height2);
      break;
    // Type 10 describes its cell by two squares, whose sides are kept in Width and Height.
    case 10:
      PutF(out, "/Xsquare %d/Ysquare %d", Width, Height);
      break;
    default:
      break;
  }
  // Must come before the stream data, while the dictionary is still open for keys.
  WriteTransfer(out, TransferFunction);
  pdf.WriteStreamData(this, number, false);
  pdf.WriteReferencedObjects(out, this);
  if (TransferFunction.Function) pdf.WriteObject(out, TransferFunction.Function);
}

} // namespace Tarvoni
