/*
 * Turns destinations into PDF syntax and follows named ones to an explicit page and view. A named
 * destination looks its name up in the name tree or the /Dests dictionary and hands the value
 * found to ResolveDestValue, which passes it on to an action or another destination until a
 * CPDFDest or null comes out. Each hop raises the depth, so names that lead round in a loop end in
 * null. WriteValue serves both forms of output: in place after a key, or inside an object of its
 * own through WriteObject.
 */
#include "tarvoni/navigation/pdf_destination.h"

#include <cmath>
#include <string>

#include "foundation/drv_exception.h"

#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_output.h"
#include "tarvoni/document/pdf_template.h"
#include "tarvoni/navigation/pdf_action.h"
#include "tarvoni/navigation/pdf_dests.h"
#include "tarvoni/navigation/pdf_name_tree.h"

namespace Tarvoni {

namespace {

struct TDestSyntax {
  const char* Text;
  std::int32_t Params;
};

// The type entry and the number of parameters that follow it. Fit and
// FitB close the array themselves.
const TDestSyntax& SyntaxOf(std::int32_t type) noexcept {
  // Indexed by the dt* type, so the order must follow TDestType. An unknown type is written as
  // /XYZ with its three parameters.
  static const TDestSyntax kTypes[] = {{"/XYZ", 3},  {"/Fit]", 0},  {"/FitH", 1},  {"/FitV", 1},
                                       {"/FitR", 4}, {"/FitB]", 0}, {"/FitBH", 1}, {"/FitBV", 1}};
  return type >= 0 && type <= 7 ? kTypes[type] : kTypes[0];
}

// Zero stands for "keep the viewer's value" and becomes null, unless the caller needs a number in
// every place. An /XYZ view with A 0, B 700 and C 0 gets null, 700 and null.
void PutParam(DOCDRV::CStream& out, float value, bool always) {
  if (value != 0.0f || always) PutF(out, " %f", static_cast<double>(value));
  else Put(out, " null");
}

// A value of exactly 32767 is kept. Zero for a larger one means that it is later written as null.
float Limited(float value) noexcept { return std::fabs(value) > 32767.0f ? 0.0f : value; }

} // namespace

// The value is written under the object's own number and without a key. The early return keeps a
// destination with several users from being written twice.
void IDestination::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (IsWritten() || !IsUsed() || GetObjNum() <= 0) return;
  SetWritten();
  pdf.WriteObjNumber(out, GetObjNum(), 0);
  WriteValue(nullptr, pdf, out, GetObjNum());
  WriteObjEnd(out);
}

void CPDFDest::WriteValue(const char* key, IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) {
  (void)number;
  if (key) PutText(out, key);
  CPDFPage* page = IsRemote() || Page < 0 ? nullptr : pdf.PageAt(Page);
  // A remote page is no object of this document, so it is written as a number, cut to its low 28
  // bits. A local page that can't be found or has no object number is written as its plain index.
  if (IsRemote()) PutF(out, "[%d", Page & 0x0FFFFFFF);
  else if (page && page->GetObjNum() > 0) PutF(out, "[%R", page->GetObjNum(), 0);
  else PutF(out, "[%d", Page);
  const TDestSyntax& syntax = SyntaxOf(Type);
  PutText(out, syntax.Text);
  if (syntax.Params == 0) return;
  const float params[4] = {A, B, C, D};
  // /FitR needs four real coordinates, so there a zero stays a number.
  const bool always = Type == dtFit_Rect;
  for (std::int32_t i = 0; i < syntax.Params; ++i) PutParam(out, params[i], always);
  Put(out, "]");
}

