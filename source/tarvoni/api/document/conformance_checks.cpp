#include "tarvoni/api/document/conformance_checks.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <utility>

#include "foundation/drv_compr_stream.h"
#include "foundation/drv_decode_params.h"
#include "foundation/drv_object_types.h"
#include "image/compression_filter.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/document/conformance_font_embedding.h"
#include "tarvoni/api/fonts/std_font_host_replacement.h"
#include "tarvoni/colour/pdf_color_value.h"
#include "tarvoni/api/colorspace_handles.h"
#include "tarvoni/colour/pdf_colorspace.h"
#include "tarvoni/colour/pdf_colorspace_icc.h"
#include "tarvoni/document/imported_value.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_ext_gstate.h"
#include "tarvoni/document/pdf_imported_object.h"
#include "tarvoni/document/pdf_resources.h"
#include "tarvoni/document/pdf_template.h"
#include "tarvoni/fonts/imported/pdf_type3.h"
#include "tarvoni/fonts/pdf_font_descriptor.h"
#include "tarvoni/fonts/pdf_font_manager.h"
#include "tarvoni/fonts/pdf_ifont.h"
#include "tarvoni/fonts/pdf_std_font.h"
#include "tarvoni/fonts/pdf_std_font_substitute.h"
#include "tarvoni/images/imported_image_recompress.h"
#include "tarvoni/images/pdf_image.h"
#include "tarvoni/interpreter/document/template_resources.h"
#include "tarvoni/navigation/pdf_embedded_file.h"
#include "tarvoni/navigation/pdf_file_spec.h"
#include "tarvoni/navigation/pdf_name_tree.h"
#include "tarvoni/navigation/pdf_navigation.h"

