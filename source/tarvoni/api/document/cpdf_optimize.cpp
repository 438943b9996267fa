// Optimize: the content of every page, template and tiling pattern of the
// document is parsed by the checking content parser and written back in
// compact form (redundant operators merged or dropped, q/Q, BT/ET and
// marked content balanced); resources the new content does not name are
// dropped from the object's resource list. With colour management set up,
// the document's first output intent is the conversion target while it
// runs, and ofConvertAllColors converts the colours of the content (and
// the engine's own images) to the colour manager's output family.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "foundation/drv_compr_stream.h"
#include "image/drv_ras_image.h"
#include "tarvoni/document/pdf_object_access.h"
#include "tarvoni/colour/drv_color_management.h"
#include "tarvoni/colour/pdf_colorspace.h"
#include "tarvoni/colour/pdf_colorspace_icc.h"
#include "tarvoni/colour/pdf_colorspace_list.h"
#include "tarvoni/content/pdf_group.h"
#include "tarvoni/content/pdf_shading.h"
#include "tarvoni/content/shading_conversion.h"
#include "tarvoni/images/pdf_image.h"
#include "tarvoni/document/pdf_output_intent.h"
#include "foundation/drv_exception.h"
#include "foundation/drv_object_types.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/pdf_settings_types.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_ext_gstate.h"
#include "tarvoni/document/pdf_pattern.h"
#include "tarvoni/document/pdf_template.h"
#include "tarvoni/interpreter/content_errors.h"
#include "tarvoni/fonts/imported/pdf_type3.h"
#include "tarvoni/rewriter/content_color_target.h"
#include "tarvoni/rewriter/content_names.h"
#include "tarvoni/rewriter/content_parser.h"
#include "tarvoni/rewriter/content_rewriter.h"
#include "tarvoni/rewriter/content_writer.h"
#include "tarvoni/rewriter/document_resources.h"
#include "tarvoni/rewriter/imported_content_rewriter.h"

