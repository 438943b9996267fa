// The shading object: its checks, numbering and dictionary. Preparation for
// painting and the mesh decoders are in pdf_shading_mesh.cpp.
#include "tarvoni/content/pdf_shading.h"

#include <cmath>
#include <string>

#include "foundation/drv_exception.h"
#include "tarvoni/colour/pdf_colorspace.h"
#include "tarvoni/colour/pdf_function.h"
#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_output.h"
#include "tarvoni/document/pdf_separation_info.h"

namespace Tarvoni {

namespace {

using DOCDRV::MakeErrCode;
constexpr std::int32_t kBadType = MakeErrCode(DOCDRV::E_VALUE_ERROR, 240);       // "Invalid object type!"
constexpr std::int32_t kBadFunction = MakeErrCode(DOCDRV::E_FILE_ERROR, 291);    // "Error reading PDF function!"
constexpr std::int32_t kBadValue = MakeErrCode(DOCDRV::E_VALUE_ERROR, 115);      // "Invalid value!"
constexpr std::int32_t kNotWritable = MakeErrCode(DOCDRV::E_FATAL_ERROR, 105);   // "Unknown error!"

bool Finite(const std::vector<float>& values) {
  for (float v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

} // namespace

CPDFShading::CPDFShading() noexcept : DOCDRV::CBaseResource(kTypeCode) {}

CPDFShading::~CPDFShading() = default;

void CPDFShading::ResetPreparation() noexcept {
  m_Prepared = m_Failed = false;
  m_ConvSpace = nullptr;
  m_Vertices.clear();
  m_Triangles.clear();
  m_Patches.clear();
}

bool CPDFShading::IsSameAs(const CPDFShading& other) const {
  return ShadingType == other.ShadingType && AntiAlias == other.AntiAlias && Background == other.Background &&
         HasBBox == other.HasBBox && (!HasBBox || BBox == other.BBox) && HasMatrix == other.HasMatrix &&
         (!HasMatrix || Matrix == other.Matrix) && BitsPerCoordinate == other.BitsPerCoordinate &&
         BitsPerComponent == other.BitsPerComponent && BitsPerFlag == other.BitsPerFlag &&
         ColorSpace == other.ColorSpace && Coords == other.Coords && Domain == other.Domain &&
         Extend == other.Extend && Functions == other.Functions && FromFile == other.FromFile &&
         m_MeshData.HasSameData(other.m_MeshData) && HasSameExtraKeys(other);
}

const char* CPDFShading::Unwritable(std::int32_t& code) const {
  code = 0;
  if (ShadingType < stFunctionBased || ShadingType > stTensorPatchMesh) {
    code = kBadType;
    return "Invalid shading type!";
  }
  for (const IPDFFunction* f : Functions) {
    if (!f) {
      code = kBadFunction;
      return "Missing PDF function in shading object!";
    }
  }
  // A function-based shading is nothing but its function. Axial and radial
  // shadings without one are written without it (the writer logs that),
  // as a file that gives none has them.
  if (ShadingType == stFunctionBased && Functions.empty()) {
    code = kBadFunction;
    return "Missing PDF function in shading object!";
  }
  // A number that is not finite has no PDF form: the dictionary would not
  // parse again. Every other value is written as it is, and whether the
  // shading can be painted is for its preparation to tell.
  bool finite = Finite(Coords) && Finite(Domain) && Finite(Background);
  if (HasMatrix)
    for (double m : Matrix) finite = finite && std::isfinite(m);
  if (HasBBox)
    for (double b : BBox) finite = finite && std::isfinite(b);
  if (!finite) {
    code = kBadValue;
    return "Invalid number in shading object!";
  }
  return nullptr;
}

std::int32_t CPDFShading::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) {
  if (IsNumbered() || !IsUsed()) return next;
  next = DOCDRV::CBaseResource::AssignObjNumbers(next, mark, numberPass);
  if (ColorSpace && !ColorSpace->IsNameOnly()) next = ColorSpace->AssignObjNumbers(next, mark, numberPass);
  for (IPDFFunction* f : Functions)
    if (f) next = f->AssignObjNumbers(next, mark, numberPass);
  return next;
}

void CPDFShading::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (IsWritten() || !IsUsed()) return;
  std::vector<DOCDRV::CBaseObject*> functions;
  for (IPDFFunction* f : Functions)
    if (f) functions.push_back(f);
  // Without a type there is no dictionary to write, and a function-based
  // shading is nothing but its function. Other shortcomings are written as
  // they are (the writer of axial and radial shadings logs a missing
  // function): the caller's object is kept, not the whole file lost.
  if (ShadingType < stFunctionBased || ShadingType > stTensorPatchMesh ||
      (ShadingType == stFunctionBased && functions.empty()))
    throw DOCDRV::CDrvException(kNotWritable);
  SetWritten();
  const std::int32_t number = GetObjNum();
  pdf.WriteObjHeader(out, number, 0);
  PutF(out, "/Type/Shading/ShadingType %d", ShadingType);
  if (AntiAlias) Put(out, "/AntiAlias true");
  if (HasBBox) PutF(out, "/BBox[%f %f %f %f]", BBox[0], BBox[1], BBox[2], BBox[3]);
  WriteValueFloats("/Background[", Background.data(), static_cast<std::int32_t>(Background.size()), out);
  if (ColorSpace) {
    Put(out, "/ColorSpace");
    ColorSpace->WriteName(out);
  }
  const std::int32_t functionCount = static_cast<std::int32_t>(functions.size());
  switch (ShadingType) {
    case stFunctionBased:
      WriteValueFloats("/Domain[", Domain.data(), static_cast<std::int32_t>(Domain.size()), out);
      WriteFunctionKey(functionCount, functions.data(), out);
      // Written as every other matrix: two decimals would move or flatten
      // the shadings of input files, whose matrices scale by small factors.
      if (HasMatrix && !(Matrix[0] == 1 && Matrix[1] == 0 && Matrix[2] == 0 && Matrix[3] == 1 && Matrix[4] == 0 &&
                         Matrix[5] == 0))
        PutF(out, "/Matrix[%f %f %f %f %f %f]", Matrix[0], Matrix[1], Matrix[2], Matrix[3], Matrix[4], Matrix[5]);
      pdf.WriteExtraKeys(this, out, number);
      WriteDictEnd(out);
      break;
    case stAxial:
    case stRadial:
      WriteValueFloats("/Coords[", Coords.data(), static_cast<std::int32_t>(Coords.size()), out);
      WriteValueFloats("/Domain[", Domain.data(), static_cast<std::int32_t>(Domain.size()), out);
      if (Extend & 3) {
        Put(out, "/Extend[");
        if (Extend & 1) Put(out, "true");
        else Put(out, "false");
        if (Extend & 2) Put(out, " true]");
        else Put(out, " false]");
      }
      WriteFunctionKey(functionCount, functions.data(), out);
      pdf.WriteExtraKeys(this, out, number);
      WriteDictEnd(out);
      break;
    default:
      // The counts as the file gave them, also where no 32-bit value holds them.
      PutText(out, ("/BitsPerCoordinate " + std::to_string(BitsPerCoordinate) + "/BitsPerComponent " +
                    std::to_string(BitsPerComponent) +
                    (ShadingType == stLatticeFormMesh ? "/VerticesPerRow " : "/BitsPerFlag ") +
                    std::to_string(BitsPerFlag))
                       .c_str());
      WriteValueFloats("/Decode[", Domain.data(), static_cast<std::int32_t>(Domain.size()), out);
      WriteFunctionKey(functionCount, functions.data(), out);
      pdf.WriteExtraKeys(this, out, number);
      pdf.WriteStreamData(&m_MeshData, number, false);
      break;
  }
  pdf.WriteReferencedObjects(out, this);
  if (ColorSpace && !ColorSpace->IsNameOnly()) ColorSpace->WriteObject(pdf, out);
  for (IPDFFunction* f : Functions)
    if (f) f->WriteObject(pdf, out);
}

} // namespace Tarvoni
