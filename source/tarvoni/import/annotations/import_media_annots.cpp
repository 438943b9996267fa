// The entries of the media and file annotation kinds of an import file:
// movies with their movie and activation dictionaries, screens with their
// actions, sounds, 3D and rich-media annotations, attached files,
// redactions, trap networks and printer's marks. Sub-dictionaries the
// engine writes back as they are (3D artwork, views, rich-media content)
// are kept as copied values of the object that holds them.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/drv_object_types.h"
#include "tarvoni/annotations/media/pdf_3d_annot.h"
#include "tarvoni/annotations/media/pdf_media_annots.h"
#include "tarvoni/annotations/media/pdf_rich_media.h"
#include "tarvoni/annotations/pdf_annot_kinds.h"
#include "tarvoni/annotations/pdf_other_annots.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/import/navigation/nav_import_keys.h"
#include "tarvoni/import/pdf_file.h"
#include "tarvoni/navigation/pdf_file_spec.h"

namespace Tarvoni {

using namespace NavImport;

namespace {
constexpr const char* kAttachIcons[] = {"Graph", "Paperclip", "PushPin", "Tag"};
} // namespace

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
        if (value && value->Type() == potBool) {
          movie.ActivateDefault = AsBool(value, false);
        } else if (CPDFParsedDict* act = AsDict(value)) {
          movie.Activation = std::make_unique<CPDFMovieActDict>();
          for (CPDFParsedObj* k = act->First; k; k = k->Next)
            if (k->Key) AddExtraEntry(k, *movie.Activation);
        }
      } else if (KeyIs(e, "/Movie")) {
        CPDFParsedDict* dict = AsDict(value);
        for (CPDFParsedObj* k = dict ? dict->First : nullptr; k; k = k->Next) {
          if (!k->Key) continue;
          CPDFParsedObj* v = Target(k, false);
          if (KeyIs(k, "/Aspect")) {
            std::vector<float> size;
            ReadFloats(k, size, false);
            if (size.size() != 2) continue;
            movie.Movie.Aspect.reset(
                new std::int32_t[2]{static_cast<std::int32_t>(size[0]), static_cast<std::int32_t>(size[1])});
          } else if (KeyIs(k, "/F")) {
            movie.Movie.F = ImportFileSpec(k);
            if (movie.Movie.F) movie.Movie.F->SetUsed();
          } else if (KeyIs(k, "/Poster") && v && v->Type() == potBool) {
            movie.Movie.Poster.Show = AsBool(v, false);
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
      if (KeyIs(e, "/A")) screen.Action = ImportAction(e, 0);
      else if (KeyIs(e, "/AA")) ImportTriggerEvents(e, DOCDRV::otAnnotation, screen.AA);
      else if (KeyIs(e, "/T")) ReadText(e, screen.T);
      else return false;
      return true;
    }
    case atSoundAnnot: {
      if (!KeyIs(e, "/Name")) return false;
      ReadNameText(value, static_cast<CPDFSoundAnnot&>(annot).Name);
      return true;
    }
    case at3D: {
      auto& model = static_cast<CPDF3DAnnot&>(annot);
      if (KeyIs(e, "/3DB")) {
        float box[4] = {0, 0, 0, 0};
        if (ReadNumbers(value, box, 4) == 4) model.Box.reset(new double[4]{box[0], box[1], box[2], box[3]});
      } else if (KeyIs(e, "/3DI")) {
        model.Interactive = AsBool(value, true);
      } else {
        return false;
      }
      return true;
    }
    case atRichMedia: {
      auto& media = static_cast<CPDFRichMediaAnnot&>(annot);
      CPDFParsedDict* dict = AsDict(value);
      if (KeyIs(e, "/RichMediaContent")) {
        for (CPDFParsedObj* k = dict ? dict->First : nullptr; k; k = k->Next)
          if (k->Key && !KeyIs(k, "/Type")) AddExtraEntry(k, media.Content);
      } else if (KeyIs(e, "/RichMediaSettings")) {
        if (!dict || !dict->First || media.Settings) return true;
        media.Settings = std::make_unique<CPDFRichMediaSettings>();
        for (CPDFParsedObj* k = dict->First; k; k = k->Next)
          if (k->Key && !KeyIs(k, "/Type")) AddExtraEntry(k, *media.Settings);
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
      } else {
        return false;
      }
      return true;
    }
    case atTrapNet: {
      auto& trap = static_cast<CPDFTrapNetAnnot&>(annot);
      if (KeyIs(e, "/LastModified")) ReadText(e, trap.LastModified);
      // The states and version describe the file the network was made for.
      else if (!KeyIs(e, "/AnnotStates") && !KeyIs(e, "/Version")) return false;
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
