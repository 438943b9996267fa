// Shadings and patterns of an import file as the engine's shading and
// pattern objects: shadings of every type (with their colour space,
// functions and, for mesh shadings, their vertex data), tiling patterns
// (a template with its cell, steps, matrix, resources and content) and
// shading patterns (a shading with its matrix and graphics state).
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/drv_exception.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/colour/pdf_colorspace.h"
#include "tarvoni/colour/pdf_function.h"
#include "tarvoni/content/pdf_shading.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_pattern.h"
#include "tarvoni/import/pdf_file.h"
#include "tarvoni/import/resources/resource_import_util.h"

namespace Tarvoni {

using ResourceImport::KeyIs;
using ResourceImport::NameText;

namespace {

constexpr std::int32_t kErrReadingFile = DOCDRV::MakeErrCode(DOCDRV::E_FILE_ERROR, 162);  // "Error reading file!"

const char* const kShadingKeys[] = {"/AntiAlias",   "/Background", "/BBox",        "/BitsPerComponent",
                                    "/BitsPerCoordinate", "/BitsPerFlag", "/ColorSpace", "/Coords",
                                    "/Decode",      "/Domain",     "/Extend",      "/Function",
                                    "/Matrix",      "/ShadingType", "/VerticesPerRow", "/Type", nullptr};
const char* const kPatternKeys[] = {"/BBox",      "/ExtGState", "/Matrix",     "/PaintType", "/PatternType",
                                    "/Resources", "/Shading",   "/TilingType", "/Type",      "/XStep",
                                    "/YStep",     nullptr};

// A whole number as the file gives it: the writer writes it back as the
// same number, and the mesh decoders refuse what they cannot read.
std::int64_t Bits(CPDFFile& file, CPDFParsedObj* node) { return file.GetWrittenInt(node, true); }

}  // namespace

CPDFShading* CPDFFile::ImportShading(CPDFParsedObj* node, int depth) {
  if (!node) return nullptr;
  if (depth > MAX_WRITABLE_DEPTH) Raise(ResourceImport::kErrInvalidRef);
  CPDFParsedRef* ref = node->Type() == potReference ? static_cast<CPDFParsedRef*>(node) : nullptr;
  if (ref)
    if (auto* known = dynamic_cast<CPDFShading*>(GetRefObject(ref))) return known;
  CPDFParsedObj* value = Target(node, false);
  if (!value || !IsDictLike(value->Type())) Raise(ResourceImport::kErrInvalidRef);
  auto* dict = static_cast<CPDFParsedDict*>(value);
  if (!dict->First) return nullptr;
  // Built apart and adopted by the document once complete: a shading that
  // cannot be read leaves nothing half-made behind.
  auto shading = std::make_unique<CPDFShading>();
  CPDFShading& s = *shading;
  std::int32_t type = 0;
  if (!GetIntKey(dict->First, "/ShadingType", 12, type) || type < stFunctionBased || type > stTensorPatchMesh)
    Raise(kErrReadingFile);
  s.ShadingType = type;
  for (CPDFParsedObj* e = dict->First; e; e = e->Next) {
    if (!e->Key) continue;
    if (KeyIs(e, "/AntiAlias")) {
      CPDFParsedObj* v = Target(e, false);
      s.AntiAlias = v && v->Type() == potBool && static_cast<CPDFParsedBool*>(v)->Value;
    } else if (KeyIs(e, "/Background")) {
      GetFloatList(e, s.Background);
    } else if (KeyIs(e, "/BBox")) {
      // The first four numbers, in the file's order, as every box of the
      // file is read; a value of fewer numbers is no box and is left out.
      float box[4];
      if (GetFloatArray(e, box, 4) >= 4) {
        s.HasBBox = true;
        s.BBox = {box[0], box[1], box[2], box[3]};
      }
    } else if (KeyIs(e, "/BitsPerComponent")) {
      s.BitsPerComponent = Bits(*this, e);
    } else if (KeyIs(e, "/BitsPerCoordinate")) {
      s.BitsPerCoordinate = Bits(*this, e);
    } else if (KeyIs(e, "/BitsPerFlag") && type != stLatticeFormMesh) {
      s.BitsPerFlag = Bits(*this, e);
    } else if (KeyIs(e, "/VerticesPerRow") && type == stLatticeFormMesh) {
      s.BitsPerFlag = Bits(*this, e);
    } else if (KeyIs(e, "/ColorSpace")) {
      s.ColorSpace = ImportColorSpace(e, depth + 1);
      if (!s.ColorSpace || s.ColorSpace->Kind() == esPattern) Raise(ResourceImport::kErrColorSpace);
    } else if (KeyIs(e, "/Coords")) {
      GetFloatList(e, s.Coords);
    } else if ((KeyIs(e, "/Decode") && type >= stFreeFormMesh) || (KeyIs(e, "/Domain") && type < stFreeFormMesh)) {
      GetFloatList(e, s.Domain);
    } else if (KeyIs(e, "/Extend")) {
      CPDFParsedArray* extend = GetArray(e, false);
      CPDFParsedObj* first = extend ? Target(extend->First, false) : nullptr;
      CPDFParsedObj* second = first ? Target(extend->First->Next, false) : nullptr;
      if (first && first->Type() == potBool && static_cast<CPDFParsedBool*>(first)->Value) s.Extend |= 1;
      if (second && second->Type() == potBool && static_cast<CPDFParsedBool*>(second)->Value) s.Extend |= 2;
    } else if (KeyIs(e, "/Function")) {
      ImportFunctionList(e, s.Functions, depth);
    } else if (KeyIs(e, "/Matrix") && type == stFunctionBased) {
      // Exactly six numbers, as every matrix of the file is read; any other
      // count is no matrix and is left out.
      float m[6];
      if (GetFloatArray(e, m, 6) == 6) {
        s.HasMatrix = true;
        std::copy(m, m + 6, s.Matrix.begin());
      }
    }
  }
  // Only a shading that the writer cannot write stays as the file wrote
  // it. Everything else is taken as the file gives it, whether it can be
  // painted or not: its preparation for painting says why not.
  std::int32_t code = 0;
  if (s.Unwritable(code)) Raise(code);
  CopyOtherKeys(dict, s, kShadingKeys, depth);
  if (dict->Type() == potStream && type >= stFreeFormMesh) {
    std::vector<std::uint8_t> data;
    ReadDecodedStream(node, dict, data);
    if (!data.empty() && s.MeshData().Write(data.data(), static_cast<std::uint32_t>(data.size())) < 0)
      Raise(ERR_OUT_OF_MEMORY);
  }
  s.FromFile = true;
  if (s.ColorSpace) s.ColorSpace->SetUsed();
  // An equal shading of the document stands for this one, which was never
  // listed, named or recorded.
  if (FoldsEquals())
    if (CPDFShading* equal = FindEqualShading(s)) {
      if (ref) RecordTyped(ref, equal);
      return equal;
    }
  if (s.SetRandomName("SH") < 0) Raise(ERR_OUT_OF_MEMORY);
  s.SetUsed();
  CPDFShading* adopted = shading.release();
  if (!m_Engine.Doc().Shadings.AddOwned(adopted)) Raise(ERR_OUT_OF_MEMORY);
  if (ref) RecordTyped(ref, adopted);
  return adopted;
}

CPDFPattern* CPDFFile::ImportPattern(CPDFParsedObj* node, int depth) {
  if (!node) return nullptr;
  CPDFParsedRef* ref = node->Type() == potReference ? static_cast<CPDFParsedRef*>(node) : nullptr;
  if (ref)
    if (auto* known = dynamic_cast<CPDFPattern*>(GetRefObject(ref))) return known;
  CPDFParsedObj* value = Target(node, false);
  if (!value || !IsDictLike(value->Type())) Raise(ResourceImport::kErrInvalidRef);
  auto* dict = static_cast<CPDFParsedDict*>(value);
  if (!dict->First) return nullptr;
  std::int32_t patternType = 0;
  if (!GetIntKey(dict->First, "/PatternType", 12, patternType) || (patternType != 1 && patternType != 2))
    Raise(kErrReadingFile);
  CPDFDocument& doc = m_Engine.Doc();
  float m[6];
  CPDFParsedObj* matrix = FindKey(dict->First, "/Matrix", 7);
  const bool hasMatrix = matrix && GetFloatArray(matrix, m, 6) == 6;
  if (matrix && !hasMatrix) Raise(ERR_INVALID_VALUE);
  const double values[6] = {m[0], m[1], m[2], m[3], m[4], m[5]};
  if (patternType == 2) {
    // Everything the pattern uses is read before the pattern is made.
    CPDFShading* shading = ImportShading(FindKey(dict->First, "/Shading", 8), depth + 1);
    if (!shading) Raise(ResourceImport::kErrInvalidRef);
    CPDFParsedObj* state = FindKey(dict->First, "/ExtGState", 10);
    CPDFExtGState* gs = state ? ImportExtGState(state, depth + 1) : nullptr;
    if (state && !gs) Raise(ERR_INVALID_VALUE);
    // Built apart, so that one that equals a pattern of the document leaves
    // nothing behind.
    auto made = std::make_unique<CPDFPattern>(doc.Patterns.Count());
    made->SetShading(shading, gs);
    if (hasMatrix) made->SetMatrix(values);
    CopyOtherKeys(dict, *made, kPatternKeys, depth);
    CPDFPattern* pattern = FoldsEquals() ? FindEqualPattern(*made) : nullptr;
    if (!pattern) {
      if (made->SetRandomName("PT") < 0) Raise(ERR_OUT_OF_MEMORY);
      made->SetUsed();
      pattern = doc.Patterns.AddOwned(made.release());
      if (!pattern) Raise(ERR_OUT_OF_MEMORY);
    }
    if (ref) RecordTyped(ref, pattern);
    return pattern;
  }
  // A tiling pattern: its cell is content, read from a stream object.
  if (!ref || dict->Type() != potStream) Raise(ResourceImport::kErrInvalidRef);
  std::int32_t paintType = 0, tilingType = 1;
  if (!GetIntKey(dict->First, "/PaintType", 10, paintType) || (paintType != 1 && paintType != 2))
    Raise(kErrReadingFile);
  GetIntKey(dict->First, "/TilingType", 11, tilingType);
  float box[4];
  if (GetFloatArray(FindKey(dict->First, "/BBox", 5), box, 4) != 4) Raise(ERR_INVALID_VALUE);
  float xStep = 0, yStep = 0;
  CPDFParsedObj* xNode = FindKey(dict->First, "/XStep", 6);
  CPDFParsedObj* yNode = FindKey(dict->First, "/YStep", 6);
  if (!xNode || !yNode) Raise(ERR_INVALID_VALUE);
  xStep = GetNumber(Target(xNode, true));
  yStep = GetNumber(Target(yNode, true));
  if (xStep == 0 || yStep == 0) Raise(ERR_INVALID_VALUE);
  // Cells that paint with patterns nest as forms do, and as deep.
  if (m_FormDepth >= MAX_FORM_DEPTH) Raise(ResourceImport::kErrInvalidRef);
  ++m_FormDepth;
  struct TLeave {
    int& depth;
    ~TLeave() { --depth; }
  } leave{m_FormDepth};
  auto* pattern = doc.Patterns.AddOwned(new CPDFPattern(doc.Patterns.Count()));
  if (!pattern) Raise(ERR_OUT_OF_MEMORY);
  // Any tiling type other than 1 and 2 is read as 3, the fastest tiling.
  pattern->SetTiling(paintType == 1 ? ptColored : ptUnColored,
                     tilingType == 1 ? ttConstSpacing : tilingType == 2 ? ttNoDistortion : ttFastConstSpacing, 0, 0);
  pattern->SetCellBox(TPDFRect{std::min(box[0], box[2]), std::min(box[1], box[3]), std::max(box[0], box[2]),
                               std::max(box[1], box[3])});
  pattern->SetSteps(xStep, yStep);
  if (hasMatrix) pattern->SetMatrix(values);
  if (pattern->SetRandomName("PT") < 0) Raise(ERR_OUT_OF_MEMORY);
  // Recorded before its resources are read: a cell that paints with its
  // own pattern ends here.
  RecordTyped(ref, pattern);
  const CForgetOnFailure forget(*this, ref, *pattern);
  ++m_FormsImported;
  const CReachWatch watch(*this, pattern);
  CopyOtherKeys(dict, *pattern, kPatternKeys, depth);
  ImportResources(FindKey(dict->First, "/Resources", 10), *pattern, depth + 1);
  ImportContentStream(ref, *pattern);
  pattern->SetUsed();
  // An equal pattern of the document stands for this one when nothing
  // refers to it yet: nothing read since reached it, and no pattern was
  // listed after it.
  if (!FoldsEquals() || watch.Reached() || doc.Patterns[doc.Patterns.Count() - 1] != pattern) return pattern;
  CPDFPattern* equal = FindEqualPattern(*pattern);
  if (!equal) return pattern;
  RecordTyped(ref, equal);
  for (DOCDRV::CStreamObj* content : std::vector<DOCDRV::CStreamObj*>(pattern->ContentList()))
    m_Engine.DeleteStreamObject(content);
  doc.Patterns.DeleteLast();
  return equal;
}

CPDFShading* CPDFFile::FindEqualShading(const CPDFShading& made) const {
  const CPDFDocument& doc = m_Engine.Doc();
  for (std::int32_t i = 0; i < doc.Shadings.Count(); ++i) {
    auto* other = dynamic_cast<CPDFShading*>(doc.Shadings[i]);
    if (other && other != &made && other->IsSameAs(made)) return other;
  }
  return nullptr;
}

CPDFPattern* CPDFFile::FindEqualPattern(const CPDFPattern& made) const {
  const CPDFDocument& doc = m_Engine.Doc();
  for (std::int32_t i = 0; i < doc.Patterns.Count(); ++i) {
    CPDFPattern* other = doc.Patterns[i];
    if (other && other != &made && other->IsSameAs(made)) return other;
  }
  return nullptr;
}

}  // namespace Tarvoni