// Horizontal positions are scaled by sx and vertical ones by sy. What A means depends on the type:
// left for /XYZ and /FitV, top for /FitH.
void CPDFDest::Scale(float sx, float sy) noexcept {
  switch (Type) {
    case dtXY_Zoom:
      // C, the zoom factor, is no position and stays as it is.
      A = Limited(A * sx);
      B = Limited(B * sy);
      break;
    case dtFitH_Top:
    case dtFitBH_Top:
      A = Limited(A * sy);
      break;
    case dtFitV_Left:
    case dtFitBV_Left:
      A = Limited(A * sx);
      break;
    case dtFit_Rect: {
      const float a = A * sx, b = B * sy, c = C * sx, d = D * sy;
      // One side out of range drops the whole rectangle, as zeroing that side alone would give a
      // different area. With sx 2, a C of 20000 becomes 40000, and all four values are set to 0.
      const bool drop = std::fabs(a) > 32767.0f || std::fabs(b) > 32767.0f || std::fabs(c) > 32767.0f ||
                        std::fabs(d) > 32767.0f;
      A = drop ? 0 : a, B = drop ? 0 : b, C = drop ? 0 : c, D = drop ? 0 : d;
      break;
    }
    default:
      break;
  }
}

CPDFDest* CPDFNamedDestS::Resolve(const CPDFNameTrees* trees, const CPDFDests* dests, std::int32_t depth) {
  if (IsRemote() || !trees || depth >= kMaxDestResolveDepth) return nullptr;
  const CPDFNameTree* tree = trees->Find(ntDests);
  if (!tree) return nullptr;
  // The name may be missing from the tree; ResolveDestValue turns the null into a null result.
  return ResolveDestValue(tree->Find(Name), trees, dests, depth + 1);
}

bool CPDFNamedDestS::IsNameDefined(const CPDFNameTrees* trees, const CPDFDests* dests) const {
  if (IsRemote()) return true;  // the other document's business
  const CPDFNameTree* tree = trees ? trees->Find(ntDests) : nullptr;
  if (tree && tree->Find(Name)) return true;
  // Some writers give a /Dests name as a string; readers accept that, so
  // the name counts as defined.
  if (!dests || Name.IsUnicode() || Name.Length() == 0 || !Name.Bytes()) return false;
  // "Chap1" is looked up as "/Chap1". Unicode and empty names were turned away above, as the
  // dictionary is searched by plain bytes.
  const std::string name = "/" + std::string(Name.Bytes(), Name.Length());
  return dests->Find(name.data(), static_cast<std::uint32_t>(name.size())) != nullptr;
}

void CPDFNamedDestS::WriteValue(const char* key, IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) {
  pdf.WriteStringKey(out, key, Name, number);
}

CPDFDest* CPDFNamedDestN::Resolve(const CPDFNameTrees* trees, const CPDFDests* dests, std::int32_t depth) {
  if (IsRemote() || !dests || depth >= kMaxDestResolveDepth) return nullptr;
  return ResolveDestValue(dests->Find(Name), trees, dests, depth + 1);
}

bool CPDFNamedDestN::IsNameDefined(const CPDFNameTrees* trees, const CPDFDests* dests) const {
  if (IsRemote()) return true;  // the other document's business
  if (dests && dests->Find(Name)) return true;
  // A name object that only the name tree holds: readers accept that too.
  const CPDFNameTree* tree = trees ? trees->Find(ntDests) : nullptr;
  // The tree holds names without the slash, so "/Chap1" is searched as the five bytes after it. A
  // lone slash leaves nothing to search for.
  return tree && Name.Length() > 1 && tree->FindName(Name.Text() + 1, Name.Length() - 1);
}

// PDF encrypts strings but not name objects, so the object number isn't needed here.
void CPDFNamedDestN::WriteValue(const char* key, IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) {
  (void)pdf;
  (void)number;
  if (key) PutText(out, key);
  DOCDRV::ThrowIfError(Name.Write(out));
}

// The type code decides the cast, so a value must carry the code of its real class. Types other
// than action and destination give null.
CPDFDest* ResolveDestValue(DOCDRV::CBaseObject* value, const CPDFNameTrees* trees, const CPDFDests* dests,
                           std::int32_t depth) {
  if (!value || depth >= kMaxDestResolveDepth) return nullptr;
  if (value->GetTypeCode() == DOCDRV::otAction)
    return static_cast<IAction*>(value)->ResolveDest(trees, dests, depth);
  if (value->GetTypeCode() == DOCDRV::otDestination)
    return static_cast<IDestination*>(value)->Resolve(trees, dests, depth);
  return nullptr;
}

} // namespace Tarvoni