namespace Tarvoni {
namespace conformance {

namespace {

constexpr std::uint32_t kUseGray = 0x0001, kUseRGB = 0x1002, kUseCMYK = 0x2004, kUseICC = 0x40;

// Colour use of a colour-space family given by name.
std::uint32_t FamilyUse(const char* family) {
  const std::string f = family ? family : "";
  if (f == "/DeviceRGB" || f == "/RGB") return kUseRGB;
  if (f == "/DeviceCMYK" || f == "/CMYK") return kUseCMYK;
  if (f == "/DeviceGray" || f == "/G") return kUseGray;
  if (f == "/CalRGB") return 0x1010;
  if (f == "/CalGray") return 0x8;
  if (f == "/Lab") return 0x1020;
  return 0;
}

// A colour space taken over from an input file: device families need an
// output intent, ICC-based ones carry their own profile; indexed,
// separation and DeviceN spaces count by their base or alternate.
std::uint32_t EngineSpaceUse(IPDFColorSpace& space);

std::uint32_t ImportedSpaceUse(const CImportedValue& space, int depth) {
  if (depth > 8) return 0;
  // A space the importer made an engine object of.
  if (auto* engine = dynamic_cast<IPDFColorSpace*>(const_cast<DOCDRV::CBaseObject*>(space.EngineObject())))
    return EngineSpaceUse(*engine);
  if (!space.IsArray()) return FamilyUse(space.Name());
  const std::string family = space.At(0).Name();
  if (family == "/ICCBased") {
    const double n = space.At(1).Get("/N").Number(3);
    return kUseICC | (n == 4 ? 0x2000u : (n == 3 ? 0x1000u : 0u));
  }
  if (family == "/Indexed" || family == "/I" || family == "/Pattern") return ImportedSpaceUse(space.At(1), depth + 1);
  if (family == "/Separation") return ImportedSpaceUse(space.At(2), depth + 1);
  if (family == "/DeviceN") return ImportedSpaceUse(space.At(2), depth + 1);
  return FamilyUse(family.c_str());
}

// Whether an imported colour space holds an ICC profile of a version above
// 2 (in itself, its base or its alternate).
bool EngineProfileTooNew(IPDFColorSpace& space, int depth) {
  if (depth > 8) return false;
  if (space.Kind() == esICCBased) {
    CICCProfStream* profile = static_cast<CICCBasedColorSpace&>(space).ProfileStream();
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    return profile && DecodedStreamBytes(*profile, data, size) == 0 && size > 8 && data[8] > 2;
  }
  IPDFColorSpace* base = space.GetAlternate();
  return base && base != &space && EngineProfileTooNew(*base, depth + 1);
}

bool ImportedProfileTooNew(const CImportedValue& space, int depth) {
  if (auto* engine = dynamic_cast<IPDFColorSpace*>(const_cast<DOCDRV::CBaseObject*>(space.EngineObject())))
    return EngineProfileTooNew(*engine, depth);
  if (depth > 8 || !space.IsArray()) return false;
  const std::string family = space.At(0).Name();
  if (family == "/ICCBased") {
    std::vector<std::uint8_t> profile;
    return space.At(1).DecodedData(profile) && profile.size() > 8 && profile[8] > 2;
  }
  if (family == "/Indexed" || family == "/I" || family == "/Pattern") return ImportedProfileTooNew(space.At(1), depth + 1);
  if (family == "/Separation" || family == "/DeviceN") return ImportedProfileTooNew(space.At(2), depth + 1);
  return false;
}

// The profile version rule applies to PDF/A-1 and, on request, to every level.
bool ProfileVersionRuleApplies(const TConformanceState& state) {
  return state.Type == ctPDFA_1b_2005 || (state.Options & coReplaceV4ICCProfiles) != 0;
}

std::uint32_t EngineSpaceUse(IPDFColorSpace& space) {
  switch (space.Kind()) {
    case esDeviceRGB: return kUseRGB;
    case esDeviceCMYK: return kUseCMYK;
    case esDeviceGray: return kUseGray;
    case esCalGray: return 0x8;
    case esCalRGB: return 0x1010;
    case esLab: return 0x1020;
    case esICCBased: {
      const std::int32_t family = space.GetDeviceFamily();
      return kUseICC | (family == 0 ? 0x1000u : (family == 1 ? 0x2000u : 0u));
    }
    case esPattern: {
      // Uncoloured patterns are painted in the colours of the base space.
      IPDFColorSpace* base = space.GetAlternate();
      return base && base != &space && base->Kind() != esPattern ? EngineSpaceUse(*base) : 0u;
    }
    default: {
      const std::int32_t family = space.GetAlternateType();
      return family == 0 ? kUseRGB : (family == 1 ? kUseCMYK : (family == 2 ? kUseGray : 0u));
    }
  }
}

// Whether an imported font dictionary carries its program.
bool ImportedFontEmbedded(const CImportedValue& font) {
  const char* subtype = font.Get("/Subtype").Name();
  if (std::strcmp(subtype, "/Type3") == 0) return true;
  if (std::strcmp(subtype, "/Type0") == 0) return ImportedFontEmbedded(font.Get("/DescendantFonts").At(0));
  const CImportedValue descriptor = font.Get("/FontDescriptor");
  return !descriptor.Get("/FontFile").IsNone() || !descriptor.Get("/FontFile2").IsNone() ||
         !descriptor.Get("/FontFile3").IsNone();
}

// Whether an imported font dictionary carries an OpenType program
// (/FontFile3 /Subtype /OpenType), itself or in its descendant.
bool ImportedFontIsOpenType(const CImportedValue& font) {
  if (font.Get("/Subtype").IsName("/Type0")) return ImportedFontIsOpenType(font.Get("/DescendantFonts").At(0));
  return font.Get("/FontDescriptor").Get("/FontFile3").Get("/Subtype").IsName("/OpenType");
}

// Whether a font the import made carries an OpenType program, with CFF or
// TrueType outlines, as the font reports it or as its descriptor names it.
bool CarriesOpenTypeProgram(const DRV_FONT::IFont& font) {
  const std::int32_t subtype = font.GetFontFileSubtype();
  if (subtype == DRV_FONT::ffsOpenType || subtype == DRV_FONT::ffsOpenTypeC) return true;
  const CPDFFontDescriptor* descriptor = font.GetFontDescriptor();
  const CPDFFontFile* file = descriptor ? descriptor->FontFile : nullptr;
  return file && file->Subtype == DRV_FONT::ffsOpenType;
}

// The file of a replacement font's Type 1 program, or "".
std::string Type1ProgramOf(const DRV_FONT::IFont& replacement) {
  const DOCDRV::CString* path = replacement.GetFontFilePath();
  if (!path || path->IsEmpty()) return {};
  const std::string text(static_cast<const char*>(path->Data()), path->Length());
  const std::size_t dot = text.rfind('.');
  std::string ext = dot == std::string::npos ? "" : text.substr(dot + 1);
  for (char& ch : ext) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
  return ext == "t1" || ext == "pfb" || ext == "pfa" ? text : std::string();
}

// The font rules: a font must be embedded. An engine font with a program
// gets embedding switched on; a standard font is replaced by a host font of
// its design, else by the installed program of its design, else written as
// a Type 3 font from its outlines; an imported font without program gets that
// program embedded into its dictionary. For any other font the caller may
// give a replacement in its font-not-found callback.
std::int32_t CheckFontOnce(DRV_FONT::IFont& font, TConformanceState& state) {
  const bool noEmbedding = (state.Options & coNoFontEmbedding) != 0;
  const bool imported = font.IsImported();
  if (imported) {
    const CPDFFontDescriptor* descriptor = font.GetFontDescriptor();
    // PDF/A-1 knows no OpenType programs: the font cannot be written as
    // it is.
    if (state.Type == ctPDFA_1b_2005 && CarriesOpenTypeProgram(font)) return kOpenTypeFont;
    if (descriptor && descriptor->FontFile) return 0;
    if (noEmbedding) return 0;
    if (!font.IsCIDFont() && state.PDF && EmbedSubstituteProgram(*state.PDF, font, nullptr) == 0) return 0;
    // Another font of that name may be installed; one whose licence
    // forbids embedding cannot be part of the file.
    if (!font.IsCIDFont() && state.PDF) {
      const std::int32_t rc = EmbedInstalledTrueType(*state.PDF, font);
      if (rc == 0 || rc == kEmbeddingNotAllowed) return rc;
    }
    // A composite font needs a CID font program, which no replacement the
    // font-not-found callback can set gives it.
    if (font.IsCIDFont()) return kNonEmbeddedCIDFont;
  } else if (font.HasFontFile()) {
    return 0;
  } else if (font.IsStandardFont()) {
    if (noEmbedding) return 0;
    const DRV_FONT::IFont* replacement = font.GetDelegateFont();
    if (replacement && replacement->HasFontFile()) return 0;
    // A host font of the design first, then the installed program.
    auto* standard = dynamic_cast<CPDFStdFont*>(&font);
    if (standard && !replacement && state.PDF &&
        ReplaceStdFontByHostFont(state.PDF->FontManager(), *standard))
      return 0;
    const std::string path = StdFontSubstitutePath(font.GetStdFontIndex());
    if (!path.empty() && state.PDF) {
      // The installed substitute is the engine's own attempt, not an error
      // of the document: it is made under the caller's error mode, and
      // the Type 3 form follows when it fails.
      const std::int32_t stepsMode = state.PDF->GetErrorMode();
      state.PDF->SetErrorMode(static_cast<std::int32_t>(state.SavedErrorMode));
      const std::int32_t rc = state.PDF->ReplaceFontExA(&font, path.c_str(), true);
      state.PDF->SetErrorMode(stepsMode);
      if (state.PDF->DocumentEnded()) return state.PDF->LastError();
      if (rc == 0) return 0;
    }
    // Without a program to embed, its glyphs are written as a Type 3 font
    // drawn from its outlines.
    if (standard && !standard->GetDelegateFont() && standard->ConvertToType3() >= 0) return 0;
  } else if (font.GetFontFilePath() || font.GetFontFileStream()) {
    if (font.ProhibitsEmbedding()) return noEmbedding ? 0 : kEmbeddingNotAllowed;
    if (!noEmbedding) font.SetEmbed(true);
    return 0;
  }
  if (noEmbedding) return 0;
  if (state.OnFontNotFound) {
    // Imported fonts have no PostScript name of a program: their /BaseFont.
    const char* name = font.GetPostScriptName();
    if (!name || !*name) name = font.GetBaseFontName();
    if (name && *name == '/') ++name;
    const std::int32_t rc = state.OnFontNotFound(state.UserData, &font, name ? name : "",
                                                 static_cast<std::int32_t>(font.GetStyle()), -1, font.IsSymbolic());
    // A callback whose calls ended the document: the font goes with it.
    if (state.PDF && state.PDF->DocumentEnded()) return rc < 0 ? rc : state.PDF->LastError();
    if (rc == -1) return kCanceled;
    // A failure the callback met while replacing is the run's; any other
    // refusal leaves the font without program.
    DRV_FONT::IFont* replacement = font.GetDelegateFont();
    if (rc < 0 && replacement) return rc;
    // The replacement the callback set ends the rule; into an imported
    // dictionary its program is embedded.
    if (rc >= 0 && replacement) {
      if (!imported) return 0;
      const std::string program = Type1ProgramOf(*replacement);
      if (!program.empty() && state.PDF && EmbedSubstituteProgram(*state.PDF, font, program.c_str()) == 0) return 0;
      const DOCDRV::CString* path = replacement->GetFontFilePath();
      if (program.empty() && path && !path->IsEmpty() && state.PDF) {
        const std::string file(static_cast<const char*>(path->Data()), path->Length());
        const std::int32_t embedded = EmbedTrueTypeProgram(*state.PDF, font, file.c_str());
        if (embedded == 0 || embedded == kEmbeddingNotAllowed) return embedded;
      }
    }
  }
  return font.IsCIDFont() ? kNonEmbeddedCIDFont : kNonEmbeddedFont;
}

std::int32_t CheckFont(DOCDRV::CBaseResource* resource, TConformanceState& state);
std::int32_t CheckCopiedFonts(const CImportedValue& resources, TConformanceState& state, int depth);
std::int32_t CheckImage(DOCDRV::CBaseResource* resource, TConformanceState& state);
bool ImportedStateTransparent(const CImportedValue& gs);

// A font that copied content names: the engine font the import made of
// it, or a plain copy of its dictionary.
std::int32_t CheckFontValue(const CImportedValue& font, TConformanceState& state, int depth) {
  if (auto* engine = dynamic_cast<DOCDRV::CBaseResource*>(const_cast<DOCDRV::CBaseObject*>(font.EngineObject())))
    return engine->GetType() == DOCDRV::otFont ? CheckFont(engine, state) : 0;
  if (!font.IsDict()) return 0;
  if (font.Get("/Subtype").IsName("/Type3")) return CheckCopiedFonts(font.Get("/Resources"), state, depth + 1);
  if (state.Type == ctPDFA_1b_2005 && ImportedFontIsOpenType(font)) return kOpenTypeFont;
  if (ImportedFontEmbedded(font) || (state.Options & coNoFontEmbedding)) return 0;
  return kNonEmbeddedFont;
}

// Whether a transfer function entry (/TR, /TR2) holds a function: a name
// (/Identity, /Default) asks for no transfer.
bool HoldsFunction(const CImportedValue& entry) {
  if (entry.IsDict() || entry.IsStream()) return true;
  for (std::uint32_t i = 0; entry.IsArray() && i < entry.Count(); ++i)
    if (entry.At(i).IsDict() || entry.At(i).IsStream()) return true;
  return false;
}

// A graphics state that content kept as a copy, by the rules the engine's
// own states follow. A copy cannot be changed in place: what the options
// would take out of an engine state refuses the run here.
std::int32_t CheckCopiedExtGState(const CImportedValue& gs, const TConformanceState& state) {
  if (!gs.IsDict() || state.Type == ctNormalize) return 0;
  if (state.Type == ctPDFA_1b_2005 && ImportedStateTransparent(gs)) return kTransparency;
  if (state.Type > ctNormalize) {
    if (gs.Get("/OPM").Number(0) == 1) return kOverprintMode;
    const CImportedValue halftone = gs.Get("/HT");
    if (halftone.IsDict() || halftone.IsStream()) return kHalftones;
  }
  if (HoldsFunction(gs.Get("/TR")) || HoldsFunction(gs.Get("/TR2"))) return kTransferFunctions;
  return 0;
}

// A form or PostScript XObject that content kept as a copy: PostScript
// (an XObject of its own, or carried beside a form's content), in PDF/A-1
// a transparency group, and a reference to a page of another file refuse
// the run, the copy being unchangeable.
std::int32_t CheckCopiedForm(const CImportedValue& xobject, const TConformanceState& state) {
  if (state.Type == ctNormalize) return 0;
  if (xobject.Get("/Subtype").IsName("/PS") || xobject.Get("/Subtype2").IsName("/PS") || !xobject.Get("/PS").IsNone())
    return kPostScriptXObjects;
  if (state.Type == ctPDFA_1b_2005 && xobject.Get("/Group").Get("/S").IsName("/Transparency")) return kTransparency;
  if (!xobject.Get("/Ref").IsNone()) return kConformanceUnknown;
  return 0;
}

std::int32_t CheckCopiedFonts(const CImportedValue& resources, TConformanceState& state, int depth) {
  if (!resources.IsDict() || !state.CopiedResourcesDone.insert(resources.Identity()).second) return 0;
  // Fonts nested deeper than a conversion follows cannot be checked: the
  // run ends rather than pass them unchecked.
  if (depth > kMaxFormNesting) return kFormsTooDeep;
  std::int32_t rc = 0;
  for (const CImportedValue& font : resources.Get("/Font").Values())
    if ((rc = CheckFontValue(font, state, depth)) < 0) return rc;
  for (const CImportedValue& gs : resources.Get("/ExtGState").Values()) {
    if (!gs.IsDict()) continue;
    if ((rc = CheckFontValue(gs.Get("/Font").At(0), state, depth)) < 0) return rc;
    if ((rc = CheckCopiedExtGState(gs, state)) < 0) return rc;
    // The group of a soft mask draws content of its own.
    const CImportedValue group = gs.Get("/SMask").Get("/G");
    if (group.IsStream() && (rc = CheckCopiedFonts(group.Get("/Resources"), state, depth + 1)) < 0) return rc;
  }
  for (const CImportedValue& xobject : resources.Get("/XObject").Values()) {
    // XObjects the import made engine objects of, though a copy names
    // them: images by the image rules; forms go with the forms the run
    // checks (they can be changed in place); a PostScript XObject cannot be
    // taken out of the copy that names it and refuses the run.
    if (auto* engine = dynamic_cast<DOCDRV::CBaseResource*>(const_cast<DOCDRV::CBaseObject*>(xobject.EngineObject()))) {
      if (engine->GetType() == DOCDRV::otPostScriptXObj) {
        if (state.Type != ctNormalize) return kPostScriptXObjects;
      } else if (engine->GetType() == DOCDRV::otImage) {
        if ((rc = CheckImage(engine, state)) < 0) return rc;
      } else if (auto* form = dynamic_cast<CPDFTemplate*>(engine)) {
        state.CopiedForms.push_back(form);
      }
      continue;
    }
    if (!xobject.IsStream()) continue;
    if (xobject.Get("/Subtype").IsName("/Image")) {
      auto* image = dynamic_cast<DOCDRV::CBaseResource*>(const_cast<DOCDRV::CBaseObject*>(xobject.EngineObject()));
      if (!image) image = const_cast<CPDFImportedObject*>(xobject.Stream());
      if (image && (rc = CheckImage(image, state)) < 0) return rc;
      continue;
    }
    if ((rc = CheckCopiedForm(xobject, state)) < 0) return rc;
    // Forms that copied content draws are copies too.
    if ((rc = CheckCopiedFonts(xobject.Get("/Resources"), state, depth + 1)) < 0) return rc;
  }
  for (const CImportedValue& pattern : resources.Get("/Pattern").Values()) {
    if (pattern.IsStream() && (rc = CheckCopiedFonts(pattern.Get("/Resources"), state, depth + 1)) < 0) return rc;
    if (pattern.IsDict() && (rc = CheckCopiedExtGState(pattern.Get("/ExtGState"), state)) < 0) return rc;
  }
  // Colour spaces, also those of shadings, may bring profiles of any version.
  std::vector<CImportedValue> spaces = resources.Get("/ColorSpace").Values();
  for (const CImportedValue& shading : resources.Get("/Shading").Values()) spaces.push_back(shading.Get("/ColorSpace"));
  for (const CImportedValue& space : spaces) {
    if (ProfileVersionRuleApplies(state) && ImportedProfileTooNew(space, 0)) return kUnsupportedICCVersion;
    state.ColorUsage |= ImportedSpaceUse(space, 0);
  }
  return 0;
}

std::int32_t CheckFont(DOCDRV::CBaseResource* resource, TConformanceState& state) {
  auto* font = dynamic_cast<DRV_FONT::IFont*>(resource);
  if (!font) return CheckFontValue(CImportedValue::Of(resource), state, state.CopiedNesting);
  if (state.FontsDone.count(font)) return 0;
  if (font->GetFontType() == DRV_FONT::ftType3) {
    // The fonts its glyph procedures show text in, when the import kept
    // its resources as a copy.
    state.FontsDone.insert(font);
    auto* type3 = dynamic_cast<CPDFType3*>(font);
    DOCDRV::CBaseObject* copy = type3 ? type3->DocumentCopy().Copy() : nullptr;
    const std::int32_t rc = copy ? CheckCopiedResources(CImportedValue::Of(copy).Get("/Resources"), state) : 0;
    if (rc < 0) state.FontsDone.erase(font);
    return rc;
  }
  const std::int32_t rc = CheckFontOnce(*font, state);
  if (rc >= 0) state.FontsDone.insert(font);
  return rc;
}

bool ImportedStateTransparent(const CImportedValue& gs);

std::int32_t CheckExtGState(DOCDRV::CBaseResource* resource, TConformanceState& state) {
  // The font a state sets (/Font) is shown like any other.
  auto* engineState = dynamic_cast<CPDFExtGState*>(resource);
  const std::int32_t rc =
      engineState ? (engineState->Font ? CheckFont(dynamic_cast<DOCDRV::CBaseResource*>(engineState->Font), state) : 0)
                  : CheckFontValue(CImportedValue::Of(resource).Get("/Font").At(0), state, state.CopiedNesting);
  if (rc < 0 || state.Type != ctPDFA_1b_2005) return rc;
  if (auto* gs = engineState) {
    if (gs->BlendMode > 1 || gs->SoftMask) return kTransparency;
    if ((gs->FillAlpha >= 0 && gs->FillAlpha != 1.0f) || (gs->StrokeAlpha >= 0 && gs->StrokeAlpha != 1.0f))
      return kTransparency;
    if (gs->FillAlpha == 1.0f) gs->FillAlpha = -1.0f;
    if (gs->StrokeAlpha == 1.0f) gs->StrokeAlpha = -1.0f;
    return 0;
  }
  const CImportedValue gs = CImportedValue::Of(resource);
  if (!gs.IsDict()) return 0;
  return ImportedStateTransparent(gs) ? kTransparency : 0;
}

bool ImportedStateTransparent(const CImportedValue& gs) {
  const CImportedValue mask = gs.Get("/SMask");
  if (!mask.IsNone() && !mask.IsName("/None")) return true;
  const CImportedValue blend = gs.Get("/BM");
  const char* mode = blend.IsArray() ? blend.At(0).Name() : blend.Name();
  if (*mode && std::strcmp(mode, "/Normal") != 0 && std::strcmp(mode, "/Compatible") != 0) return true;
  return gs.Get("/CA").Number(1.0) != 1.0 || gs.Get("/ca").Number(1.0) != 1.0;
}

std::int32_t CheckImage(DOCDRV::CBaseResource* resource, TConformanceState& state) {
  auto* engineImage = dynamic_cast<CPDFImage*>(resource);
  if (auto* image = engineImage && !engineImage->IsImported() ? engineImage : nullptr) {
    if (image->SoftMask && state.Type == ctPDFA_1b_2005) return kTransparency;
    DOCDRV::CFilterList& chain = image->Stream.Filters();
    if (state.Type == ctPDFA_1b_2005 &&
        (image->CompressFilter == DOCDRV::cfJP2K || chain.HasFilter(DOCDRV::dfJPXDecode))) {
      if (!(state.Options & coReComprJPEG2000Images)) return kJPXImage;
      // Data the engine encoded itself names its filter only at writing.
      if (!chain.HasFilter(DOCDRV::dfJPXDecode)) chain.Append(DOCDRV::dfJPXDecode);
      const std::int32_t rc = image->Recompress();
      if (rc < 0) return rc;
    }
    image->CorrectColorKeyRanges();
    if (!image->IsImageMask()) {
      const std::int32_t n = image->GetComponentCount();
      state.ColorUsage |= n == 4 ? kUseCMYK : (n == 3 ? kUseRGB : kUseGray);
    }
    return 0;
  }
  const CImportedValue image = CImportedValue::Of(resource);
  if (!image.IsDict() && !image.IsStream()) return 0;
  // Alternates let a viewer show another image than the one archived:
  // they go on request, else the run ends.
  const bool alternates = engineImage ? !engineImage->Alternates.empty() : !image.Get("/Alternates").IsNone();
  if (alternates) {
    if (!(state.Options & coDeleteAlternateImages)) return kAlternateImage;
    if (engineImage) engineImage->Alternates.clear();
    else if (auto* copied = dynamic_cast<CPDFImportedObject*>(resource)) copied->RemoveKey("/Alternates", 11);
  }
  if (engineImage) engineImage->CorrectColorKeyRanges();
  // Fax data behind other filters is stored anew with Flate on request.
  if (engineImage && (state.Options & coReplCCITTFaxWithFlate)) {
    const std::int32_t rc = engineImage->RecompressCCITT();
    if (rc < 0) return rc;
  }
  // The archive formats allow no image that asks for interpolation, nor
  // the image that masks it (/Mask given as an image) or its soft mask.
  // PDF/A-1 refuses a soft mask as transparency further on.
  auto interpolates = [](const CPDFImage* engine, const CImportedValue& value) {
    return engine ? (engine->Flags & DOCDRV::imfInterpolate) != 0
                  : value.IsStream() && value.Get("/Interpolate").Bool(false);
  };
  const bool interpolate =
      engineImage ? (engineImage->Flags & DOCDRV::imfInterpolate) != 0 : image.Get("/Interpolate").Bool(false);
  const CImportedValue maskValue = image.Get("/Mask");
  const CPDFImage* mask = engineImage && engineImage->Mask && engineImage->Mask->MaskImage
                              ? engineImage->Mask->MaskImage
                              : dynamic_cast<const CPDFImage*>(maskValue.EngineObject());
  const CImportedValue softMaskValue = image.Get("/SMask");
  const CPDFImage* softMask = engineImage && engineImage->SoftMask
                                  ? engineImage->SoftMask
                                  : dynamic_cast<const CPDFImage*>(softMaskValue.EngineObject());
  const bool softMaskInterpolates = state.Type != ctPDFA_1b_2005 && interpolates(softMask, softMaskValue);
  if ((interpolate || interpolates(mask, maskValue) || softMaskInterpolates) && state.Type != ctNormalize)
    return kInterpolation;
  // LZW goes to Flate when the file is written, but only where no image
  // codec follows it in the chain: such data cannot stay in the archive.
  // In PDF/A-1, JPEG 2000 data is either refused by its own rule or stored
  // again without its filters, so it is counted only where it may stay.
  if (state.Type != ctNormalize) {
    const CImportedValue filter = image.Get("/Filter");
    bool lzw = false, codec = false;
    for (std::uint32_t i = 0; i < (filter.IsArray() ? filter.Count() : 1); ++i) {
      const CImportedValue f = filter.IsArray() ? filter.At(i) : filter;
      lzw = lzw || f.IsName("/LZWDecode") || f.IsName("/LZW");
      codec = codec || f.IsName("/DCTDecode") || f.IsName("/CCITTFaxDecode") ||
              f.IsName("/JBIG2Decode") || f.IsName("/DCT") || f.IsName("/CCF") ||
              (f.IsName("/JPXDecode") && state.Type != ctPDFA_1b_2005);
    }
    // LZW in front of an image codec: the image is decoded and stored anew
    // (JPEG for 8-bit RGB samples, else Flate); a copied image the engine
    // cannot store anew ends the run.
    if (lzw && codec) {
      if (!engineImage) return kConformanceUnknown;
      const std::int32_t rc = engineImage->Recompress();
      if (rc < 0) return rc;
    }
  }
  if (state.Type == ctPDFA_1b_2005) {
    if (!image.Get("/SMask").IsNone() || image.Get("/SMaskInData").Number(0) != 0) return kTransparency;
    const CImportedValue filter = image.Get("/Filter");
    for (std::uint32_t i = 0; i < (filter.IsArray() ? filter.Count() : 1); ++i) {
      if (!(filter.IsArray() ? filter.At(i) : filter).IsName("/JPXDecode")) continue;
      // PDF/A-1 knows no JPEG 2000: the samples are stored again, when allowed.
      auto* imported = engineImage ? engineImage->Source.get() : dynamic_cast<CPDFImportedObject*>(resource);
      if (!(state.Options & coReComprJPEG2000Images) || !imported) return kJPXImage;
      const std::int32_t rc = RecompressImportedJPX(*imported, state.PDF->Doc().Keys);
      if (rc < 0) return rc;
      if (engineImage) engineImage->TakeSourceEncoding(state.PDF->Doc().Keys);
      break;
    }
  }
  if (image.Get("/ImageMask").Bool(false)) return 0;
  const CImportedValue space = image.Get("/ColorSpace");
  // An image the import gave a colour space of the document is written
  // with that space: its profile is the one to judge, as the ICC callback
  // may have replaced it. Profiles of copied images have no handle a
  // callback could use.
  auto* documentSpace = engineImage ? dynamic_cast<IPDFColorSpace*>(engineImage->ColorSpace) : nullptr;
  const bool tooNew = documentSpace ? EngineProfileTooNew(*documentSpace, 0) : ImportedProfileTooNew(space, 0);
  if (ProfileVersionRuleApplies(state) && tooNew) return kUnsupportedICCVersion;
  state.ColorUsage |= ImportedSpaceUse(space, 0);
  return 0;
}

} // namespace

std::int32_t CheckCopiedResources(const CImportedValue& resources, TConformanceState& state) {
  // Type 3 fonts met on the way come back here: the depth goes with them.
  const std::int32_t depth = state.CopiedNesting++;
  const std::int32_t rc = CheckCopiedFonts(resources, state, depth);
  --state.CopiedNesting;
  return rc;
}

std::int32_t TargetVersion(std::int32_t type) noexcept {
  switch (type) {
    case ctPDFA_1b_2005: return 14;
    case ctPDFA_2b: return 18;
    case ctPDFA_3b: return 21;
    case ctZUGFeRD_Basic: return 0x10015;
    case ctZUGFeRD_Comfort: return 0x20015;
    case ctZUGFeRD_Extended: return 0x40015;
    default: return 0;
  }
}

bool ImportedObjectTransparent(const CImportedValue& dict) {
  if (!dict.IsDict() && !dict.IsStream()) return false;
  return ImportedStateTransparent(dict) || dict.Get("/S").IsName("/Transparency");
}

bool IsTransparentResource(DOCDRV::CBaseResource* resource) {
  if (!resource) return false;
  if (auto* gs = dynamic_cast<CPDFExtGState*>(resource))
    return gs->BlendMode > 1 || gs->SoftMask || (gs->FillAlpha >= 0 && gs->FillAlpha != 1.0f) ||
           (gs->StrokeAlpha >= 0 && gs->StrokeAlpha != 1.0f);
  if (auto* image = dynamic_cast<CPDFImage*>(resource); image && !image->IsImported()) return image->SoftMask != nullptr;
  const std::int32_t type = resource->GetType();
  const CImportedValue value = CImportedValue::Of(resource);
  if (type == DOCDRV::otExtGState) return value.IsDict() && ImportedStateTransparent(value);
  if (type == DOCDRV::otImage) return (value.IsDict() || value.IsStream()) && !value.Get("/SMask").IsNone();
  return false;
}

std::int32_t CheckResources(CPDFResources& resources, TConformanceState& state, TResourceFindings& found) {
  for (CPDFResGroup* group = resources.First(); group; group = group->Next) {
    DOCDRV::CBaseResource* r = group->Resource;
    if (!r) continue;
    std::int32_t rc = 0;
    switch (r->GetType()) {
      case DOCDRV::otFont: rc = CheckFont(r, state); break;
      case DOCDRV::otExtGState: rc = CheckExtGState(r, state); break;
      case DOCDRV::otImage: rc = CheckImage(r, state); break;
      case DOCDRV::otColorSpace:
        if (auto* space = dynamic_cast<IPDFColorSpace*>(r)) {
          // Spaces taken over from a file may bring profiles of any version.
          if (space->FromFile() && ProfileVersionRuleApplies(state) && EngineProfileTooNew(*space, 0))
            rc = kUnsupportedICCVersion;
          state.ColorUsage |= EngineSpaceUse(*space);
        } else {
          const CImportedValue imported = CImportedValue::Of(r);
          if (ProfileVersionRuleApplies(state) && ImportedProfileTooNew(imported, 0)) rc = kUnsupportedICCVersion;
          state.ColorUsage |= ImportedSpaceUse(imported, 0);
        }
        break;
      case 79: ++state.PostScriptXObjects; break;  // PostScript XObject
      case DOCDRV::otTemplate:
      case DOCDRV::otPattern:
        if (auto* form = dynamic_cast<CPDFTemplate*>(r)) found.Forms.push_back(form);
        else rc = CheckCopiedResources(CImportedValue::Of(r).Get("/Resources"), state);
        break;
      default: break;
    }
    if (rc < 0) return rc;
  }
  // Forms that copied resources met on the way are checked as the
  // resources' own are.
  found.Forms.insert(found.Forms.end(), state.CopiedForms.begin(), state.CopiedForms.end());
  state.CopiedForms.clear();
  return 0;
}

std::uint32_t ContentColorUse(const CPDFTemplate& object) {
  TContentPieces pieces;
  CTemplateResources::ReadContents(object, pieces);
  std::uint32_t use = 0;
  for (const auto& piece : pieces) use |= ContentBytesColorUse(piece.data(), piece.size());
  return use;
}

TContentLimits ContentLimits(const CPDFTemplate& object) {
  TContentPieces pieces;
  CTemplateResources::ReadContents(object, pieces);
  std::string all;
  for (const auto& piece : pieces) all.append(piece.begin(), piece.end()).push_back('\n');
  return ContentBytesLimits(reinterpret_cast<const std::uint8_t*>(all.data()), all.size());
}

namespace {

bool IsContentSpace(std::uint8_t c) noexcept { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }
bool IsContentDelimiter(std::uint8_t c) noexcept {
  return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/' ||
         c == '%';
}

// The tokens of content that the checks read: names, numbers and
// operators. Strings, comments and delimiters are skipped, and the data of
// an inline image from its ID to its EI.
class CContentTokens {
 public:
  enum TKind { kEnd, kName, kNumber, kOperator };