namespace Tarvoni {

namespace {

constexpr std::uint32_t kWriterNewLinkNamesBit = 0x20;

// The names re-written content uses: any name in its text, which may name
// a resource of any kind (null under new link names, where every resource
// is named through a link), and the recorded names of its links by type.
struct TUsedNames {
  const std::set<std::string>* Names;
  const std::set<std::pair<std::int32_t, std::string>>* Linked;
  // The page's resources as the re-written content reads them.
  IContentResources* Resources;
};

// Resource kinds that content names, by the type code that decides the
// resource list a resource is in (layers and membership dictionaries are
// property lists); other groups always stay.
bool NamedByContent(std::int32_t type) {
  switch (type) {
    case DOCDRV::otColorSpace: case DOCDRV::otExtGState: case DOCDRV::otFont: case DOCDRV::otImage:
    case DOCDRV::otPattern: case 79: case 81: case DOCDRV::otShading: case DOCDRV::otTemplate:
      return true;
    default:
      return false;
  }
}

// The default colour spaces stand in for the device spaces of every
// colour operator: no operator names them, yet they are in use.
bool IsDefaultSpaceName(const char* name) {
  return name && (std::strcmp(name, "/DefaultRGB") == 0 || std::strcmp(name, "/DefaultCMYK") == 0 ||
                  std::strcmp(name, "/DefaultGray") == 0);
}

// A default colour space the re-written content stands its device colours
// for: one of the family's component count. Another space under a default
// name stands for nothing and is not written again with the content.
bool IsDefaultSpaceGroup(const CPDFResGroup& group, IContentResources& resources) {
  if (!group.Resource || group.Resource->GetType() != DOCDRV::otColorSpace) return false;
  auto standsIn = [&](const char* name) {
    TContentColorSpace space;
    return IsDefaultSpaceName(name) && resources.ColorSpace(name, space) && StandsInForDeviceSpace(name, space);
  };
  for (const CPDFResGroup::TAlias* alias = group.AliasHead; alias; alias = alias->Next)
    if (standsIn(alias->Name)) return true;
  return group.UseDefault && standsIn(DefaultEntryName(&group));
}

// A space listed under several default names stays listed only under those
// it stands in for (a CalRGB space also named /DefaultCMYK loses that name),
// unless the content names it so.
void DropDefaultNamesThatDoNotFit(CPDFResources& list, const TUsedNames& used) {
  for (CPDFResGroup* group = list.First(); group; group = group->Next) {
    if (!IsDefaultSpaceGroup(*group, *used.Resources)) continue;
    std::vector<std::string> unfit;
    for (const CPDFResGroup::TAlias* alias = group->AliasHead; alias; alias = alias->Next) {
      TContentColorSpace space;
      if (!IsDefaultSpaceName(alias->Name) || (used.Names && used.Names->count(alias->Name))) continue;
      if (!used.Resources->ColorSpace(alias->Name, space) || !StandsInForDeviceSpace(alias->Name, space))
        unfit.emplace_back(alias->Name);
    }
    for (const std::string& name : unfit) group->RemoveAlias(name.c_str());
  }
}

bool UnusedGroup(const CPDFResGroup& group, void* context) {
  const auto& used = *static_cast<TUsedNames*>(context);
  if (!group.Resource || !NamedByContent(group.Resource->GetTypeCode())) return false;
  // Matching the name of the default entry counts as a use of the
  // resource, as every use of a resource name does.
  if (group.UseDefault) group.Resource->SetUsed();
  if (IsDefaultSpaceGroup(group, *used.Resources)) return false;
  const std::int32_t type = group.Resource->GetTypeCode();
  auto isUsed = [&](const char* name) {
    return (used.Names && used.Names->count(name)) || used.Linked->count({type, name});
  };
  bool named = false;
  for (const CPDFResGroup::TAlias* alias = group.AliasHead; alias; alias = alias->Next) {
    if (!alias->Name) continue;
    named = true;
    if (isUsed(alias->Name)) return false;
  }
  // The content names the resource by the name this list holds, its own
  // name, even while another list knows it under an alias.
  if (const char* own = DefaultEntryName(&group)) {
    named = true;
    if (isUsed(own)) return false;
  }
  return named;  // a group without any name is left alone
}

// The groups the content names under recorded names are listed under the
// new names instead; all groups are matched before any is renamed. A name
// the content still uses as recorded stays beside the new ones.
void GiveLinkNames(CPDFResources& resources, const std::vector<TContentLinkName>& links) {
  std::vector<std::pair<CPDFResGroup*, const TContentLinkName*>> renames;
  std::set<std::pair<std::int32_t, std::string>> kept;
  for (const TContentLinkName& link : links) {
    if (link.Kept) {
      kept.emplace(link.Type, link.Recorded);
      continue;
    }
    for (CPDFResGroup* g = resources.First(); g; g = g->Next) {
      if (!g->Resource || g->Resource->GetTypeCode() != link.Type) continue;
      if (!FindNameInList(g, link.Recorded.c_str())) continue;
      renames.emplace_back(g, &link);
      break;
    }
  }
  // A group that several recorded names reach keeps the first new name and
  // gets the others as further names.
  std::set<CPDFResGroup*> cleared;
  for (const auto& [group, link] : renames) {
    if (cleared.insert(group).second) {
      // A default colour space keeps that name beside the new one.
      const std::int32_t type = group->Resource->GetTypeCode();
      auto stays = [&](const char* name) { return name && (IsDefaultSpaceName(name) || kept.count({type, name})); };
      std::vector<std::string> names;
      for (CPDFResGroup::TAlias* alias = group->AliasHead; alias;) {
        CPDFResGroup::TAlias* next = alias->Next;
        if (stays(alias->Name)) names.emplace_back(alias->Name);
        std::free(alias->Name);
        delete alias;
        alias = next;
      }
      // The default entry stands for the own name, which content kept as
      // recorded (a property list named /OC) goes on using.
      if (group->UseDefault) group->Resource->SetUsed();
      const char* own = DefaultEntryName(group);
      if (stays(own)) names.emplace_back(own);
      group->AliasHead = group->AliasTail = nullptr;
      group->UseDefault = false;
      for (const std::string& name : names) group->AddAlias(name.c_str(), static_cast<std::uint32_t>(name.size()));
    }
    group->AddAlias(link->Fresh.c_str(), static_cast<std::uint32_t>(link->Fresh.size()));
  }
}

// The colour manager converts through the document's first output intent
// (none: its own target) while Optimize runs; the output intent is
// forgotten again afterwards, so rendering later converts as before.
class COutputIntentTarget {
 public:
  explicit COutputIntentTarget(CColorManager& manager) noexcept : m_Manager(manager) {}
  ~COutputIntentTarget() { m_Manager.SetOutputIntentProfile(nullptr, nullptr); }
  COutputIntentTarget(const COutputIntentTarget&) = delete;
  COutputIntentTarget& operator=(const COutputIntentTarget&) = delete;

