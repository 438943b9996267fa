// Extended graphics states of an import file as the engine's graphics-state
// objects: every key with a member is read into it (line parameters, dash
// pattern, alpha, blend mode, overprint, rendering intent, transfer,
// black-generation and undercolour-removal functions, halftones, the font
// and the soft mask with its group); what has no member (values of unknown
// names) stays as an extra entry.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/drv_exception.h"
#include "foundation/drv_num_convert.h"
#include "foundation/drv_object_types.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/colour/pdf_function.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_ext_gstate.h"
#include "tarvoni/document/pdf_halftone.h"
#include "tarvoni/document/pdf_template.h"
#include "tarvoni/import/pdf_file.h"
#include "tarvoni/import/resources/resource_import_util.h"

namespace Tarvoni {

using ResourceImport::KeyIs;
using ResourceImport::NameText;

namespace {

constexpr std::int32_t ERR_UNKNOWN_SOFT_MASK = DOCDRV::MakeErrCode(DOCDRV::E_FILE_ERROR, 423);

// Blend modes by their names, in the order of the engine's constants.
const char* const kBlendNames[] = {nullptr,       "/Normal",     "/Color",     "/ColorBurn", "/ColorDodge",
                                   "/Darken",     "/Difference", "/Exclusion", "/HardLight", "/Hue",
                                   "/Lighten",    "/Luminosity", "/Multiply",  "/Overlay",   "/Saturation",
                                   "/Screen",     "/SoftLight"};
const char* const kIntentNames[] = {"/AbsoluteColorimetric", "/Perceptual", "/RelativeColorimetric", "/Saturation"};

std::int32_t BlendModeOf(const char* name) {
  if (!name) return bmNotSet;
  if (std::strcmp(name, "/Compatible") == 0) return bmNormal;
  for (std::int32_t i = 1; i <= 16; ++i)
    if (std::strcmp(name, kBlendNames[i]) == 0) return i;
  return bmNotSet;
}

std::int32_t IntentOf(const char* name) {
  for (std::int32_t i = 0; i < 4; ++i)
    if (name && std::strcmp(name, kIntentNames[i]) == 0) return i;
  return -1;
}

}  // namespace

bool CPDFFile::ReadFuncOrName(CPDFParsedObj* node, TFuncOrName& out, int depth) {
  CPDFParsedObj* value = Target(node, false);
  if (!value) return false;
  if (const char* name = NameText(value)) {
    out.Name = name + 1;
    return !out.Name.empty();
  }
  if (!IsDictLike(value->Type())) return false;
  IPDFFunction* function = ImportFunction(node, depth + 1);
  if (!function) return false;
  out.Function = function;
  return true;
}

bool CPDFFile::ReadTransfer(CPDFParsedObj* node, std::vector<TFuncOrName>& out, int depth) {
  CPDFParsedObj* value = Target(node, false);
  if (value && value->Type() == potArray) {
    // An element that is neither a function nor a name is left out; the
    // others keep their order.
    for (CPDFParsedObj* e = static_cast<CPDFParsedArray*>(value)->First; e; e = e->Next) {
      TFuncOrName entry;
      if (ReadFuncOrName(e, entry, depth)) out.push_back(std::move(entry));
    }
    return !out.empty();
  }
  TFuncOrName entry;
  if (!ReadFuncOrName(node, entry, depth)) return false;
  out.push_back(std::move(entry));
  return true;
}

CPDFSoftMask* CPDFFile::ImportSoftMask(CPDFParsedObj* node, int depth) {
  CPDFParsedRef* ref = node->Type() == potReference ? static_cast<CPDFParsedRef*>(node) : nullptr;
  if (ref)
    if (auto* known = dynamic_cast<CPDFSoftMask*>(GetRefObject(ref))) return known;
  CPDFParsedDict* dict = GetDictObject(node, true);
  auto* mask = static_cast<CPDFSoftMask*>(m_Engine.AdoptObject(new CPDFSoftMask()));
  for (CPDFParsedObj* e = dict->First; e; e = e->Next) {
    if (KeyIs(e, "/Type")) continue;
    if (KeyIs(e, "/S")) {
      const char* kind = NameText(Target(e, false));
      const bool alpha = kind && std::strcmp(kind, "/Alpha") == 0;
      if (!alpha && !(kind && std::strcmp(kind, "/Luminosity") == 0)) {
        // No guess: the two kinds draw differently.
        WarnStreamImport(__LINE__, "Unknown soft mask type!", ref ? static_cast<std::int64_t>(ref->ObjNum) : -1);
        Raise(ERR_UNKNOWN_SOFT_MASK);
      }
      mask->Luminosity = !alpha;
    } else if (KeyIs(e, "/G")) {
      // The mask's group is a form of the page's kind, imported once.
      if (e->Type() != potReference) Raise(ERR_INVALID_VALUE);
      mask->Group = dynamic_cast<CPDFTemplate*>(ImportResource(e, DOCDRV::otImage, depth + 1));
      if (!mask->Group) Raise(ERR_INVALID_VALUE);
    } else if (KeyIs(e, "/BC")) {
      mask->HasBackdrop = GetFloatList(e, mask->Backdrop) > 0;
    } else if (KeyIs(e, "/TR")) {
      if (!ReadFuncOrName(e, mask->TransferFunction, depth)) CopyValue(e, mask, nullptr, e->Key, e->KeyLength(), depth + 1);
    } else {
      CopyValue(e, mask, nullptr, e->Key, e->KeyLength(), depth + 1);
    }
  }
  if (!mask->Group) {
    // A mask without its group masks nothing a reader can draw; the state
    // is kept as the file has it.
    WarnStreamImport(__LINE__, "Missing transparency group in soft mask!", ref ? static_cast<std::int64_t>(ref->ObjNum) : -1);
    Raise(ERR_INVALID_VALUE);
  }
  mask->SetUsed();
  mask->Group->SetUsed();
  if (ref) RecordTyped(ref, mask);
  return mask;
}

CPDFExtGState* CPDFFile::ImportExtGState(CPDFParsedObj* node, int depth) {
  if (!node) return nullptr;
  if (depth > ResourceImport::kMaxNesting) Raise(ERR_INVALID_VALUE);
  CPDFParsedRef* ref = node->Type() == potReference ? static_cast<CPDFParsedRef*>(node) : nullptr;
  if (ref)
    if (auto* known = dynamic_cast<CPDFExtGState*>(GetRefObject(ref))) return known;
  CPDFParsedDict* dict = GetDictObject(node, true);
  CPDFDocument& doc = m_Engine.Doc();
  auto* gs = doc.ExtGStates.AddOwned(new CPDFExtGState());
  if (!gs) Raise(ERR_OUT_OF_MEMORY);
  if (doc.ExtGStates.Count() > 99) doc.ExtGStates.SetAllocBy(500);
  // Nothing refers to the state before it is complete: a state that cannot
  // be read leaves the list again (states of its mask's group stay).
  try {
    ReadExtGStateKeys(dict, *gs, depth);
  } catch (...) {
    for (std::int32_t i = doc.ExtGStates.Count() - 1; i >= 0; --i)
      if (doc.ExtGStates[i] == gs) delete doc.ExtGStates.Detach(i);
    throw;
  }
  gs->SetUsed();
  // A name of its own, as the engine's states have, for drawing with it.
  if (gs->SetRandomName("GS") < 0) Raise(ERR_OUT_OF_MEMORY);
  // Under duplicate checking an equal state of the document is taken; the
  // entries kept as the file wrote them must be equal too, or taking the
  // other state would lose them.
  if ((ImportFlags2 & if2DuplicateCheck) && doc.ExtGStates[doc.ExtGStates.Count() - 1] == gs) {
    for (std::int32_t i = 0; i + 1 < doc.ExtGStates.Count(); ++i) {
      CPDFExtGState* other = doc.ExtGStates[i];
      if (!other->HasSameExtraKeys(*gs) || !other->IsEqual(*gs) || other->LineCap != gs->LineCap ||
          other->LineJoin != gs->LineJoin || other->MiterLimit != gs->MiterLimit ||
          other->HalftoneName != gs->HalftoneName || other->HalftoneObject != gs->HalftoneObject || other->BlackPointComp != gs->BlackPointComp ||
          other->FontSize != gs->FontSize)
        continue;
      doc.ExtGStates.DeleteLast();
      if (ref) RecordTyped(ref, other);
      return other;
    }
  }
  if (ref) RecordTyped(ref, gs);
  return gs;
}

void CPDFFile::ReadExtGStateKeys(CPDFParsedDict* dict, CPDFExtGState& state, int depth) {
  CPDFExtGState* gs = &state;
  // A value the state has no member for (or that does not read as one) is
  // kept as the file wrote it.
  auto keep = [&](CPDFParsedObj* e) { CopyValue(e, gs, nullptr, e->Key, e->KeyLength(), depth + 1); };
  // Flags and integers have no other reading: a value of another type is
  // an invalid value and fails the state (it is then kept as a copy).
  auto flag = [&](CPDFParsedObj* e, std::int32_t& member) { member = GetBool(e) ? 1 : 0; };
  auto integer = [&](CPDFParsedObj* e, std::int32_t& member) { member = GetIntValue(e, true); };
  // A number key that holds no number is logged by the number reader and
  // reads as 0.
  auto number = [&](CPDFParsedObj* e, float& member) { member = GetNumber(e); };
  // Except where 0 would change what readers draw: a stroke or fill alpha
  // of 0 hides what they show (they ignore the wrong value), and a miter
  // limit of 0 is outside its range (at least 1). There the value is
  // logged and left out.
  auto visibleNumber = [&](CPDFParsedObj* e, float& member) {
    CPDFParsedObj* v = Target(e, false);
    const float value = GetNumber(e);
    if (v && (v->Type() == potInteger || v->Type() == potReal)) member = value;
  };
  for (CPDFParsedObj* e = dict->First; e; e = e->Next) {
    if (!e->Key || KeyIs(e, "/Type")) continue;
    if (KeyIs(e, "/AIS")) flag(e, gs->AlphaIsShape);
    else if (KeyIs(e, "/SA")) flag(e, gs->AutoStrokeAdjust);
    else if (KeyIs(e, "/OP")) flag(e, gs->OverPrintStroke);
    else if (KeyIs(e, "/op")) flag(e, gs->OverPrintFill);
    else if (KeyIs(e, "/TK")) flag(e, gs->TextKnockout);
    else if (KeyIs(e, "/LC")) integer(e, gs->LineCap);
    else if (KeyIs(e, "/LJ")) integer(e, gs->LineJoin);
    else if (KeyIs(e, "/OPM")) integer(e, gs->OverPrintMode);
    else if (KeyIs(e, "/CA")) visibleNumber(e, gs->StrokeAlpha);
    else if (KeyIs(e, "/ca")) visibleNumber(e, gs->FillAlpha);
    else if (KeyIs(e, "/FL")) number(e, gs->Flatness);
    else if (KeyIs(e, "/LW")) number(e, gs->LineWidth);
    else if (KeyIs(e, "/ML")) visibleNumber(e, gs->MiterLimit);
    else if (KeyIs(e, "/SM")) number(e, gs->Smoothness);
    else if (KeyIs(e, "/BM")) {
      // A name, or an array of names of which the first known one counts.
      CPDFParsedObj* v = Target(e, false);
      std::int32_t mode = BlendModeOf(NameText(v));
      if (v && v->Type() == potArray)
        for (CPDFParsedObj* m = static_cast<CPDFParsedArray*>(v)->First; m && mode == bmNotSet; m = m->Next)
          mode = BlendModeOf(NameText(Target(m, false)));
      if (mode != bmNotSet) gs->BlendMode = mode;
      else keep(e);
    } else if (KeyIs(e, "/RI")) {
      const std::int32_t intent = IntentOf(NameText(Target(e, false)));
      if (intent >= 0) gs->RenderingIntent = intent;
      else keep(e);
    } else if (KeyIs(e, "/D")) {
      ReadDashPattern(e, *gs, depth);
    } else if (KeyIs(e, "/BG")) {
      if (!ReadFuncOrName(e, gs->BlackGeneration, depth)) keep(e);
    } else if (KeyIs(e, "/BG2")) {
      if (!ReadFuncOrName(e, gs->BlackGeneration2, depth)) keep(e);
    } else if (KeyIs(e, "/UCR")) {
      if (!ReadFuncOrName(e, gs->UnderColorRemoval, depth)) keep(e);
    } else if (KeyIs(e, "/UCR2")) {
      if (!ReadFuncOrName(e, gs->UnderColorRemoval2, depth)) keep(e);
    } else if (KeyIs(e, "/TR")) {
      if (!ReadTransfer(e, gs->Transfer, depth)) {
        gs->Transfer.clear();
        keep(e);
      }
    } else if (KeyIs(e, "/TR2")) {
      if (!ReadTransfer(e, gs->Transfer2, depth)) {
        gs->Transfer2.clear();
        keep(e);
      }
    } else if (KeyIs(e, "/HT")) {
      // A name (/Default) or a halftone dictionary or stream; a halftone
      // that cannot be read stays as the file wrote it.
      CPDFParsedObj* v = Target(e, false);
      const char* name = NameText(v);
      if (name && name[1]) {
        gs->HalftoneName = name + 1;
      } else if (v && IsDictLike(v->Type())) {
        try {
          gs->HalftoneObject = ImportHalftone(e, depth + 1);
        } catch (const DOCDRV::CDrvException& ex) {
          if (IsFatalError(ex.Code())) throw;
          Warn(__LINE__, "A halftone cannot be read as an engine object, it is kept as it is!",
               e->Type() == potReference ? static_cast<std::int64_t>(static_cast<CPDFParsedRef*>(e)->ObjNum) : -1);
        }
        if (!gs->HalftoneObject) keep(e);
      } else {
        keep(e);
      }
    } else if (KeyIs(e, "/Font")) {
      // [font size], the font as the page's fonts are imported; without a
      // size (or with one that is no number) the size is 1.
      CPDFParsedArray* font = GetArray(e, false);
      CPDFParsedObj* first = font ? font->First : nullptr;
      CPDFParsedObj* size = first ? Target(first->Next, false) : nullptr;
      DOCDRV::CBaseResource* imported = nullptr;
      if (first && first->Type() == potReference) {
        imported = ImportDocumentFont(static_cast<CPDFParsedRef*>(first), depth + 1);
      } else if (first && IsDictLike(first->Type())) {
        imported = ImportDirectFont(static_cast<CPDFParsedDict*>(first), depth + 1);
      }
      if (imported) {
        gs->Font = imported;
        gs->FontSize = size && (size->Type() == potInteger || size->Type() == potReal) ? GetNumber(size) : 1.0f;
      } else {
        keep(e);
      }
    } else if (KeyIs(e, "/SMask")) {
      CPDFParsedObj* v = Target(e, false);
      const char* name = NameText(v);
      if (name && std::strcmp(name, "/None") == 0) gs->SoftMaskNone = true;
      else if (v && IsDictLike(v->Type())) gs->SoftMask = ImportSoftMask(e, depth + 1);
      else keep(e);
    } else if (KeyIs(e, "/UseBlackPTComp")) {
      CPDFParsedObj* v = GetName(e, false);
      const char* name = v && v->Type() == potName ? NameText(v) : nullptr;
      if (name && std::strcmp(name, "/OFF") == 0) gs->BlackPointComp = 0;
      else if (name && std::strcmp(name, "/ON") == 0) gs->BlackPointComp = 1;
      else if (name && std::strcmp(name, "/Default") == 0) gs->BlackPointComp = 2;
      // Other names leave the member unset: PDF knows no other value.
    } else {
      keep(e);
    }
  }
}

void CPDFFile::ReadDashPattern(CPDFParsedObj* entry, CPDFExtGState& state, int depth) {
  // [dashes phase]: no array, or an empty one, sets nothing.
  CPDFParsedArray* d = GetArray(entry, false);
  if (!d || !d->First) return;
  // The dashes are the numbers of the first element: an array of them, a
  // run of numbers (what [3 1] is read as) or a single number.
  CPDFParsedObj* dashes = Target(d->First, false);
  const auto kind = dashes ? dashes->Type() : potNull;
  const bool numbers = kind == potArray || kind == potIntArray || kind == potRealArray || kind == potInteger ||
                       kind == potReal;
  // A phase with a fraction has no member to go to; as for dashes of
  // another type, the entry is kept as the file wrote it.
  CPDFParsedObj* phase = d->First->Next;
  CPDFParsedObj* phaseValue = phase ? Target(phase, false) : nullptr;
  const bool fraction = phaseValue && phaseValue->Type() == potReal &&
                        (std::floor(GetNumber(phaseValue)) != GetNumber(phaseValue) ||
                         !DOCDRV::FitsInInteger<std::int32_t>(GetNumber(phaseValue)));
  if (!numbers || fraction) {
    CopyValue(entry, &state, nullptr, entry->Key, entry->KeyLength(), depth + 1);
    return;
  }
  // Otherwise a phase is an integer; none is 0.
  const std::int32_t phaseNumber = phase ? GetIntValue(phase, true) : 0;
  GetFloatList(dashes, state.DashArray);
  state.DashPhase = phaseNumber;
  // [[] 0] gives no dashes, and is still written: it resets the dash
  // pattern to a solid line, and left out the lines drawn with the state
  // would keep the dashes set before it.
  state.HasDash = true;
}

}  // namespace Tarvoni