  CContentTokens(const std::uint8_t* bytes, std::size_t size) : m_Bytes(bytes), m_Size(size) {}

  TKind Next(std::string& token) {
    token.clear();
    while (m_At < m_Size) {
      const std::uint8_t c = m_Bytes[m_At];
      if (IsContentSpace(c)) {
        ++m_At;
      } else if (c == '%') {
        while (m_At < m_Size && m_Bytes[m_At] != 10 && m_Bytes[m_At] != 13) ++m_At;
      } else if (c == '(') {
        for (int depth = 0; m_At < m_Size; ++m_At) {
          if (m_Bytes[m_At] == '\\') ++m_At;
          else if (m_Bytes[m_At] == '(') ++depth;
          else if (m_Bytes[m_At] == ')' && --depth == 0) break;
        }
        ++m_At;
      } else if (c == '<' && m_At + 1 < m_Size && m_Bytes[m_At + 1] != '<') {
        while (m_At < m_Size && m_Bytes[m_At] != '>') ++m_At;
        ++m_At;
      } else if (c == '/') {
        token = "/";
        for (++m_At; m_At < m_Size && !IsContentSpace(m_Bytes[m_At]) && !IsContentDelimiter(m_Bytes[m_At]); ++m_At)
          token += static_cast<char>(m_Bytes[m_At]);
        return kName;
      } else if (IsContentDelimiter(c)) {
        ++m_At;
      } else {
        for (; m_At < m_Size && !IsContentSpace(m_Bytes[m_At]) && !IsContentDelimiter(m_Bytes[m_At]); ++m_At)
          token += static_cast<char>(m_Bytes[m_At]);
        const char first = token[0];
        if ((first >= '0' && first <= '9') || first == '-' || first == '+' || first == '.') return kNumber;
        if (token == "ID") SkipInlineData();
        return kOperator;
      }
    }
    return kEnd;
  }