  // Makes the profile the target and links every ICC-based space of the
  // document to the output family; 0 or the first engine error code.
  std::int32_t Begin(CPDFDocument& doc, CPDFColorSpaces& spaces, DOCDRV::CErrLog& log) {
    CICCProfStream* profile = nullptr;
    if (doc.OutputIntents.Count() > 0 && doc.OutputIntents[0])
      profile = dynamic_cast<CICCProfStream*>(doc.OutputIntents[0]->DestProfile());
    std::int32_t rc = m_Manager.SetOutputIntentProfile(profile, &log);
    if (rc < 0) return rc;
    const std::int32_t family = m_Manager.DestinationFamily();
    for (std::int32_t i = 0; i < spaces.Count(); ++i) {
      IPDFColorSpace* space = spaces.At(i);
      if (!space || space->Kind() != esICCBased) continue;
      rc = space->PrepareConversion(riRelativeColorimetric, family);
      if (rc < 0) return rc;
    }
    return 0;
  }

 private:
  CColorManager& m_Manager;
};

// The engine's own images in the output family, as far as the image
// converter goes (images taken over from files, ICC-based and keyed
// images stay); spot-colour images are converted too. 0 or an error code.
std::int32_t ConvertImages(CPDFImageList& images, std::int32_t family, DOCDRV::CErrLog& log) {
  const std::atomic<std::int32_t> abort{0};
  DOCDRV::CRasImage reader(&abort, &log);
  std::int32_t rc = 0;
  for (std::int32_t i = 0; i < images.Count() && rc >= 0; ++i)
    if (CPDFImage* image = images.At(i)) rc = image->ConvertToDeviceSpace(2, riRelativeColorimetric, 0, family, reader);
  for (std::int32_t i = 0; i < images.Count(); ++i)
    if (CPDFImage* image = images.At(i)) image->ClearConversionMark();
  return rc;
}

// The components of uncoloured patterns are written in the output family
// through a pattern space over its device space, listed in the resources
// of each object while its content is re-written (and dropped again with
// the other resources the new content does not name).
class CPatternSpaceScope {
 public:
  CPatternSpaceScope(CContentColorTarget* colors, CPDFTemplate& object, IPDFColorSpace* space) {
    if (!colors || !space || object.Resources().AddResource(space) < 0) return;
    m_Colors = colors;
    m_Colors->SetPatternSpaceName(space->ListedName());
  }
  ~CPatternSpaceScope() {
    if (m_Colors) m_Colors->SetPatternSpaceName(nullptr);
  }
  CPatternSpaceScope(const CPatternSpaceScope&) = delete;
  CPatternSpaceScope& operator=(const CPatternSpaceScope&) = delete;

