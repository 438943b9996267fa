// The entries of the media and file annotation kinds of an import file:
// movies with their movie and activation dictionaries, screens with their
// actions, sounds, 3D and rich-media annotations, attached files,
// redactions, trap networks and printer's marks. Sub-dictionaries the
// engine writes back as they are (3D artwork, views, rich-media content)
// are kept as copied values of the object that holds them.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/drv_exception.h"
#include "foundation/drv_object_types.h"
#include "tarvoni/annotations/media/pdf_3d_annot.h"
#include "tarvoni/annotations/media/pdf_3d_ext_data.h"
#include "tarvoni/annotations/media/pdf_media_annots.h"
#include "tarvoni/annotations/media/pdf_rich_media.h"
#include "tarvoni/annotations/pdf_annot_kinds.h"
#include "tarvoni/annotations/pdf_other_annots.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_key_node.h"
#include "tarvoni/fonts/pdf_ifont.h"
#include "tarvoni/images/pdf_image.h"
#include "tarvoni/import/navigation/nav_import_keys.h"
#include "tarvoni/import/pdf_file.h"
#include "tarvoni/navigation/pdf_file_spec.h"

namespace Tarvoni {

using namespace NavImport;

namespace {
constexpr const char* kAttachIcons[] = {"Graph", "Paperclip", "PushPin", "Tag"};

// An array of exactly two integers; false for anything else (a fraction,
// another count, no array).
bool ReadIntegerPair(CPDFParsedObj* value, std::int32_t (&pair)[2]) {
  CPDFParsedArray* array = AsArray(value);
  if (!array) return false;
  std::int32_t count = 0;
  for (CPDFParsedObj* n = array->First; n; n = n->Next) {
    if (n->Type() == potIntArray) {
      // A run of integers the parser packed.
      auto* run = static_cast<CPDFParsedIntArray*>(n);
      for (std::uint32_t i = 0; run->Data && i < run->Count; ++i, ++count)
        if (count < 2) pair[count] = run->Data[i];
    } else if (n->Type() == potInteger) {
      if (count < 2) pair[count] = static_cast<CPDFParsedInt*>(n)->Value;
      ++count;
    } else {
      return false;
    }
  }
  return count == 2;
}
} // namespace

void CPDFFile::ReadAppearanceCharacteristics(CPDFParsedObj* value, std::unique_ptr<CPDFMKDict>& slot) {
  CPDFParsedDict* dict = AsDict(value);
  if (!dict || !dict->First || slot) return;
  slot = std::make_unique<CPDFMKDict>();
  CPDFMKDict& mk = *slot;
  mk.SetUsed();
  // A colour of one, three or four components, or an empty array: none.
  auto color = [this](CPDFParsedObj* k, TAnnotColor& out) {
    const std::int32_t n = NumberCount(Target(k, false));
    if (n != 0 && n != 1 && n != 3 && n != 4) return false;
    ReadAnnotColor(k, out);
    return true;
  };
  auto caption = [this](CPDFParsedObj* k, DOCDRV::CString& out, bool& given) { return given = ReadText(k, out); };
  // A value of another form than the member's stays as read, in place of
  // the member; keys without a member are extra entries.
  for (CPDFParsedObj* k = dict->First; k; k = k->Next) {
    if (!k->Key || KeyIs(k, "/Type")) continue;
    CPDFParsedObj* v = Target(k, false);
    bool read = true;
    if (KeyIs(k, "/BC")) {
      read = color(k, mk.BorderColor);
    } else if (KeyIs(k, "/BG")) {
      read = color(k, mk.BackColor);
    } else if (KeyIs(k, "/CA")) {
      read = caption(k, mk.Caption, mk.CaptionGiven);
    } else if (KeyIs(k, "/AC")) {
      read = caption(k, mk.DownCaption, mk.DownCaptionGiven);
    } else if (KeyIs(k, "/RC")) {
      read = caption(k, mk.RolloverCaption, mk.RolloverCaptionGiven);
    } else if (KeyIs(k, "/R") && IsNumber(v)) {
      // The engine turns by quarter turns; another angle becomes the one below it.
      // A screen's angle too, though nothing of the engine turns it: the
      // PDF reference allows only multiples of 90, and an angle such as 45
      // taken over would leave the written file with a value readers need
      // not accept.
      mk.Rotation = (AsInt(v) % 360 + 360) % 360 / 90 * 90;
    } else if (KeyIs(k, "/TP") && IsNumber(v) && AsInt(v) >= 0 && AsInt(v) <= 6) {
      mk.CaptionPosition = AsInt(v);
    } else if (KeyIs(k, "/IF") && AsDict(v) && AsDict(v)->First && !mk.IF) {
      ReadIconFit(v, mk.IF);
    } else if (KeyIs(k, "/I") || KeyIs(k, "/IX") || KeyIs(k, "/RI")) {
      CPDFTemplate*& icon = mk.Icons[KeyIs(k, "/I") ? 0 : KeyIs(k, "/IX") ? 1 : 2];
      read = !icon && (icon = ImportAppearanceStream(k)) != nullptr;
    } else {
      read = false;
    }
    if (!read) AddExtraEntry(k, mk);
  }
}

void CPDFFile::ReadIconFit(CPDFParsedObj* value, std::unique_ptr<CPDFIconFitDict>& slot) {
  CPDFParsedDict* dict = AsDict(value);
  if (slot || !dict || !dict->First) return;
  slot = std::make_unique<CPDFIconFitDict>();
  CPDFIconFitDict& fit = *slot;
  fit.SetUsed();
  static const char* const kScaleWhen[4] = {"/A", "/B", "/S", "/N"};
  // A value of another form than the member's stays as read, in place of
  // the member; keys without a member are extra entries.
  for (CPDFParsedObj* k = dict->First; k; k = k->Next) {
    if (!k->Key || KeyIs(k, "/Type")) continue;
    CPDFParsedObj* v = Target(k, false);
    bool read = false;
    if (KeyIs(k, "/A")) {
      // Up to two numbers; what the file leaves out is 0.
      float align[2] = {0, 0};
      ReadNumbers(v, align, 2);
      fit.A.assign(align, align + 2);
      read = true;
    } else if (KeyIs(k, "/FB") && v && v->Type() == potBool) {
      fit.FB = AsBool(v, false);
      read = true;
    } else if (KeyIs(k, "/S")) {
      // Anything but proportional scaling is anamorphic.
      fit.Proportional = NameIs(v, "/P");
      read = true;
    } else if (KeyIs(k, "/SW")) {
      // A name of no known meaning leaves the default (always).
      read = true;
      for (std::int32_t i = 0; i < 4; ++i)
        if (NameIs(v, kScaleWhen[i])) fit.ScaleWhen = i;
    }
    if (!read) AddExtraEntry(k, fit);
  }
}

void CPDFFile::ReadMovieActivation(CPDFParsedObj* value, std::unique_ptr<CPDFMovieActDict>& slot) {
  CPDFParsedDict* dict = AsDict(value);
  if (!dict || !dict->First) return;
  // A second dictionary reads into the first.
  if (!slot) slot = std::make_unique<CPDFMovieActDict>();
  CPDFMovieActDict& act = *slot;
  for (CPDFParsedObj* k = dict->First; k; k = k->Next) {
    if (!k->Key || KeyIs(k, "/Type")) continue;
    CPDFParsedObj* v = Target(k, false);
    if (KeyIs(k, "/FWPosition")) {
      float position[2] = {0, 0};
      if (ReadNumbers(v, position, 2) <= 0) continue;
      if (!act.FWPosition) act.FWPosition.reset(new float[2]{0, 0});
      act.FWPosition[0] = position[0];
      act.FWPosition[1] = position[1];
    } else if (KeyIs(k, "/FWScale")) {
      // Kept only as a pair of integers.
      std::int32_t scale[2] = {0, 0};
      if (ReadIntegerPair(v, scale)) act.FWScale.reset(new std::int32_t[2]{scale[0], scale[1]});
    } else if (KeyIs(k, "/Mode")) {
      ReadNameText(v, act.Mode);
    } else if (KeyIs(k, "/Rate") && IsNumber(v)) {
      act.Rate = static_cast<float>(AsNumber(v));
    } else if (KeyIs(k, "/Volume") && IsNumber(v)) {
      act.Volume = static_cast<float>(AsNumber(v));
    } else if (KeyIs(k, "/ShowControls")) {
      act.ShowControls = GetBool(k);  // another type fails the import
    } else if (KeyIs(k, "/Synchronous")) {
      act.Synchronous = GetBool(k);
    } else {
      AddExtraEntry(k, act);
    }
  }
}

bool CPDFFile::ImportExData(CPDFParsedObj* node, CPDFMarkupAnnot& annot, CPDFTemplate& page) {
  if (annot.ExData) return true;
  CPDFParsedRef* ref = node->Type() == potReference ? static_cast<CPDFParsedRef*>(node) : nullptr;
  if (DOCDRV::CBaseObject* known = GetRefObject(ref)) {
    if (known->GetTypeCode() != DOCDRV::ot3DExtData) return false;
    annot.ExData = known;
    return true;
  }
  CPDFParsedDict* dict = AsDict(Target(node, false));
  CPDFParsedObj* subtype = dict ? Target(FindKey(dict->First, "/Subtype", 8), false) : nullptr;
  // Other kinds of external data are kept as they are.
  if (!NameIs(subtype, "/Markup3D")) return false;
  if (!(ImportFlags & if3DAnnot)) return true;
  auto* data = new CPDF3DExtData();
  m_Engine.AdoptObject(data);
  annot.ExData = data;
  if (ref) SetRefObject(ref, data);
  for (CPDFParsedObj* k = dict->First; k; k = k->Next) {
    if (!k->Key || KeyIs(k, "/Type") || KeyIs(k, "/Subtype")) continue;
    CPDFParsedObj* v = Target(k, false);
    if (KeyIs(k, "/3DA") && AsDict(v)) {
      data->Annot3D = dynamic_cast<CPDF3DAnnot*>(ImportAnnot(k, page));
      // An annotation of another kind stays named as the file names it.
      if (!data->Annot3D) AddExtraEntry(k, *data);
    } else if (KeyIs(k, "/3DA") && v && v->Type() == potString) {
      data->Annot3DName = std::make_unique<DOCDRV::CString>();
      ReadText(k, *data->Annot3DName);
    } else if (KeyIs(k, "/MD5") && v && v->Type() == potString) {
      auto* s = static_cast<CPDFParsedString*>(v);
      data->MD5 = std::make_unique<DOCDRV::CString>();
      if (data->MD5->SetValue(s->Data, s->Data ? s->Length : 0, DOCDRV::CString::kRawBytes) < 0)
        Raise(ERR_OUT_OF_MEMORY);
    } else if (KeyIs(k, "/3DV") && !data->View && (data->View = Import3DView(k)) != nullptr) {
      // The view the comment was made in, shared with the annotation's.
    } else if (!KeyIs(k, "/3DA")) {
      AddExtraEntry(k, *data);
    }
  }
  return true;
}

void CPDFFile::ImportFontList(CPDFParsedObj* entry, DOCDRV::CBaseObject& owner) {
  CPDFParsedArray* array = AsArray(Target(entry, false));
  if (!array || owner.FindKey(entry->Key, entry->KeyLength())) return;
  // The document's fonts, kept as a list of references: elements that are
  // no font dictionary give none.
  CPDFKeyStore& keys = m_Engine.Doc().Keys;
  const std::string key(entry->Key, entry->KeyLength());
  CPDFParsedObj* list = keys.AddArray(&owner, nullptr, key.c_str());
  for (CPDFParsedObj* element = array->First; element; element = element->Next) {
    DOCDRV::CBaseResource* font = nullptr;
    if (element->Type() == potReference) {
      auto* ref = static_cast<CPDFParsedRef*>(element);
      if (dynamic_cast<DRV_FONT::IFont*>(GetRefObject(ref)) || IsFontDictionaryRef(ref, true))
        font = ImportDocumentFont(ref, 1);
    } else if (IsDictLike(element->Type())) {
      font = ImportDirectFont(static_cast<CPDFParsedDict*>(element), 1);
    }
    if (font) keys.AddRef(&owner, list, nullptr, font);
  }
}

bool CPDFFile::ImportMediaAnnotKey(CPDFParsedObj* e, CPDFBaseAnnot& annot) {
  CPDFParsedObj* value = Target(e, false);
  std::string name;
  switch (annot.Type) {
    case atFileAttach: {
      auto& attach = static_cast<CPDFFileAttachAnnot&>(annot);
      if (KeyIs(e, "/FS")) {
        attach.FS = ImportFileSpec(e);
      } else if (KeyIs(e, "/Name")) {
        if (!ReadNameText(value, name)) return true;
        attach.Icon = faiUserDefined;
        for (std::int32_t i = 0; i < 4; ++i)
          if (name == kAttachIcons[i]) attach.Icon = i;
        if (attach.Icon == faiUserDefined) attach.IconName = name;
      } else {
        return false;
      }
      return true;
    }
    case atMovieAnnot: {
      auto& movie = static_cast<CPDFMovieAnnot&>(annot);
      if (KeyIs(e, "/A")) {
        if (value && value->Type() == potBool) movie.ActivateDefault = AsBool(value, false);
        else ReadMovieActivation(value, movie.Activation);
      } else if (KeyIs(e, "/Movie")) {
        CPDFParsedDict* dict = AsDict(value);
        for (CPDFParsedObj* k = dict ? dict->First : nullptr; k; k = k->Next) {
          if (!k->Key) continue;
          CPDFParsedObj* v = Target(k, false);
          if (KeyIs(k, "/Aspect")) {
            // Exactly two integers, width and height; other values give none.
            std::int32_t size[2] = {0, 0};
            if (ReadIntegerPair(v, size)) movie.Movie.Aspect.reset(new std::int32_t[2]{size[0], size[1]});
          } else if (KeyIs(k, "/F")) {
            movie.Movie.F = ImportFileSpec(k);
            if (movie.Movie.F) movie.Movie.F->SetUsed();
          } else if (KeyIs(k, "/Poster")) {
            // A flag, or the poster's image; a value that is neither gives none.
            if (v && v->Type() == potBool) {
              movie.Movie.Poster.Show = AsBool(v, false);
            } else if (!movie.Movie.Poster.Image) {
              try {
                movie.Movie.Poster.Image = ImportImage(k, 0);
              } catch (const DOCDRV::CDrvException& error) {
                if (IsFatalError(error.Code())) throw;
              }
            }
          } else if (KeyIs(k, "/Rotate")) {
            movie.Movie.Rotate = AsInt(v);
          } else {
            AddExtraEntry(k, movie.Movie);
          }
        }
      } else if (KeyIs(e, "/T")) {
        ReadText(e, movie.T);
      } else {
        return false;
      }
      return true;
    }
    case atScreen: {
      auto& screen = static_cast<CPDFScreenAnnot&>(annot);
      // Renditions, movies and sounds that play in the screen are the
      // engine's actions like any other; a rendition names the screen,
      // which is recorded before its keys are read.
      if (KeyIs(e, "/A")) {
        screen.Action = ImportAction(e, 0);
      } else if (KeyIs(e, "/AA")) {
        ImportTriggerEvents(e, DOCDRV::otAnnotation, screen.AA);
      } else if (KeyIs(e, "/MK")) {
        ReadAppearanceCharacteristics(value, screen.MK);
      } else if (KeyIs(e, "/T")) {
        ReadText(e, screen.T);
      } else {
        return false;
      }
      return true;
    }
    case atSoundAnnot: {
      if (!KeyIs(e, "/Name")) return false;
      ReadNameText(value, static_cast<CPDFSoundAnnot&>(annot).Name);
      return true;
    }
    case at3D:
      return Import3DAnnotKey(e, static_cast<CPDF3DAnnot&>(annot));
    case atRichMedia: {
      auto& media = static_cast<CPDFRichMediaAnnot&>(annot);
      if (KeyIs(e, "/RichMediaContent")) {
        ImportRichMediaContent(e, media.Content);
      } else if (KeyIs(e, "/RichMediaSettings")) {
        ImportRichMediaSettings(e, media.Settings);
      } else {
        return false;
      }
      return true;
    }
    case atRedact: {
      auto& redact = static_cast<CPDFRedactAnnot&>(annot);
      if (KeyIs(e, "/IC")) {
        ReadAnnotColor(e, redact.IC);
      } else if (KeyIs(e, "/OverlayText")) {
        ReadText(e, redact.OverlayText);
      } else if (KeyIs(e, "/Q")) {
        const std::int32_t q = AsInt(value);
        if (IsNumber(value) && q >= 0 && q <= 2) redact.Q = q;
      } else if (KeyIs(e, "/Repeat")) {
        redact.Repeat = AsBool(value, false);
      } else if (KeyIs(e, "/QuadPoints")) {
        ReadFloats(e, redact.QuadPoints, true);
      } else if (KeyIs(e, "/RO")) {
        // The overlay as a form; a value that is none gives nothing.
        if (!redact.RO) redact.RO = ImportAppearanceStream(e);
      } else {
        return false;
      }
      return true;
    }
    case atTrapNet: {
      auto& trap = static_cast<CPDFTrapNetAnnot&>(annot);
      if (KeyIs(e, "/LastModified")) ReadText(e, trap.LastModified);
      else if (KeyIs(e, "/FontFauxing")) ImportFontList(e, trap);
      // The states and version describe the file the network was made for.
      else if (!KeyIs(e, "/AnnotStates") && !KeyIs(e, "/Version")) return false;
      return true;
    }
    case atWatermark: {
      if (!KeyIs(e, "/FixedPrint")) return false;
      auto& watermark = static_cast<CPDFWatermarkAnnot&>(annot);
      CPDFParsedDict* dict = AsDict(value);
      if (!dict || !dict->First || watermark.FixedPrint) return false;
      watermark.FixedPrint = std::make_unique<CPDFFixedPrint>();
      CPDFFixedPrint& print = *watermark.FixedPrint;
      print.SetUsed();
      for (CPDFParsedObj* k = dict->First; k; k = k->Next) {
        CPDFParsedObj* v = Target(k, false);
        float m[7];
        if (KeyIs(k, "/Type")) continue;
        if (KeyIs(k, "/Matrix") && ReadNumbers(v, m, 7) == 6) {
          // The identity is what no matrix means: none is kept.
          static constexpr float kIdentity[6] = {1, 0, 0, 1, 0, 0};
          if (std::equal(m, m + 6, kIdentity)) continue;
          print.Matrix.reset(new double[6]);
          for (int i = 0; i < 6; ++i) print.Matrix[i] = m[i];
        } else if (!(KeyIs(k, "/H") && ReadGivenNumber(v, print.H, print.HasH)) &&
                   !(KeyIs(k, "/V") && ReadGivenNumber(v, print.V, print.HasV)) &&
                   (KeyIs(k, "/Matrix") || KeyIs(k, "/H") || KeyIs(k, "/V"))) {
          // A value of another form stays as read; the record has no room
          // for other keys, which are left out.
          AddExtraEntry(k, print);
        }
      }
      return true;
    }
    case atPrinterMark: {
      if (!KeyIs(e, "/MN")) return false;
      ReadNameText(value, static_cast<CPDFPrinterMarkAnnot&>(annot).MN);
      return true;
    }
    default:
      return false;
  }
}

} // namespace Tarvoni