 private:
  // The data runs to an EI that stands alone between white space.
  void SkipInlineData() {
    for (++m_At; m_At + 1 < m_Size; ++m_At) {
      if (m_Bytes[m_At] == 'E' && m_Bytes[m_At + 1] == 'I' && IsContentSpace(m_Bytes[m_At - 1]) &&
          (m_At + 2 >= m_Size || IsContentSpace(m_Bytes[m_At + 2])))
        break;
    }
  }

  const std::uint8_t* m_Bytes;
  std::size_t m_Size;
  std::size_t m_At = 0;
};

// The device-colour use of an operator given the name operand before it.
std::uint32_t OperatorColorUse(const std::string& op, const std::string& lastName) {
  if (op == "g" || op == "G") return kUseGray;
  if (op == "rg" || op == "RG") return kUseRGB;
  if (op == "k" || op == "K") return kUseCMYK;
  if (op == "cs" || op == "CS") return FamilyUse(lastName.c_str());
  return 0;
}

} // namespace

// Operators are read as tokens: strings, names, comments and the data of
// inline images are skipped, so text such as "Press k now" is no operator.
// An inline image in a device space counts as that space's use.
std::uint32_t ContentBytesColorUse(const std::uint8_t* bytes, std::size_t size) {
  std::uint32_t use = 0;
  std::string token, lastName;
  bool inInlineDict = false, spaceKey = false;
  CContentTokens tokens(bytes, size);
  for (CContentTokens::TKind kind; (kind = tokens.Next(token)) != CContentTokens::kEnd;) {
    if (kind == CContentTokens::kName) {
      // Inline images name their device spaces in full or abbreviated.
      if (inInlineDict && spaceKey) use |= FamilyUse(token.c_str());
      spaceKey = inInlineDict && (token == "/CS" || token == "/ColorSpace");
      lastName = token;
    } else if (kind == CContentTokens::kOperator) {
      if (token == "BI") inInlineDict = true;
      else if (token == "ID") inInlineDict = false;
      else if (!inInlineDict) use |= OperatorColorUse(token, lastName);
      spaceKey = false;
    } else {
      spaceKey = false;
    }
  }
  return use;
}

TContentLimits ContentBytesLimits(const std::uint8_t* bytes, std::size_t size) {
  TContentLimits limits;
  std::string token;
  std::int32_t depth = 0;
  bool inInlineDict = false, interpolateKey = false;
  CContentTokens tokens(bytes, size);
  for (CContentTokens::TKind kind; (kind = tokens.Next(token)) != CContentTokens::kEnd;) {
    const bool afterInterpolateKey = std::exchange(interpolateKey, false);
    if (kind == CContentTokens::kName) {
      if (inInlineDict && (token == "/LZW" || token == "/LZWDecode")) limits.LZWInlineImage = true;
      interpolateKey = inInlineDict && (token == "/I" || token == "/Interpolate");
    } else if (kind == CContentTokens::kOperator && afterInterpolateKey && token == "true") {
      limits.InterpolatedInlineImage = true;
    } else if (kind == CContentTokens::kNumber) {
      const double value = std::strtod(token.c_str(), nullptr);
      const bool real = token.find('.') != std::string::npos;
      if (real && std::fabs(value) > limits.LargestReal) limits.LargestReal = std::fabs(value);
      if (!real && std::fabs(value) > limits.LargestInteger) limits.LargestInteger = std::fabs(value);
    } else if (kind == CContentTokens::kOperator) {
      if (token == "BI") inInlineDict = true;
      else if (token == "ID") inInlineDict = false;
      if (token == "q" && ++depth > limits.SaveDepth) limits.SaveDepth = depth;
      else if (token == "Q" && depth > 0) --depth;
    }
  }
  return limits;
}

std::uint32_t ImportedColorSpaceUse(const CImportedValue& space) { return ImportedSpaceUse(space, 0); }

// The text of an engine string with characters outside ASCII as '?'.
std::string AsciiOf(const DOCDRV::CString& text) {
  std::string out;
  for (std::uint32_t i = 0; i < text.Length(); ++i) {
    const std::uint32_t c = text.IsUnicode() ? text.Units()[i] : static_cast<std::uint8_t>(text.Bytes()[i]);
    out += c < 0x80 ? static_cast<char>(c) : '?';
  }
  return out;
}

IPDFFileSpec* FindInvoice(CPDFNavigation& navigation) {
  CPDFNameTree* tree = navigation.EmbeddedFileTree();
  for (std::int32_t i = 0; tree && i < tree->Count(); ++i) {
    auto* spec = dynamic_cast<IPDFFileSpec*>(tree->At(i).Value);
    if (!spec || spec->IsInline() || spec->FileName.Length() != 19) continue;
    if (std::string(static_cast<const char*>(spec->FileName.Data()), 19) == "ZUGFeRD-invoice.xml") return spec;
  }
  return nullptr;
}

void FixEmbeddedFile(IPDFFileSpec& fileSpec, std::vector<IPDFFileSpec*>& catalogFiles) {
  if (!fileSpec.Relationship) {
    fileSpec.Relationship = "Data";
    bool listed = false;
    for (IPDFFileSpec* f : catalogFiles) listed = listed || f == &fileSpec;
    if (!listed) catalogFiles.push_back(&fileSpec);
  }
  if (!fileSpec.EmbeddedFile) return;
  if (fileSpec.FileName.IsEmpty()) fileSpec.FileName.SetValue("UnknownFile.bin", 15, 0);
  if (fileSpec.UnicodeName.IsEmpty()) {
    if (fileSpec.FileName.IsUnicode()) fileSpec.FileName.CopyTo(fileSpec.UnicodeName);
    else fileSpec.UnicodeName.SetAnsiAsUnicode(fileSpec.FileName.Bytes(), fileSpec.FileName.Length());
  }
  // Every stream of the file specification, those under further keys of /EF
  // and the related files too, carries its MIME type and modification date.
  auto fix = [](CPDFEmbFile* file, const DOCDRV::CString& fileName) {
    if (!file) return;
    if (file->Subtype.empty()) {
      const std::string name = AsciiOf(fileName);
      const std::size_t dot = name.rfind('.');
      const char* type = dot == std::string::npos ? nullptr : MimeTypeOfExtension(name.substr(dot + 1));
      file->Subtype = type ? type : "application/octet-stream";
    }
    if (file->ModDate().empty()) {
      const std::string created = file->CreationDate();
      const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
      file->SetTimes(now, now);
      file->SetDates(created, file->ModDate());
    }
  };
  fix(fileSpec.EmbeddedFile, fileSpec.FileName);
  for (const TKeyedEmbFile& entry : fileSpec.MoreFiles) fix(entry.File, fileSpec.FileName);
  for (const TRelatedFiles& group : fileSpec.RelatedFiles)
    for (const TRelatedFiles::TEntry& entry : group.Files) fix(entry.File, entry.Name);
}

} // namespace conformance
} // namespace Tarvoni