 private:
  CContentColorTarget* m_Colors = nullptr;
};

// The document's pattern space over the device space, made when missing.
IPDFColorSpace* PatternSpaceOver(CPDFColorSpaces& spaces, IPDFColorSpace* device) {
  for (std::int32_t i = 0; i < spaces.Count(); ++i) {
    IPDFColorSpace* candidate = spaces.At(i);
    if (candidate && candidate->Kind() == esPattern && candidate->GetAlternate() == device) return candidate;
  }
  return spaces.At(spaces.Add(std::make_unique<CPatternColorSpace>(device)));
}

// Every shading of the document (painted by sh or through shading
// patterns, the engine's own and those taken over from files) in the
// output family. 0 or an error code.
std::int32_t ConvertShadings(CPDFDocument& doc, CPDFFunctions& functions, IPDFColorSpace& device,
                             std::int32_t family, bool keepICCBased) {
  for (std::int32_t i = 0; i < doc.Shadings.Count(); ++i) {
    auto* shading = dynamic_cast<CPDFShading*>(doc.Shadings[i]);
    if (!shading) continue;
    const std::int32_t rc =
        ConvertShadingColors(*shading, family, riRelativeColorimetric, device, functions, keepICCBased);
    if (rc < 0) return rc;
  }
  return 0;
}

// A form with a transparency group of its own blends in the group's
// colour space: its colours go to that space's device family rather than
// the output family. Null keeps the page's target.
std::unique_ptr<CContentColorTarget> GroupColorTarget(const CPDFTemplate& form, const CContentColorTarget* colors,
                                                      bool keepICCBased, IPDFColorSpace* const (&devices)[3]) {
  const auto* group = dynamic_cast<const CPDFGroup*>(form.Group());
  if (!colors || !group || !group->ColorSpace()) return nullptr;
  const std::int32_t family = group->ColorSpace()->GetDeviceFamily();
  if (family < 0 || family > 2 || family == colors->Family()) return nullptr;
  return std::make_unique<CContentColorTarget>(family, keepICCBased, devices);
}

// Graphics states that set a font (/Font) for content: re-written content
// selects the font with Tf now (selected), content kept as it was still
// needs the state to set it.
void MarkStateFonts(CPDFResources& resources, const std::vector<std::string>& names, bool selected) {
  for (const std::string& name : names) {
    auto* state = dynamic_cast<CPDFExtGState*>(resources.FindByNameA(DOCDRV::otExtGState, name.c_str()));
    if (!state || !state->Font) continue;
    if (selected) state->FontSelectedByContent = true;
    else state->FontNeededByContent = true;
  }
}

} // namespace

std::int32_t CPDF::RewriteObjectContent(CPDFTemplate& object, std::uint8_t options, std::uint32_t writerOptions,
                                        TContentConversion* conversion, TImportedRewrite* glyphs,
                                        const CContentColorTarget* colors) {
  // A PostScript XObject holds a program for PostScript printers, not PDF
  // content: read as content it would lose every operator and be emptied.
  // Its bytes go to the file as they are.
  if (object.GetTypeCode() == DOCDRV::otPostScriptXObj) return 0;
  TContentPieces pieces;
  CTemplateResources::ReadContents(object, pieces);
  if (pieces.empty()) return 0;
  // Glyph procedures of Type 3 fonts are drawn with the resources of the
  // content that shows them: such lists keep every resource, and their names.
  bool type3 = false;
  for (CPDFResGroup* g = object.Resources().First(); g; g = g->Next)
    type3 = type3 || (g->Resource && g->Resource->GetType() == DOCDRV::otFont && dynamic_cast<CPDFType3*>(g->Resource));
  if (type3) writerOptions &= ~kWriterNewLinkNamesBit;
  std::set<std::string> before;
  for (const auto& piece : pieces) CollectContentNames(std::string(piece.begin(), piece.end()), before);
  // Pages and tiling patterns start from the initial graphics state; a
  // form (or appearance) is drawn in the state of each place that draws it.
  const auto* pattern = dynamic_cast<const CPDFPattern*>(&object);
  const bool ownState = dynamic_cast<CPDFPage*>(&object) || pattern;
  const bool uncoloured = pattern && pattern->Kind() == ptUnColored;
  const TContentStart start = uncoloured ? TContentStart::UncolouredPattern
                              : ownState ? TContentStart::InitialState
                                         : TContentStart::InheritedState;
  // A form the content before it drew was read then, and its defects
  // logged: reading it again to write it logs them no second time.
  const bool readBefore = glyphs && glyphs->Forms.Draws.count(static_cast<const void*>(&object)) != 0;
  TRewrittenContent content;
  const std::int32_t rc =
      RewriteContent(readBefore ? nullptr : &ErrLog(), std::make_shared<CDocumentContentResources>(object),
                     std::move(pieces), options, content, nullptr, writerOptions, start, conversion, colors,
                     glyphs ? &glyphs->Forms : nullptr);
  if (rc < 0) return rc;
  // The replay ends its streams between operations, so each names whole.
  std::set<std::string> names;
  for (const std::string& text : content.Streams) CollectContentNames(text, names);
  // Names given anew count as the recorded names they stand for, and only
  // as those: a resource left unused whose own name happens to equal a new
  // name would otherwise stay and be listed twice under that name.
  std::set<std::string> fresh;
  for (const TContentLinkName& link : content.LinkNames)
    if (!link.Kept) fresh.insert(link.Fresh);
  std::set<std::string> recorded;
  for (const std::string& name : names)
    if (!fresh.count(name)) recorded.insert(name);
  for (const TContentLinkName& link : content.LinkNames) recorded.insert(link.Recorded);
  // The parser drops what it cannot resolve, such as text in a font that
  // was taken over as a plain dictionary. Content that loses a resource
  // the object lists stays as it was; when hidden layers were removed only
  // lost fonts count, other resources may have been drawn only there.
  const std::set<std::string> emptyForms(content.EmptyForms.begin(), content.EmptyForms.end());
  for (const std::string& name : before) {
    if (recorded.count(name) || emptyForms.count(name)) continue;
    for (CPDFResGroup* g = object.Resources().First(); g; g = g->Next) {
      if (!g->Resource || !NamedByContent(g->Resource->GetTypeCode())) continue;
      if ((options & 2) && g->Resource->GetType() != DOCDRV::otFont) continue;
      if ((options & 4) && g->Resource->GetType() == 79) continue;  // PostScript XObjects dropped on request
      if (colors && g->Resource->GetType() == DOCDRV::otColorSpace) continue;  // converted colours name no space
      if (uncoloured && g->Resource->GetType() == DOCDRV::otColorSpace) continue;  // the cell's colours are ignored
      if (!FindNameInList(g, name.c_str())) continue;
      // A conversion cannot pass content whose reading ended at a defect
      // as it was: what follows the defect was never read, let alone
      // checked, and holds operators the re-writer could not take.
      if (conversion && conversion->WholeContentOnly && content.Repaired) return kErrUndefinedOperator;
      MarkStateFonts(object.Resources(), std::vector<std::string>(before.begin(), before.end()), false);
      return 0;
    }
  }
  for (DOCDRV::CStreamObj* stream : object.ContentList())
    if (stream && !StreamIsOpaque(stream)) stream->Decompress();
  std::int32_t result = object.ClearContent(*this, static_cast<std::uint32_t>(m_AllocBy), true);
  if (result < 0) return result;
  // Each stream of the replay becomes a content stream of its own, its text
  // released once it is stored, so that a large page is not held whole a
  // second time. The streams the replay closed at its size limit are
  // compressed with the default level, the last one as the document asks.
  std::size_t last = 0;
  for (std::size_t k = 0; k < content.Streams.size(); ++k)
    if (!content.Streams[k].empty()) last = k;
  for (std::size_t k = 0; k <= last && k < content.Streams.size(); ++k) {
    std::string& text = content.Streams[k];
    if (k > 0) {
      result = object.AppendContentStream(*this, static_cast<std::uint32_t>(m_AllocBy));
      if (result < 0) return result;
    }
    DOCDRV::CStreamObj* stream = object.CurrentStream();
    if (!stream) return EngineErr::kUnknown;
    stream->SetPosition(0);
    if (!text.empty() &&
        stream->Append(reinterpret_cast<const std::uint8_t*>(text.data()), static_cast<std::uint32_t>(text.size())) < 0)
      return EngineErr::kOutOfMemory;
    std::string().swap(text);
    result = stream->Compress(k == last && m_CompressionLevel > 0 ? m_CompressionLevel : 1, true);
    if (result < 0) return result;
  }
  MarkStateFonts(object.Resources(), content.StateFonts, true);
  // The glyphs the content shows, drawn with its resources when their font
  // has none.
  for (const TType3Use& use : content.Type3Glyphs) {
    if (!glyphs || !use.Font) break;
    result = RewriteImportedType3Glyphs(*this, *use.Font, use.Codes, std::make_shared<CDocumentContentResources>(object),
                                        *glyphs);
    if (result < 0) return result;
  }
  if (type3) return 0;
  // Under new link names a resource is used only by the kind of resource
  // its link names: a PostScript XObject deleted from the content stays
  // unused though a shading of the same name is drawn.
  std::set<std::pair<std::int32_t, std::string>> linked;
  for (const TContentLinkName& link : content.LinkNames) linked.emplace(link.Type, link.Recorded);
  CDocumentContentResources resources(object);
  TUsedNames used{(writerOptions & kWriterNewLinkNamesBit) ? nullptr : &recorded, &linked, &resources};
  DropDefaultNamesThatDoNotFit(object.Resources(), used);
  object.Resources().RemoveGroupsIf(UnusedGroup, &used);
  if (!content.LinkNames.empty()) GiveLinkNames(object.Resources(), content.LinkNames);
  return 0;
}

std::int32_t CPDF::Optimize(std::int32_t flags, TOptimizeParams* /*params: resolutions are not used here*/) {
  if (!HasDocument() || PageCount() == 0) return 0;
  if (m_OpenPage) return SetError(EngineErr::kOpenPage, "Optimize");
  const std::uint8_t options = (flags & ofFlattenLayers) ? 2 : 0;
  const std::uint32_t writerOptions = static_cast<std::uint32_t>(flags & (ofDeleteInvPaths | ofNewLinkNames));
  try {
    CPDFDocument& doc = Doc();
    // Closed pages may still be compressed beside the caller.
    FinishPageCompression();
    // With colour management the output intent is the conversion target;
    // without it there is no output family to convert to, and colours stay.
    std::unique_ptr<COutputIntentTarget> intent;
    std::unique_ptr<CContentColorTarget> colors;
    IPDFColorSpace* const devices[3] = {m_ColorSpaces.Device(esDeviceRGB), m_ColorSpaces.Device(esDeviceCMYK),
                                        m_ColorSpaces.Device(esDeviceGray)};
    if (CColorManager* manager = ColorManager()) {
      intent = std::make_unique<COutputIntentTarget>(*manager);
      // The manager forgets the output intent when Optimize ends: the next
      // rendering loads it again.
      m_OutputIntentsChanged = true;
      const std::int32_t rc = intent->Begin(doc, m_ColorSpaces, ErrLog());
      if (rc < 0) return SetError(rc, "Optimize");
      if (flags & ofConvertAllColors)
        colors = std::make_unique<CContentColorTarget>(manager->DestinationFamily(), (flags & ofIgnoreICCBased) != 0,
                                                       devices);
    }
    // Layers are on or off as the document's default configuration says.
    Layers().ApplyConfig(Layers().DefaultConfig());
    // Tiling patterns and Type 3 glyph procedures taken over from input
    // files are re-written each once: the glyphs with the content that
    // shows them, the patterns after it.
    TImportedRewrite imported;
    imported.ParserOptions = options;
    imported.WriterOptions = writerOptions;
    imported.Colors = colors.get();
    IPDFColorSpace* patternSpace =
        colors ? PatternSpaceOver(m_ColorSpaces, m_ColorSpaces.Device(colors->Family())) : nullptr;
    // A form whose transparency group blends in another family gets a
    // target of that family, with the pattern space over its device space.
    auto rewrite = [&](CPDFTemplate& object, CContentColorTarget* target) {
      IPDFColorSpace* space = target == colors.get()
                                  ? patternSpace
                                  : PatternSpaceOver(m_ColorSpaces, m_ColorSpaces.Device(target->Family()));
      CPatternSpaceScope scope(target, object, space);
      return RewriteObjectContent(object, options, writerOptions, nullptr, &imported, target);
    };
    // Pages, then the templates and tiling patterns they draw, each once.
    for (std::int32_t i = doc.PagesFlushed; i < doc.Pages.Count(); ++i) {
      const std::int32_t rc = rewrite(*doc.Pages[i], colors.get());
      if (rc < 0) return SetError(rc, "Optimize");
    }
    for (std::int32_t i = 0; i < doc.Templates.Count(); ++i) {
      if (!doc.Templates[i] || doc.Templates[i]->IsWritten()) continue;
      const auto group = GroupColorTarget(*doc.Templates[i], colors.get(), (flags & ofIgnoreICCBased) != 0, devices);
      const std::int32_t rc = rewrite(*doc.Templates[i], group ? group.get() : colors.get());
      if (rc < 0) return SetError(rc, "Optimize");
    }
    for (std::int32_t i = 0; i < doc.Patterns.Count(); ++i) {
      if (!doc.Patterns[i] || doc.Patterns[i]->IsWritten()) continue;
      const std::int32_t rc = rewrite(*doc.Patterns[i], colors.get());
      if (rc < 0) return SetError(rc, "Optimize");
    }
    std::int32_t rc = RewriteImportedContent(*this, imported);
    if (rc < 0) return SetError(rc, "Optimize");
    if (colors) {
      rc = ConvertImages(Images(), colors->Family(), ErrLog());
      if (rc < 0) return SetError(rc, "Optimize");
      rc = ConvertShadings(doc, Functions(), *m_ColorSpaces.Device(colors->Family()), colors->Family(),
                           (flags & ofIgnoreICCBased) != 0);
      if (rc < 0) return SetError(rc, "Optimize");
    }
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), "Optimize");
  } catch (const std::bad_alloc&) {
    return SetError(DOCDRV::E_OUT_OF_MEMORY, "Optimize");
  }
  // Without ofInMemory the pages go to the output file now, as FlushPages
  // writes them, when the document is written to a file.
  if (!(flags & ofInMemory) && m_OutStream && m_OutKind != TOutputKind::Memory && !Doc().Encryption.IsActive())
    return FlushPages(0);
  return 0;
}

} // namespace Tarvoni
