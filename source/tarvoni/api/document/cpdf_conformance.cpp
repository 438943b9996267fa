// CheckConformance: brings the document in memory into the form PDF/A-1b,
// PDF/A-2b, PDF/A-3b or a ZUGFeRD invoice requires, or cleans it up
// (ctNormalize). Every rule changes the document where the options allow
// it and otherwise ends the run with the code that names the obstacle; the
// file is written by the next CloseFile, which adds the XMP identification.
#include <algorithm>
#include <cstring>
#include <new>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "foundation/drv_color.h"
#include "foundation/drv_exception.h"
#include "foundation/drv_object_types.h"
#include "tarvoni/annotations/pdf_annot_kinds.h"
#include "tarvoni/annotations/pdf_annot_types.h"
#include "tarvoni/annotations/pdf_base_annot.h"
#include "tarvoni/annotations/pdf_markup_annot.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/document/conformance_annots.h"
#include "tarvoni/api/document/conformance_checks.h"
#include "tarvoni/api/document/conformance_colorants.h"
#include "tarvoni/api/document/conformance_font_embedding.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/colour/pdf_color_value.h"
#include "tarvoni/colour/pdf_colorspace.h"
#include "tarvoni/colour/pdf_colorspace_icc.h"
#include "tarvoni/content/pdf_group.h"
#include "tarvoni/document/imported_value.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_ext_gstate.h"
#include "tarvoni/document/pdf_optional_content.h"
#include "tarvoni/document/pdf_output_intent.h"
#include "tarvoni/document/pdf_resources.h"
#include "tarvoni/document/pdf_template.h"
#include "tarvoni/fonts/imported/pdf_type3.h"
#include "tarvoni/fonts/pdf_font_descriptor.h"
#include "tarvoni/fonts/pdf_ifont.h"
#include "tarvoni/forms/pdf_acro_form.h"
#include "tarvoni/forms/pdf_base_field.h"
#include "tarvoni/forms/pdf_field_appearance.h"
#include "tarvoni/forms/pdf_form_types.h"
#include "tarvoni/images/pdf_image.h"
#include "tarvoni/import/import_notes.h"
#include "tarvoni/interpreter/document/template_resources.h"
#include "tarvoni/navigation/pdf_action.h"
#include "tarvoni/navigation/pdf_action_list.h"
#include "tarvoni/navigation/pdf_embedded_file.h"
#include "tarvoni/navigation/pdf_file_spec.h"
#include "tarvoni/navigation/pdf_name_tree.h"
#include "tarvoni/navigation/pdf_navigation.h"
#include "tarvoni/navigation/pdf_outline.h"
#include "tarvoni/navigation/pdf_pres_steps.h"
#include "tarvoni/render/font_glyph_store.h"
#include "tarvoni/rewriter/content_names.h"
#include "tarvoni/rewriter/content_writer.h"
#include "tarvoni/rewriter/imported_content_rewriter.h"

namespace Tarvoni {

namespace {

using namespace conformance;

// Option flags of the engine object that the import sets.
constexpr std::uint32_t kImportedDroppedSignatures = CPDF::kOptDroppedSignatures;
constexpr std::uint32_t kImportedDroppedMetadata = CPDF::kOptDroppedMetadata;
constexpr std::uint32_t kFlattenSignaturesKept = 0x8000;
constexpr std::uint32_t kConversionRunning = 0x00800040;

using Tarvoni::EngineErr::MadeFatal;

// Action kinds allowed in PDF/A: GoTo, GoToR, SubmitForm, Thread, URI;
// transitions in PDF/A-1 only. An embedded go-to action reports the kind
// of a remote one, but PDF/A-1 knows no embedded go-to (/S/GoToE): there
// it is prohibited.
bool AllowedAction(const IAction& action, std::int32_t level) {
  const std::int32_t type = action.Type;
  if (type == atTransition) return level == ctPDFA_1b_2005;
  if (level == ctPDFA_1b_2005 && dynamic_cast<const CPDFGoToEAction*>(&action)) return false;
  return type == atGoTo || type == atGoToR || type == atSubmit || type == atThread || type == atURI;
}

} // namespace

class CConformanceRun {
 public:
  CConformanceRun(CPDF& pdf, std::int32_t type, std::uint32_t options, const void* userData,
                  TOnFontNotFoundProc onFontNotFound, TOnReplaceICCProfile onReplaceICCProfile)
      : m_PDF(pdf), m_Doc(pdf.Doc()) {
    m_State.OnReplaceICCProfile = onReplaceICCProfile;
    m_State.Type = type;
    m_State.Options = options | coEmbedSubsets;
    m_State.UserData = userData;
    m_State.OnFontNotFound = onFontNotFound;
    m_State.PDF = &pdf;
    m_ActionLevel = type == ctNormalize ? ctPDFA_1b_2005 : type;
  }

  std::int32_t Run() {
    if (m_Doc.Pages.Count() == 0) return 0;
    m_SavedVersion = m_PDF.m_PDFVersion;
    m_SavedErrorMode = m_PDF.m_ErrMode;
    m_State.SavedErrorMode = m_SavedErrorMode;
    const bool normalize = m_State.Type == ctNormalize;
    if (!normalize) m_PDF.SetPDFVersion(TargetVersion(m_State.Type));
    // Encrypted output can conform to neither PDF/A nor PDF/X.
    if (!normalize && m_Doc.Encryption.IsActive()) return Fail(kEncryptedConformance);
    std::int32_t rc = 0;
    if (!normalize && m_Doc.Form && m_Doc.Form->HasXFA()) {
      if (m_Doc.Form->FieldCount() == 0) return Fail(kXFAForm);
      m_PDF.DeleteXFAForm();
    }
    if ((rc = CheckImportFlags()) < 0) return Fail(rc);
    m_PDF.m_Options |= kConversionRunning;
    // While the steps run, every error reported inside them (also by the
    // caller's callbacks through ReplaceFont or ReplaceICCProfile) aborts:
    // the document is freed and the steps return at once. The caller's
    // mode comes back for the summary warnings and when the run ends.
    TErrorModeRestore restore{m_PDF, m_SavedErrorMode};
    RaiseErrorMode();
    if (IsInvoice(m_State.Type) && (rc = CheckInvoice()) < 0) return Fail(rc);
    m_PDF.Layers().ApplyConfig(m_PDF.Layers().DefaultConfig());
    // PDF/A-1 knows no layers: those the file would carry refuse the run
    // unless they are flattened; layers nothing uses are not written.
    if (m_State.Type == ctPDFA_1b_2005 && LayersToWrite() && !Has(coFlattenLayers)) return Fail(kLayers);
    try {
      // Closed pages may still be compressed beside the caller.
      m_PDF.FinishPageCompression();
      if ((rc = Ended(CheckOutlineAndOpenAction())) < 0) return Fail(rc);
      // PDF/A-2 and 3 want every layer configuration named.
      if (!normalize) m_Doc.OptionalContent.NameConfigs();
      // Nor do they allow the catalog's requirements of a viewer (such as
      // JavaScript); they ask for nothing the archive may hold.
      if (!normalize) m_Doc.Catalog.SetRequirements(nullptr);
      if ((rc = Ended(CheckExtGStates())) < 0) return Fail(rc);
      if ((rc = Ended(CheckColorSpaces())) < 0) return Fail(rc);
      if ((rc = Ended(CheckLayerEvents())) < 0) return Fail(rc);
      if ((rc = Ended(CheckFormsAndScripts())) < 0) return Fail(rc);
      if ((rc = Ended(CheckPages())) < 0) return Fail(rc);
      if ((rc = Ended(CheckEmbeddedFiles())) < 0) return Fail(rc);
      if ((rc = Ended(CheckFonts())) < 0) return Fail(rc);
      if ((rc = Ended(ReportCounts())) < 0) return Fail(rc);
    } catch (const DOCDRV::CDrvException& e) {
      return Fail(m_PDF.DocumentAlive() ? e.Code() : m_PDF.LastError());
    } catch (const std::bad_alloc&) {
      return Fail(DOCDRV::E_OUT_OF_MEMORY);
    }
    RestoreErrorMode();
    const std::int32_t intent = CheckOutputIntents();
    if (intent >= 0 && !normalize && Has(coFlattenLayers)) FlattenLayers();
    return intent;
  }

 private:
  bool Has(std::uint32_t option) const noexcept { return (m_State.Options & option) != 0; }

  // A step's result; the stored code when an error inside the step ended
  // the document.
  std::int32_t Ended(std::int32_t rc) const { return rc >= 0 && !m_PDF.DocumentAlive() ? m_PDF.LastError() : rc; }

  // Gives the caller's error mode back however the run ends.
  struct TErrorModeRestore {
    CPDF& PDF;
    const std::uint32_t& Saved;
    ~TErrorModeRestore() { PDF.m_ErrMode = Saved; }
  };
  void RaiseErrorMode() noexcept { m_PDF.m_ErrMode = m_SavedErrorMode | emAllErrors; }
  void RestoreErrorMode() noexcept { m_PDF.m_ErrMode = m_SavedErrorMode; }

  // The engine's own drawing that the steps rely on (appearance streams,
  // the flattened form) reports what it meets, such as text it cannot
  // show, through the public text operations, which are not built to stop
  // halfway when that report frees the document. It runs under the
  // caller's error mode, as the same drawing outside a run would; the
  // steps check after it whether the document is still there.
  template <class Operation>
  std::int32_t CallerMode(Operation&& operation) {
    struct TBack {
      CPDF& PDF;
      std::uint32_t Mode;
      ~TBack() { PDF.m_ErrMode = Mode; }
    } back{m_PDF, m_PDF.m_ErrMode};
    RestoreErrorMode();
    return operation();
  }

  bool LayersToWrite() const {
    for (std::int32_t i = 0; i < m_Doc.OptionalContent.GroupCount(); ++i)
      if (const CPDFOCGroup* group = m_Doc.OptionalContent.Group(i); group && group->IsUsed()) return true;
    return false;
  }

  // The version, error state and document of before the run come back;
  // the failure is reported as fatal, which ends the document.
  std::int32_t Fail(std::int32_t code) {
    RestoreErrorMode();
    m_PDF.m_PDFVersion = m_SavedVersion;
    if (m_PDF.HasDocument()) m_Doc.Version = m_SavedVersion & 0xFFFF;
    if (code == m_PDF.LastError()) return code;
    // Pages written early may have failed on an import file that can no
    // longer be read: it is named.
    return m_PDF.ReportFatal("CheckConformance", MadeFatal(code), m_PDF.ImportedFileFailure());
  }

  // A summary warning; its code when reporting it ended the document.
  // It is given under the caller's error mode; the steps' mode follows
  // again when it did not end the document.
  std::int32_t Warn(std::int32_t code, std::int32_t count) {
    const std::uint32_t stepsMode = m_PDF.m_ErrMode;
    RestoreErrorMode();
    const std::int32_t result = m_PDF.SetError(code, "CheckConformance", count);
    if (!m_PDF.DocumentAlive()) return result;
    m_PDF.m_ErrMode = stepsMode;
    return 0;
  }

  std::int32_t CheckImportFlags() {
    const std::uint32_t flags = m_PDF.m_Options;
    const std::uint32_t notes = m_Doc.EngineFlags;  // what the import met
    // Every PDF/A level limits names to 127 bytes, so a long name refuses
    // each of them, not PDF/A-1 only.
    if (m_State.Type != ctNormalize && (notes & ImportNotes::kLongName)) return kNameTooLong;
    std::int32_t rc = 0;
    if ((flags & kImportedDroppedSignatures) && (rc = Warn(kSignaturesDeleted, 0)) < 0) return rc;
    if ((flags & kImportedDroppedMetadata) && (rc = Warn(kMetadataDeleted, 0)) < 0) return rc;
    if (notes & ImportNotes::kOPIComments) {
      if (!Has(coDeleteOPIComments)) return kOPIComments;
      // An import that did not prepare for PDF/A kept them: they go now, as
      // the warning says.
      RemoveOPIComments();
      if ((rc = Warn(kOPICommentsDeleted, 0)) < 0) return rc;
    }
    return 0;
  }

  // OPI comments live in form XObjects and images.
  void RemoveOPIComments() {
    static constexpr char kOPI[] = "/OPI";
    for (std::int32_t i = 0; i < m_Doc.Templates.Count(); ++i)
      if (CPDFTemplate* form = m_Doc.Templates[i]) form->RemoveKey(kOPI, 4);
    if (!m_Doc.ImageList) return;
    for (std::int32_t i = 0; i < m_Doc.ImageList->Count(); ++i)
      if (CPDFImage* image = m_Doc.ImageList->At(i)) image->RemoveKey(kOPI, 4);
  }

  // The invoice: an embedded file named "ZUGFeRD-invoice.xml", associated
  // with the document as its alternative representation.
  std::int32_t CheckInvoice() {
    IPDFFileSpec* spec = FindInvoice(m_Doc.Navigation);
    if (!spec || !spec->EmbeddedFile) return kMissingInvoice;
    spec->Relationship = "Alternative";
    bool listed = false;
    for (IPDFFileSpec* f : m_Doc.Navigation.CatalogFiles) listed = listed || f == spec;
    if (!listed) m_Doc.Navigation.CatalogFiles.push_back(spec);
    spec->EmbeddedFile->Subtype = "text/xml";
    return 0;
  }

  // Prohibited actions of the open action and the bookmarks (those of
  // links and fields follow with the annotations); the verdict comes with
  // the counts. Normalisation checks the bookmarks only, and only when
  // asked to delete actions.
  std::int32_t CheckOutlineAndOpenAction() {
    if (m_State.Type == ctNormalize && !Has(coDeleteActionsAndScripts)) return 0;
    if (m_State.Type != ctNormalize && m_Doc.Navigation.OpenAction) {
      if (!ActionAllowed(m_Doc.Navigation.OpenAction)) {
        m_Doc.Navigation.OpenAction = nullptr;
        ++m_State.ActionsDeleted;
      }
    }
    CheckOutlineActions();
    return 0;
  }

  // A bookmark whose action chain holds a prohibited action loses the
  // chain; its destination, if any, stays.
  void CheckOutlineActions() {
    if (!m_Doc.Navigation.Outlines) return;
    m_State.ActionsDeleted += m_Doc.Navigation.Outlines->DropActionsIf(
        [](const IAction& action, void* level) {
          return !AllowedAction(action, *static_cast<const std::int32_t*>(level));
        },
        &m_ActionLevel);
  }

  bool ActionsAllowed(const std::vector<IAction*>& actions) const {
    for (const IAction* a : actions)
      if (!AllowedAction(*a, m_ActionLevel)) return false;
    return true;
  }
  bool ActionAllowed(const IAction* action) const {
    std::vector<IAction*> chain;
    if (action) action->CollectChain(chain);
    return ActionsAllowed(chain);
  }
  bool ActionAllowed(const CPDFActionChain& owned) const {
    std::vector<IAction*> chain;
    owned.Collect(chain);
    return ActionsAllowed(chain);
  }

  // A field's click action goes, with its chain, when the chain holds a
  // prohibited action.
  void CheckFieldClickAction(CPDFBaseField& field) {
    if (!field.Action || ActionAllowed(field.Action)) return;
    field.Action = nullptr;
    ++m_State.ActionsDeleted;
  }

  std::int32_t CheckExtGStates() {
    std::int32_t transfer = 0, halftones = 0;
    for (std::int32_t i = 0; i < m_Doc.ExtGStates.Count(); ++i) {
      CPDFExtGState* gs = m_Doc.ExtGStates[i];
      if (!gs) continue;
      if (gs->OverPrintMode == 1 && m_State.Type > ctNormalize) {
        if (!Has(coResolveOverprint)) return kOverprintMode;
        gs->OverPrintMode = INT_MAX;
      }
      if (gs->HalftoneObject && m_State.Type > ctNormalize) {
        if (!Has(coDeleteHalftones)) return kHalftones;
        gs->HalftoneObject = nullptr;
        ++halftones;
      }
      if (m_State.Type == ctNormalize && !Has(coDeleteTransferFuncs)) continue;
      // Only function entries count: a name (/Identity, /Default) asks
      // for no transfer and goes without refusing the run.
      std::int32_t functions = 0;
      for (const std::vector<TFuncOrName>* list : {&gs->Transfer, &gs->Transfer2})
        for (const TFuncOrName& entry : *list) functions += entry.Function ? 1 : 0;
      transfer += functions;
      if (functions > 0 && !Has(coDeleteTransferFuncs)) return kTransferFunctions;
      gs->Transfer.clear();
      gs->Transfer2.clear();
    }
    std::int32_t rc = 0;
    if (halftones && (rc = Warn(kHalftonesDeleted, halftones)) < 0) return rc;
    if (transfer && (rc = Warn(kTransferDeleted, transfer)) < 0) return rc;
    return transfer;
  }

  // The profile version of every ICC-based colour space of the document
  // (PDF/A-1 knows version 2 only; other levels on request): a newer one is
  // replaced through the caller's callback, or the run ends. Separation and
  // DeviceN spaces are offered to the callback for an ICC-based alternate.
  std::int32_t CheckColorSpaces() {
    CPDFColorSpaces& spaces = m_PDF.m_ColorSpaces;
    const TOnReplaceICCProfile callback = m_State.OnReplaceICCProfile;
    for (std::int32_t i = 0; i < spaces.Count(); ++i) {
      IPDFColorSpace* space = spaces.At(i);
      if (!space) continue;
      const std::int32_t kind = space->Kind();
      if (kind == esICCBased) {
        if (m_State.Type != ctPDFA_1b_2005 && !Has(coReplaceV4ICCProfiles)) continue;
        auto* icc = static_cast<CICCBasedColorSpace*>(space);
        if (ProfileMajorVersion(*icc) <= 2) continue;
        if (!callback) return kUnsupportedICCVersion;
        const std::int32_t type = CallbackTypeOf(*icc);
        if (type < 0) return kConformanceUnknown;
        const std::int32_t rc = callback(m_State.UserData, type, i);
        if (!m_PDF.DocumentAlive()) return m_PDF.LastError();
        if (rc < 0 || ProfileMajorVersion(*icc) > 2) return kUnsupportedICCVersion;
      } else if (kind == esSeparation || kind == esDeviceN || kind == esNChannel) {
        // Colorant names must be UTF-8; the space renames invalid ones.
        if (!space->CheckColorantNames()) ++m_State.ColorantNamesChanged;
        if (!callback) continue;
        const std::int32_t family = space->GetAlternate() ? space->GetAlternate()->GetDeviceFamily() : -1;
        if (family < 0 || family > 2) continue;
        callback(m_State.UserData, family == 0 ? 1 : (family == 1 ? 2 : 0), i);
        if (!m_PDF.DocumentAlive()) return m_PDF.LastError();
      }
    }
    m_SpacesNamed = spaces.Count();
    return 0;
  }

  // Separation and DeviceN spaces that came into the document after the
  // colour-space step (those the pages of an input file use are made as
  // their content is re-written) have their colorant names checked too,
  // before a page that uses them can be written; so have the spaces the
  // object's resources keep as a copy of an input file's (the import keeps
  // those it cannot take whole), which are renamed in place.
  void CheckNewColorantNames(CPDFTemplate& object) {
    for (CPDFResGroup* g = object.Resources().First(); g; g = g->Next) {
      if (!g->Resource || dynamic_cast<IPDFColorSpace*>(g->Resource)) continue;
      const std::int32_t type = g->Resource->GetType();
      const CImportedValue value = CImportedValue::Of(g->Resource);
      const CImportedValue space = type == DOCDRV::otColorSpace ? value
                                   : type == DOCDRV::otImage    ? value.Get("/ColorSpace", "/CS")
                                                                : CImportedValue();
      if (RenameCopiedColorants(space, m_CopiedSpacesNamed)) ++m_State.ColorantNamesChanged;
    }
    CPDFColorSpaces& spaces = m_PDF.m_ColorSpaces;
    // A space made for the run and dropped again shortened the list.
    m_SpacesNamed = std::min(m_SpacesNamed, spaces.Count());
    for (; m_SpacesNamed < spaces.Count(); ++m_SpacesNamed) {
      IPDFColorSpace* space = spaces.At(m_SpacesNamed);
      if (!space) continue;
      const std::int32_t kind = space->Kind();
      if ((kind == esSeparation || kind == esDeviceN || kind == esNChannel) && !space->CheckColorantNames())
        ++m_State.ColorantNamesChanged;
    }
  }

  static std::int32_t ProfileMajorVersion(CICCBasedColorSpace& space) {
    CICCProfStream* profile = space.ProfileStream();
    if (!profile) return 0;
    DOCDRV::CStream data(256);
    profile->DecodeInto(data, false, nullptr);
    return data.GetSize() > 8 ? data.GetBuffer(0)[8] : 0;
  }

  // The callback's type of an ICC-based space by its family: 0 gray,
  // 1 RGB, 2 CMYK, 3 Lab; -1 for another.
  static std::int32_t CallbackTypeOf(const CICCBasedColorSpace& space) {
    if (space.GetAlternate() && space.GetAlternate()->Kind() == esLab) return 3;
    switch (space.GetDeviceFamily()) {
      case 0: return 1;
      case 1: return 2;
      case 2: return 0;
      default: return -1;
    }
  }

  // /DefaultRGB and /DefaultCMYK for content that paints in device
  // colours: an ICC-based space of the family, filled through the ICC
  // callback. Bits 0x2 and 0x4 of the usage
  // say which family the content just checked used; they are cleared once
  // the default space is there.
  std::int32_t AddDefaultColorSpaces(CPDFTemplate& object) {
    if (Has(coAllowDeviceSpaces)) return 0;
    std::uint32_t& u = m_State.ColorUsage;
    if ((u & 0x400) && (u & 0x800)) return kMultipleDeviceSpaces;
    struct TFamily {
      std::uint32_t Bit, Mark;
      const char* Name;
      bool Rgb;
    };
    for (const TFamily f : {TFamily{0x4, 0x2000, "/DefaultCMYK", false}, TFamily{0x2, 0x1000, "/DefaultRGB", true}}) {
      if (!(u & f.Bit)) continue;
      u |= f.Mark;
      if (DOCDRV::CBaseResource* found = object.Resources().FindByNameA(DOCDRV::otColorSpace, f.Name)) {
        (void)found;
        u &= ~f.Bit;
        continue;
      }
      // An ICC-based CMYK space of the document serves without the
      // callback; an RGB one is asked of the callback. Where none can be
      // had (no callback, or it loaded no profile) the bit stays and the
      // output intent covers the device colour.
      IPDFColorSpace* space = nullptr;
      std::int32_t rc = -1;
      if (!f.Rgb) {
        rc = m_PDF.GetDefaultCMYK(m_State.UserData, m_State.OnReplaceICCProfile, space);
      } else if (m_State.OnReplaceICCProfile) {
        rc = m_PDF.GetDefaultRGB(m_State.UserData, m_State.OnReplaceICCProfile, space);
        if (rc == kNoReplacementSpace && m_PDF.DocumentAlive()) rc = -1;
      }
      if (!m_PDF.DocumentAlive()) return m_PDF.LastError();
      if (rc < -1) return rc;
      if (rc == -1 || !space) continue;
      const std::int32_t added =
          object.Resources().AddNamedResource(space, f.Name, static_cast<std::uint32_t>(std::strlen(f.Name)));
      if (added < 0) return added;
      u &= ~f.Bit;
    }
    if ((u & 0x2) && (u & 0x4)) return kMultipleDeviceSpaces;
    return 0;
  }

  // Layers whose visibility follows application events (view, print,
  // export): PDF/A allows no such events. With the options they are
  // applied once, for export, print or view, and deleted.
  std::int32_t CheckLayerEvents() {
    if (m_Doc.OptionalContent.GroupCount() == 0) return 0;
    const bool allowed = Has(coFlattenLayers) || Has(coDeleteAppEvents);
    if (m_State.Type == ctNormalize && !allowed) return 0;
    if (!allowed) return kAppEvents;
    const std::int32_t event = Has(coApplyExportState) ? aeExport : (Has(coApplyPrintState) ? aePrint : aeView);
    m_PDF.Layers().DeleteAppEvents(true, event);
    return 0;
  }

  // The fonts of the document after the pages: a font whose licence
  // forbids embedding cannot be part of the file, and a replacement whose
  // glyph metrics do not fit the text cannot stand in for its font.
  std::int32_t CheckFonts() {
    std::int32_t rc = GiveNoCmapProgramsTheirTable();
    if (rc < 0) return rc;
    std::vector<DRV_FONT::IFont*> fonts;
    for (std::int32_t i = 0; i < m_PDF.m_FontManager.FontCount(); ++i)
      if (!m_PDF.m_FontManager.IsImportedFont(m_PDF.m_FontManager.FontAt(i)))
        fonts.push_back(m_PDF.m_FontManager.FontAt(i));
    // The form's fonts are written with /DR and the appearances.
    for (std::int32_t i = 0; i < m_PDF.m_FontManager.FormFontCount(); ++i)
      fonts.push_back(m_PDF.m_FontManager.FormFontAt(i));
    fonts.insert(fonts.end(), m_Doc.ImportedFonts.begin(), m_Doc.ImportedFonts.end());
    const bool noEmbedding = Has(coNoFontEmbedding);
    for (DRV_FONT::IFont* font : fonts) {
      if (!font || !font->IsUsed()) continue;
      DRV_FONT::IFont* last = font;
      for (int n = 0; n < 8 && last->GetDelegateFont(); ++n) last = last->GetDelegateFont();
      if (last != font && (last->GetFontFlags() & DRV_FONT::ffNarrowReplacement)) return kIncompatibleGlyphMetrics;
      const bool embeds = (font->GetFontFlags() & DRV_FONT::ffEmbed) != 0 ||
                          (last->GetFontFlags() & DRV_FONT::ffEmbed) != 0;
      // A program the input file carried is copied, not embedded anew.
      const CPDFFontDescriptor* descriptor = font->IsImported() ? font->GetFontDescriptor() : nullptr;
      if (descriptor && descriptor->FontFile && last == font) continue;
      if (font->ProhibitsEmbedding() && (embeds || !noEmbedding)) return kEmbeddingNotAllowed;
    }
    return 0;
  }

  // A simple TrueType program without cmap table leaves each reader to
  // guess how its codes reach glyphs. It gets the table the text was
  // judged by (text showing a code no glyph answers refused the run); a
  // font whose encoding names its codes cannot be given one: the run ends.
  std::int32_t GiveNoCmapProgramsTheirTable() {
    if (m_State.Type == ctNormalize) return 0;
    for (DRV_FONT::IFont* font : m_Doc.ImportedFonts) {
      std::int32_t glyphs[256];
      if (!font || !font->IsUsed() || !m_Glyphs.NoCmapCodeGlyphs(font, glyphs)) continue;
      if (GiveProgramCodeCmap(m_PDF, *font, glyphs) < 0) return kMissingGlyph;
    }
    return 0;
  }

  std::int32_t CheckFormsAndScripts() {
    const bool normalize = m_State.Type == ctNormalize;
    if (m_Doc.Form && m_Doc.Form->FieldCount() > 0) {
      bool plainFields = false;
      for (std::int32_t i = 0; i < m_Doc.Form->FieldCount(); ++i) {
        const CPDFBaseField* field = m_Doc.Form->At(i);
        if (field && field->FieldType != ftSignature) plainFields = true;
      }
      if (Has(coFlattenFormFields)) {
        m_PDF.m_Options |= kFlattenSignaturesKept;
        const std::int32_t rc = CallerMode([this] { return m_PDF.FlattenForm(); });
        if (!m_PDF.DocumentAlive()) return m_PDF.LastError();
        if (rc < 0) return rc;
      } else if (plainFields && !normalize) {
        return kFormFields;
      } else if (!normalize) {
        std::int32_t rc = CheckSignatureFieldTemplates();
        if (rc < 0) return rc;
        rc = ShowHiddenSignatureFields();
        if (rc < 0) return rc;
      }
    }
    if (!normalize && m_Doc.Form) CheckFieldActions();
    if (CPDFNameTree* scripts = m_Doc.Navigation.NameTrees.Find(ntJavaScript)) {
      const std::int32_t count = scripts->Count();
      if (count > 0 && !Has(coDeleteActionsAndScripts)) {
        if (!normalize) return kJavaScript;
      } else {
        m_Doc.Navigation.NameTrees.Delete(scripts);
        std::int32_t rc = 0;
        if (count > 0 && (rc = Warn(kJavaScriptsDeleted, count)) < 0) return rc;
      }
    }
    if (!normalize || Has(coDeleteActionsAndScripts)) {
      m_State.ActionsDeleted += m_Doc.Navigation.AdditionalActions.CountWritable();
      m_Doc.Navigation.AdditionalActions = CPDFActionList{};
    }
    return 0;
  }

  // The appearance a signature field kept unflattened holds must pass the
  // rules of the level: a field that fails them ends the run, as the
  // signature it shows cannot be repaired.
  std::int32_t CheckSignatureFieldTemplates() {
    for (std::int32_t i = 0; i < m_Doc.Form->FieldCount(); ++i) {
      CPDFBaseField* field = m_Doc.Form->At(i);
      if (!field || !field->IsUsed() || field->FieldType != ftSignature) continue;
      CPDFTemplate* appearance = field->NormalAppearance();
      if (!appearance) continue;
      const std::int32_t rc = CheckContent(*appearance, 1);
      if (rc < 0 || !m_PDF.DocumentAlive()) return Ended(rc);
    }
    return 0;
  }

  // The archive formats show every annotation: a signature field kept
  // unflattened that was invisible or hidden becomes visible (its print
  // flag follows with the annotations).
  std::int32_t ShowHiddenSignatureFields() {
    constexpr std::int32_t kHiding = afInvisible | afHidden | afNoView;
    std::int32_t shown = 0;
    for (std::int32_t i = 0; i < m_Doc.Form->FieldCount(); ++i) {
      CPDFBaseField* field = m_Doc.Form->At(i);
      if (!field || !field->IsUsed() || field->FieldType != ftSignature || !(field->Flags & kHiding)) continue;
      field->Flags &= ~kHiding;
      ++shown;
    }
    return shown > 0 ? Warn(kHiddenSignaturesShown, shown) : 0;
  }

  // Fields left after flattening (signature fields) keep no additional
  // actions: PDF/A allows none on widgets. Their click actions stay when
  // the level allows them.
  void CheckFieldActions() {
    for (std::int32_t i = 0; i < m_Doc.Form->FieldCount(); ++i) {
      CPDFBaseField* field = m_Doc.Form->At(i);
      if (!field) continue;
      CheckFieldClickAction(*field);
      if (field->AA.IsEmpty()) continue;
      m_State.ActionsDeleted += field->AA.CountWritable();
      field->AA = CPDFActionList{};
    }
  }

  // Annotations by the rules of the level, then the page's own entries and
  // its content.
  std::int32_t CheckPages() {
    // With coFlushPages each page that passes goes to the output file at
    // once, so that long documents leave memory page by page. Pages whose
    // layers are flattened wait for the last page: the layers of the forms
    // and images they share decide what later pages show.
    const bool flush = Has(coFlushPages) && m_PDF.m_OutStream && m_PDF.m_OutKind != CPDF::TOutputKind::Memory &&
                       !m_Doc.Encryption.IsActive();
    const bool flushAtEnd = flush && Has(coFlattenLayers) && m_Doc.OptionalContent.GroupCount() > 0;
    for (std::int32_t i = 0; i < m_Doc.Pages.Count(); ++i) {
      CPDFPage& page = *m_Doc.Pages[i];
      std::int32_t rc = CheckAnnots(page);
      if (rc < 0) return rc;
      if (m_State.Type == ctPDFA_1b_2005) {
        // PDF/A-1 knows no transparency groups, neither the engine's nor
        // the one a page taken over from an input file kept.
        page.SetGroup(nullptr);
        while (page.RemoveKey("/Group", 6)) {
        }
      }
      if (m_State.Type != ctNormalize || Has(coDeleteActionsAndScripts)) {
        if (CPDFActionList* aa = page.AdditionalActions()) {
          m_State.ActionsDeleted += aa->CountWritable();
          page.DropAdditionalActions();
        }
      }
      // The thumbnail goes, also the one a page taken over from an input
      // file kept as a copied entry.
      page.SetThumbnail(nullptr);
      while (page.RemoveKey("/Thumb", 6)) {
      }
      if ((rc = CheckPresentationSteps(page)) < 0) return rc;
      // PDF/A-1 allows the colour arrays under an RGB output intent
      // whatever family their values are in (NoteAnnotColours).
      m_PageAnnotColours = m_State.Type == ctPDFA_1b_2005 ? 0u : AnnotColourUse(page);
      if ((rc = CheckContent(page, 0)) < 0) return rc;
      if (flush && !flushAtEnd) FlushCheckedPages(i + 1);
    }
    if (flushAtEnd) {
      FlattenLayerMemberships();
      FlushCheckedPages(m_Doc.Pages.Count());
    }
    return 0;
  }

  // Writes the checked pages up to `end` to the output file, as FlushPages
  // does; failures are thrown.
  void FlushCheckedPages(std::int32_t end) {
    m_PDF.CopySettingsToDocument();  // the header carries the version
    m_PDF.m_Options |= CPDF::kOptFlushingPages;
    struct TFlushing {
      std::uint32_t& Options;
      ~TFlushing() { Options &= ~CPDF::kOptFlushingPages; }
    } flushing{m_PDF.m_Options};
    m_PDF.FlushFinishedPages(end, true);
    if (m_PDF.m_OutStream->GetError() < 0) throw DOCDRV::CDrvException(m_PDF.m_OutStream->GetError());
  }

  // PDF/A-2 and 3 allow no presentation steps (a page taken over from an
  // input file keeps its /PresSteps): they go with the option, else the
  // run ends. PDF/A-1 keeps them.
  std::int32_t CheckPresentationSteps(CPDFPage& page) {
    if (m_State.Type == ctNormalize) return 0;
    if (m_State.Type == ctPDFA_1b_2005) {
      CheckPresentationActions(page);
      return 0;
    }
    if (!page.FindKey("/PresSteps", 10) && !page.PresSteps()) return 0;
    if (!Has(coDeletePresentation)) return kPresentations;
    page.SetPresSteps(nullptr);
    while (page.RemoveKey("/PresSteps", 10)) {
    }
    ++m_State.PresentationsDeleted;
    return 0;
  }

  // PDF/A-1 keeps presentation steps, but the next and previous actions of
  // each navigation node follow the action rules: a prohibited one goes
  // and is counted. A copied chain the import could not read goes whole.
  void CheckPresentationActions(CPDFPage& page) {
    if (!page.PresSteps() && page.FindKey("/PresSteps", 10)) {
      while (page.RemoveKey("/PresSteps", 10)) {
      }
      ++m_State.ActionsDeleted;
    }
    std::set<const CPDFPresSteps*> seen;
    std::vector<CPDFPresSteps*> pending{page.PresSteps()};
    while (!pending.empty()) {
      CPDFPresSteps* node = pending.back();
      pending.pop_back();
      if (!node || !seen.insert(node).second) continue;
      for (IAction** action : {&node->NextAction, &node->PrevAction}) {
        if (*action && !ActionAllowed(*action)) {
          *action = nullptr;
          ++m_State.ActionsDeleted;
        }
      }
      pending.push_back(node->Next);
      pending.push_back(node->Prev);
    }
  }

  std::int32_t CheckAnnots(CPDFPage& page) {
    // Deleting an annotation takes its pop-up and its replies with it,
    // which may come later in the list: what a deletion took is not
    // judged again (nor counted, nor given an appearance).
    const std::vector<CPDFBaseAnnot*> annots = page.Annots();
    for (CPDFBaseAnnot* annot : annots) {
      if (!annot || !annot->IsUsed()) continue;
      const std::int32_t verdict = AnnotVerdict(*annot);
      if (verdict < 0) return verdict;
      if (verdict == kDeleteAnnot) {
        m_PDF.DeleteAnnotObject(*annot, 0);
        ++m_State.ProhibitedAnnotsDeleted;
        continue;
      }
      // With layers flattened, an annotation of a hidden layer goes and one
      // of a visible layer leaves it.
      if (Has(coFlattenLayers) && !FlattenAnnotLayer(*annot)) continue;
      // Normalisation leaves the actions of links and fields alone.
      if (m_State.Type == ctNormalize) {
        if (!CheckAllAppearances(*annot)) {
          if (!m_PDF.DocumentAlive()) return m_PDF.LastError();
          m_PDF.DeleteAnnotObject(*annot, 0);
          ++m_State.DamagedAnnotsDeleted;
        }
        continue;
      }
      // An appearance the engine builds is built now, so that its fonts,
      // colours and transparency are checked like those of the file's own.
      if (!annot->IsFormField() && (annot->IsChanged() || !annot->AP()) && !BuildAppearance(*annot)) {
        if (!m_PDF.DocumentAlive()) return m_PDF.LastError();
        m_PDF.DeleteAnnotObject(*annot, 0);
        ++m_State.DamagedAnnotsDeleted;
        continue;
      }
      // Every annotation of a conversion has an appearance (PDF/A-2 and 3
      // exempt only pop-ups): a kind the engine draws nothing for, such as
      // a link without border, gets an empty one the size of its
      // rectangle. A pop-up keeps none, so that viewers still open it with
      // its text.
      if (!annot->IsFormField() && annot->Type != atPopUp && !annot->NormalAppearance() &&
          !BuildEmptyAppearance(*annot)) {
        m_PDF.DeleteAnnotObject(*annot, 0);
        ++m_State.DamagedAnnotsDeleted;
        continue;
      }
      // Only the normal appearance may stay, and of an annotation that is
      // not a field only the state it shows; buttons keep their states.
      // PDF/A-2 and 3 allow a state dictionary only for buttons: the state
      // kept is written as the normal appearance stream.
      if (CPDFAPDict* ap = annot->AP()) {
        ap->KeepNormalOnly(!annot->IsFormField(), annot->AppearanceState());
        if (!annot->IsFormField() && m_State.Type != ctPDFA_1b_2005) {
          ap->DropNormalState();
          annot->AS.clear();
        }
      }
      // PDF/A-1 exempts no annotation from the print flag, PDF/A-2 and 3
      // pop-ups.
      if (!(annot->Flags & afPrint) && (annot->Type != atPopUp || m_State.Type == ctPDFA_1b_2005)) {
        annot->Flags |= afPrint;
        ++m_State.PrintFlagsSet;
      }
      if (m_State.Type == ctPDFA_1b_2005) NoteAnnotColours(*annot);
      if (CheckLinkAction(*annot)) continue;
      if (CPDFTemplate* appearance = annot->NormalAppearance()) {
        const std::int32_t rc = CheckContent(*appearance, 1);
        if (!m_PDF.DocumentAlive()) return Ended(rc);
        if (rc < 0) {
          m_PDF.DeleteAnnotObject(*annot, 0);
          ++m_State.DamagedAnnotsDeleted;
        }
      }
    }
    return 0;
  }

  // PDF/A-1 allows the colour arrays of an annotation (/C, /IC) only under
  // an RGB output intent, whatever family the values are given in.
  void NoteAnnotColours(CPDFBaseAnnot& annot) {
    const TAnnotColor* fill = annot.FillColor();
    const bool stroke = annot.HasStrokeColor() && annot.Color.Value != kAnnotNoColor;
    if (stroke || (fill && fill->Value != kAnnotNoColor)) m_State.ColorUsage |= 0x1400 | kNeedsRGBIntent;
  }

  // The colour arrays (/C, /IC) of the annotations that are not widgets
  // stand for device colours the page shows: CMYK values for DeviceCMYK,
  // the others for DeviceRGB. Their family needs its default space or the
  // output intent as the content's colours do.
  static std::uint32_t AnnotColourUse(const CPDFPage& page) {
    std::uint32_t use = 0;
    auto note = [&use](const TAnnotColor& colour) {
      if (colour.Value == kAnnotNoColor) return;
      use |= colour.Space == DOCDRV::csDeviceCMYK ? 0x2004u : 0x1002u;
    };
    for (CPDFBaseAnnot* annot : page.Annots()) {
      if (!annot || !annot->IsUsed() || annot->Type == atWidget || annot->IsFormField()) continue;
      if (annot->HasStrokeColor()) note(annot->Color);
      if (const TAnnotColor* fill = annot->FillColor()) note(*fill);
    }
    return use;
  }

  // The layer of an annotation (and of its pop-up) when layers are
  // flattened: an annotation of a hidden layer is deleted (false), one of
  // a visible layer kept without its membership. A field keeps its place:
  // fields follow the form rules.
  bool FlattenAnnotLayer(CPDFBaseAnnot& annot) {
    if (annot.IsMarkup())
      if (CPDFPopUpAnnot* popup = static_cast<CPDFMarkupAnnot&>(annot).Popup) popup->OC = nullptr;
    if (!annot.OC) return true;
    if (!LayerVisible(annot.OC) && !annot.IsFormField()) {
      m_PDF.DeleteAnnotObject(annot, 0);
      return false;
    }
    annot.OC = nullptr;
    return true;
  }

  // Whether a layer or membership dictionary shows its content in the
  // configuration applied; anything else does.
  static bool LayerVisible(const DOCDRV::CBaseObject* oc) {
    if (auto* group = dynamic_cast<const CPDFOCGroup*>(oc)) return group->IsOn();
    if (auto* md = dynamic_cast<const CPDFOCMD*>(oc)) return md->IsVisible() != 0;
    return true;
  }

  // Normalisation checks every appearance an annotation has (each normal
  // state, the down and the rollover appearances) and the icons of a push
  // button; an annotation without appearance first gets the one the engine
  // builds for its kind, where it builds one. Nothing is deleted from the
  // appearances; false when one of them fails the checks.
  bool CheckAllAppearances(CPDFBaseAnnot& annot) {
    if (!annot.IsFormField()) {
      // An imported annotation may carry an appearance set without a
      // normal appearance: it has nothing to show either.
      if (!annot.NormalAppearance()) {
        TAppearanceBox box;
        annot.PrepareAppearance();
        if (annot.AppearanceBox(box)) annot.SetChanged();
      }
      if (annot.IsChanged() && !BuildAppearance(annot)) return false;
    }
    if (const CPDFAPDict* ap = annot.AP())
      for (CPDFTemplate* stream : ap->Streams())
        if (CheckContent(*stream, 1) < 0) return false;
    auto* field = annot.IsFormField() ? dynamic_cast<CPDFBaseField*>(&annot) : nullptr;
    if (field && field->FieldType == ftButton && field->MK)
      for (CPDFTemplate* icon : field->MK->Icons)
        if (icon && CheckContent(*icon, 1) < 0) return false;
    return true;
  }

  // A link's prohibited action goes and is counted; true for a link. Its
  // additional actions (read from a file) go too: a conversion keeps none,
  // as it keeps no entry beyond the click's action.
  bool CheckLinkAction(CPDFBaseAnnot& annot) {
    if (annot.Type != atPageLink && annot.Type != atWebLink && annot.Type != atFileLink) return false;
    auto* link = dynamic_cast<CPDFLinkAnnot*>(&annot);
    if (!link) return true;
    if (link->Action && !ActionAllowed(link->Action)) {
      link->Action = nullptr;
      ++m_State.ActionsDeleted;
    }
    for (std::int32_t n = static_cast<std::int32_t>(link->AA.Nodes().size()) - 1; n >= 0; --n) {
      const CPDFActionChain& action = link->AA.Nodes()[static_cast<std::size_t>(n)].Action;
      if (m_State.Type == ctNormalize && ActionAllowed(action)) continue;
      if (action->IsUsed()) ++m_State.ActionsDeleted;
      link->AA.RemoveAt(n);
    }
    return true;
  }

  // An empty appearance stream over the annotation's rectangle; false
  // when the engine failed to make it.
  bool BuildEmptyAppearance(CPDFBaseAnnot& annot) {
    try {
      m_PDF.BuildEmptyAnnotAppearance(annot);
    } catch (const DOCDRV::CDrvException&) {
      return false;
    }
    return annot.NormalAppearance() != nullptr;
  }

  // Builds the appearance an annotation was marked for; false when the
  // engine failed to build it.
  bool BuildAppearance(CPDFBaseAnnot& annot) {
    try {
      CallerMode([&] {
        m_PDF.BuildAnnotAppearance(annot);
        return 0;
      });
    } catch (const DOCDRV::CDrvException&) {
      return false;
    }
    return m_PDF.DocumentAlive();
  }

  // Hidden annotations go; the others by the rules of the level.
  std::int32_t AnnotVerdict(CPDFBaseAnnot& annot) {
    if (m_State.Type == ctNormalize) return kKeepAnnot;
    if (annot.IsFormField()) return kKeepAnnot;  // fields follow the form rules
    annot.Flags &= ~afInvisible;
    if (annot.Flags & (afHidden | afNoView)) return kDeleteAnnot;
    if (m_State.Type == ctPDFA_1b_2005) {
      // PDF/A-1 allows no annotation opacity below 1: the annotation is
      // drawn opaque, with a new appearance where the engine can build one.
      if (auto* markup = dynamic_cast<CPDFMarkupAnnot*>(&annot); markup && markup->CA < 1.0f) {
        markup->CA = 1.0f;
        markup->SetChanged();
      }
      return AnnotRulesPDFA1(annot, m_State);
    }
    return AnnotRulesPDFA2(annot, m_State);
  }

  // The default spaces (/DefaultRGB, /DefaultCMYK) of the content that
  // draws a form: its own, else those of the content that draws it.
  struct TCallerDefaults {
    IPDFColorSpace* RGB = nullptr;
    IPDFColorSpace* CMYK = nullptr;
  };

  static TCallerDefaults DefaultsOf(CPDFTemplate& object, const TCallerDefaults* caller) {
    TCallerDefaults defaults = caller ? *caller : TCallerDefaults{};
    auto own = [&](const char* name) {
      return dynamic_cast<IPDFColorSpace*>(object.Resources().FindByNameA(DOCDRV::otColorSpace, name));
    };
    if (IPDFColorSpace* rgb = own("/DefaultRGB")) defaults.RGB = rgb;
    if (IPDFColorSpace* cmyk = own("/DefaultCMYK")) defaults.CMYK = cmyk;
    return defaults;
  }

  // The content of a page or appearance, or of a form that content draws
  // (caller: the default spaces of that content): rewritten, then its
  // resources checked (fonts, graphics states, images, colour spaces).
  std::int32_t CheckContent(CPDFTemplate& object, int depth, const TCallerDefaults* caller = nullptr) {
    // Forms drawn by several pages are checked once. A form nested deeper
    // than the conversion follows cannot be checked: the run ends rather
    // than pass it unchecked.
    if (depth > kMaxFormNesting) return kFormsTooDeep;
    if (!m_Checked.insert(&object).second) return 0;
    if (m_State.Type != ctNormalize && !CheckPostScriptPassThrough(object)) return kPostScriptXObjects;
    // The archive formats allow no reference XObject: the form keeps its
    // own content, which viewers draw where they cannot reach the page it
    // refers to, and loses the reference.
    if (m_State.Type != ctNormalize) {
      while (object.RemoveKey("/Ref", 4)) {
      }
    }
    // The archive formats allow no LZW: inline images are stored anew.
    const std::uint8_t options = static_cast<std::uint8_t>((Has(coFlattenLayers) ? 2 : 0) |
                                                           (Has(coDeletePostscript) ? 4 : 0) |
                                                           (m_State.Type != ctNormalize ? 8 : 0));
    TContentConversion conversion;
    conversion.NumberLimits = m_State.Type == ctPDFA_1b_2005;
    // PDF/A lets no text show a glyph its font's program lacks, nor a
    // Type 3 code without glyph procedure: such text refuses the run. A
    // glyph name whose /CharProcs entry is no stream (or cannot be read)
    // defines no glyph either.
    conversion.LacksGlyph = [this](DRV_FONT::IFont* font, const std::uint8_t* code, std::uint32_t length) {
      if (auto* type3 = dynamic_cast<CPDFType3*>(font)) return length == 1 && !type3->CharProcOf(code[0]);
      return m_Glyphs.LacksGlyph(font, code, length);
    };
    // PDF/A-2 and PDF/A-3 (and the invoices built on them) forbid a missing
    // glyph in every text operation, whatever its render mode; PDF/A-1 only
    // in text that is seen.
    conversion.InvisibleTextToo = m_State.Type != ctPDFA_1b_2005 && m_State.Type != ctNormalize;
    // Normalisation keeps the limits of q nesting and the glyph rule too,
    // but PostScript XObjects it deletes only on request.
    conversion.RefusePostScript = m_State.Type != ctNormalize;
    // Inline images asking for interpolation end a conversion to an archive
    // format, as image XObjects do; normalisation keeps them as they are.
    conversion.RefuseInterpolation = m_State.Type != ctNormalize;
    conversion.WholeContentOnly = m_State.Type != ctNormalize;
    TContentConversion* limits = &conversion;
    // Type 3 glyphs the content shows are re-written with it, each once,
    // in the same limits; tiling patterns after the resource checks.
    m_Imported.ParserOptions = options;
    m_Imported.WriterOptions = kWriterDeleteInvPaths;
    m_Imported.Conversion = limits;
    std::int32_t rc =
        m_PDF.RewriteObjectContent(object, options, kWriterDeleteInvPaths | kWriterNewLinkNames, limits, &m_Imported);
    m_Imported.Conversion = nullptr;
    if (rc < 0) return rc;
    CheckNewColorantNames(object);
    // Content the re-writer had to leave as it was still holds its layers:
    // flattening them would show what they hide.
    if (Has(coFlattenLayers) && m_State.Type != ctNormalize && ContentMarksLayers(object)) return kLayers;
    if (m_State.Type != ctNormalize && (rc = CheckContentLimits(object)) < 0) return rc;
    // The device families of this object decide its default spaces; the
    // document-wide marks are kept.
    const std::uint32_t before = m_State.ColorUsage;
    m_State.ColorUsage = ContentColorUse(object) | std::exchange(m_PageAnnotColours, 0u);
    // PDF/A-1 keeps no transparency group; in PDF/A-2 and 3 a group in a
    // device space blends in an ICC-based space of its family, or else
    // takes the family of the output intent.
    if (m_State.Type != ctPDFA_1b_2005) {
      const std::int32_t family = ReplaceGroupSpace(object, caller);
      if (family < 0) {
        m_State.ColorUsage = before;
        return family;
      }
      m_State.ColorUsage |= static_cast<std::uint32_t>(family);
    }
    // Groups imported forms hold as group objects go as the pages' do.
    if (m_State.Type == ctPDFA_1b_2005 && dynamic_cast<CPDFGroup*>(object.Group())) object.SetGroup(nullptr);
    TResourceFindings found;
    rc = CheckResources(object.Resources(), m_State, found);
    if (rc >= 0) rc = AddDefaultColorSpaces(object);
    // A device family this object still paints in without a default space
    // can only be covered by the output intent.
    if (m_State.ColorUsage & 0x402) m_State.ColorUsage |= kNeedsRGBIntent;
    if (m_State.ColorUsage & 0x804) m_State.ColorUsage |= kNeedsCMYKIntent;
    m_State.ColorUsage = (m_State.ColorUsage & ~0x6u) | before;
    if (rc < 0) return rc;
    const TCallerDefaults defaults = DefaultsOf(object, caller);
    for (CPDFTemplate* form : found.Forms)
      if ((rc = CheckContent(*form, depth + 1, &defaults)) < 0) return rc;
    // Tiling patterns taken over from input files are re-written in place,
    // each once.
    for (CPDFResGroup* g = object.Resources().First(); g; g = g->Next) {
      if (!g->Resource || g->Resource->GetType() != DOCDRV::otPattern) continue;
      if ((rc = RewriteImportedPattern(m_PDF, *g->Resource, m_Imported)) < 0) return rc;
    }
    if (m_State.Type == ctPDFA_1b_2005 && object.Resources().CheckDictLimits(4095) < 0) return kDictLimit;
    return 0;
  }

  // A form that carries PostScript for printers beside its content
  // (/Subtype2 /PS, or a /PS stream): the archive formats allow none. On
  // request the PostScript goes and the form draws as before; false when
  // it stays.
  bool CheckPostScriptPassThrough(CPDFTemplate& object) {
    const bool subtype2 = CImportedValue::Of(object.FindKey("/Subtype2", 9)).IsName("/PS");
    if (!subtype2 && !object.FindKey("/PS", 3)) return true;
    if (!Has(coDeletePostscript)) return false;
    while (object.RemoveKey("/Subtype2", 9)) {
    }
    while (object.RemoveKey("/PS", 3)) {
    }
    return true;
  }

  // The limits of PDF/A that re-written content can still break: q nested
  // deeper than 28, real numbers beyond 32767 (PDF/A-1), integers beyond
  // 2^31 - 1. Content is not rescaled to fit: the run ends.
  std::int32_t CheckContentLimits(const CPDFTemplate& object) const {
    const TContentLimits limits = ContentLimits(object);
    if (limits.SaveDepth > kMaxSaveDepth) return kNestingLimit;
    if (limits.LargestInteger > kMaxInteger) return kNumberLimit;
    // Inline images the re-writer could not store anew keep their LZW.
    if (limits.LZWInlineImage) return kConformanceUnknown;
    // Content the re-writer left as it was keeps its inline images as they
    // were, also one that asks for interpolation.
    if (limits.InterpolatedInlineImage) return kInterpolation;
    if (m_State.Type == ctPDFA_1b_2005 && limits.LargestReal > kMaxReal) return kNumberLimit;
    return 0;
  }

  // A transparency group that blends in DeviceRGB or DeviceCMYK (an engine
  // group or one taken over from an input file) gets the ICC-based space
  // of its family instead: for a form, the default space of the family of
  // the content that draws it (caller); else the object's own, or the one
  // the engine has or the ICC callback gives. Then no output intent family
  // is needed for it. A form for which none can be had ends the run; a
  // page or appearance keeps its device space. 0 when there is nothing
  // left to do, 0x400 (RGB) or 0x800 (CMYK) when the group keeps its device
  // space, or a negative code.
  std::int32_t ReplaceGroupSpace(CPDFTemplate& object, const TCallerDefaults* caller) {
    std::int32_t kind = -1, isolated = INT_MAX, knockout = INT_MAX;
    const bool imported = !dynamic_cast<const CPDFGroup*>(object.Group());
    if (!imported) {
      const auto* group = static_cast<const CPDFGroup*>(object.Group());
      if (group->ColorSpace()) kind = group->ColorSpace()->Kind();
      isolated = group->Isolated();
      knockout = group->Knockout();
    } else {
      const CImportedValue group = CImportedValue::Of(object.FindKey("/Group", 6));
      if (!group.IsDict() || !group.Get("/S").IsName("/Transparency")) return 0;
      const CImportedValue space = group.Get("/CS");
      const CImportedValue family = space.IsArray() ? space.At(0) : space;
      kind = space.IsNone()                                                          ? -1
             : space.IsName("/DeviceRGB") || space.IsName("/RGB")                    ? esDeviceRGB
             : space.IsName("/DeviceCMYK") || space.IsName("/CMYK")                  ? esDeviceCMYK
             : space.IsName("/DeviceGray") || space.IsName("/G")                     ? esDeviceGray
             : family.IsName("/ICCBased")                                            ? esICCBased
             : family.IsName("/CalRGB")                                              ? esCalRGB
             : family.IsName("/CalGray")                                             ? esCalGray
                                                                                     : esLab;  // any other kind
      if (auto* engine = dynamic_cast<IPDFColorSpace*>(const_cast<DOCDRV::CBaseObject*>(space.EngineObject())))
        kind = engine->Kind();
      if (!group.Get("/I").IsNone()) isolated = group.Get("/I").Bool(false) ? 1 : 0;
      if (!group.Get("/K").IsNone()) knockout = group.Get("/K").Bool(false) ? 1 : 0;
    }
    // A group may blend in a device, calibrated or ICC-based space only:
    // one of another kind (Lab, Separation, ...) loses its space.
    const bool kept = kind < 0 || kind == esDeviceRGB || kind == esDeviceCMYK || kind == esDeviceGray ||
                      kind == esCalGray || kind == esCalRGB || kind == esICCBased;
    if (!kept) {
      SetGroupObject(object, nullptr, isolated, knockout, imported);
      return 0;
    }
    if (kind != esDeviceRGB && kind != esDeviceCMYK) return 0;
    const bool rgb = kind == esDeviceRGB;
    const std::int32_t family = rgb ? 0x400 : 0x800;
    auto iccBased = [](IPDFColorSpace* s) { return s && s->Kind() == esICCBased ? s : nullptr; };
    IPDFColorSpace* space = caller ? iccBased(rgb ? caller->RGB : caller->CMYK) : nullptr;
    // Before one is asked for, a form's own default space of the family is
    // taken: it is the space its device colours stand for, so the
    // conversion need neither fail nor ask the callback for another.
    if (!space)
      space = iccBased(dynamic_cast<IPDFColorSpace*>(
          object.Resources().FindByNameA(DOCDRV::otColorSpace, rgb ? "/DefaultRGB" : "/DefaultCMYK")));
    if (!space && (caller || m_State.OnReplaceICCProfile)) {
      // Without the callback no RGB profile can be asked for; a CMYK space
      // may be in the document already.
      IPDFColorSpace* replacement = nullptr;
      std::int32_t rc = -1;
      if (!rgb || m_State.OnReplaceICCProfile)
        rc = rgb ? m_PDF.GetDefaultRGB(m_State.UserData, m_State.OnReplaceICCProfile, replacement)
                 : m_PDF.GetDefaultCMYK(m_State.UserData, m_State.OnReplaceICCProfile, replacement);
      if (!m_PDF.DocumentAlive()) return m_PDF.LastError();
      if (rc < -1) return rc;
      if (rc == 0) space = iccBased(replacement);
    }
    if (!space) return caller ? kNoReplacementSpace : family;
    space->SetUsed();
    SetGroupObject(object, space, isolated, knockout, imported);
    return 0;
  }

  // The object's group becomes the engine group of these settings (an
  // equal one of the document, or a new one); a copied /Group entry goes.
  void SetGroupObject(CPDFTemplate& object, IPDFColorSpace* space, std::int32_t isolated, std::int32_t knockout,
                      bool imported) {
    CPDFGroup* replacement = nullptr;
    for (std::int32_t i = 0; i < m_Doc.Objects.Count() && !replacement; ++i) {
      DOCDRV::CBaseObject* candidate = m_Doc.Objects[i];
      if (candidate && candidate->GetTypeCode() == CPDFGroup::kTypeCode &&
          static_cast<CPDFGroup*>(candidate)->Matches(space, isolated, knockout))
        replacement = static_cast<CPDFGroup*>(candidate);
    }
    if (!replacement)
      replacement = static_cast<CPDFGroup*>(m_PDF.AdoptObject(new CPDFGroup(space, isolated, knockout)));
    object.SetGroup(replacement);
    while (imported && object.RemoveKey("/Group", 6)) {
    }
  }

  static bool ContentMarksLayers(const CPDFTemplate& object) {
    TContentPieces pieces;
    CTemplateResources::ReadContents(object, pieces);
    std::set<std::string> names;
    for (const auto& piece : pieces) CollectContentNames(std::string(piece.begin(), piece.end()), names);
    return names.count("/OC") != 0;
  }

  // Whether a page, template, annotation, form field or image lists
  // associated files (/AF).
  bool ObjectsHaveAssociatedFiles() const {
    // A page or form taken over from an input file may hold them as a copy.
    auto listed = [](const auto& list) {
      for (std::int32_t i = 0; i < list.Count(); ++i)
        if (list[i] && (!list[i]->AssociatedFiles().empty() || list[i]->FindKey("/AF", 3))) return true;
      return false;
    };
    if (listed(m_Doc.Pages) || listed(m_Doc.PageTemplates) || listed(m_Doc.Templates)) return true;
    for (const std::unique_ptr<CPDFBaseAnnot>& annot : m_Doc.Annots)
      if (annot && !annot->AssociatedFiles.Items().empty()) return true;
    if (m_Doc.Form)
      for (std::int32_t i = 0; i < m_Doc.Form->FieldCount(); ++i)
        if (m_Doc.Form->At(i) && !m_Doc.Form->At(i)->AssociatedFiles.Items().empty()) return true;
    if (m_Doc.ImageList)
      for (std::int32_t i = 0; i < m_Doc.ImageList->Count(); ++i)
        if (m_Doc.ImageList->At(i) && !m_Doc.ImageList->At(i)->AssociatedFiles.Items().empty()) return true;
    return false;
  }

  // The associated files of pages, templates, annotations, form fields and
  // images go, but `kept` (null: all of them).
  void DropObjectAssociatedFiles(const DOCDRV::CBaseObject* kept) {
    auto keepIn = [kept](auto& list) {
      for (std::int32_t i = 0; i < list.Count(); ++i) {
        if (!list[i]) continue;
        list[i]->KeepAssociatedFileOnly(kept);
        while (list[i]->RemoveKey("/AF", 3)) {
        }
      }
    };
    keepIn(m_Doc.Pages);
    keepIn(m_Doc.PageTemplates);
    keepIn(m_Doc.Templates);
    for (const std::unique_ptr<CPDFBaseAnnot>& annot : m_Doc.Annots)
      if (annot) annot->AssociatedFiles.KeepOnly(kept);
    if (m_Doc.Form)
      for (std::int32_t i = 0; i < m_Doc.Form->FieldCount(); ++i)
        if (CPDFBaseField* field = m_Doc.Form->At(i)) field->AssociatedFiles.KeepOnly(kept);
    if (m_Doc.ImageList)
      for (std::int32_t i = 0; i < m_Doc.ImageList->Count(); ++i)
        if (CPDFImage* image = m_Doc.ImageList->At(i)) image->AssociatedFiles.KeepOnly(kept);
  }

  // The associated files that pages and forms of an input file keep as a
  // copy cannot be repaired as the document's own attachments are: each
  // must already have its relationship, both file names and the MIME type
  // of its embedded file.
  bool CopiedFilesComplete() const {
    auto complete = [](const CPDFTemplate& object) {
      const CImportedValue files = CImportedValue::Of(object.FindKey("/AF", 3));
      for (std::uint32_t i = 0; i < files.Count(); ++i) {
        const CImportedValue spec = files.At(i);
        if (!spec.IsDict()) return false;
        if (spec.Get("/AFRelationship").IsNone() || spec.Get("/F").IsNone() || spec.Get("/UF").IsNone()) return false;
        const CImportedValue stream = spec.Get("/EF").Get("/F");
        if (!stream.IsNone() && !*stream.Get("/Subtype").Name()) return false;
      }
      return true;
    };
    auto all = [&complete](const auto& list) {
      for (std::int32_t i = 0; i < list.Count(); ++i)
        if (list[i] && !complete(*list[i])) return false;
      return true;
    };
    return all(m_Doc.Pages) && all(m_Doc.PageTemplates) && all(m_Doc.Templates);
  }

  std::int32_t CheckEmbeddedFiles() {
    CPDFNameTree* tree = m_Doc.Navigation.EmbeddedFileTree();
    const bool any =
        (tree && tree->Count() > 0) || !m_Doc.Navigation.CatalogFiles.empty() || ObjectsHaveAssociatedFiles();
    if (!any) return 0;
    if (Has(coDeleteEmbeddedFiles)) {
      // An invoice keeps its XML: the metadata names it.
      IPDFFileSpec* invoice = IsInvoice(m_State.Type) ? FindInvoice(m_Doc.Navigation) : nullptr;
      DropObjectAssociatedFiles(invoice);
      if (!invoice) {
        if (tree) m_Doc.Navigation.NameTrees.Delete(tree);
        m_Doc.Navigation.CatalogFiles.clear();
        return Warn(kEmbeddedFilesDeleted, 0);
      }
      bool deleted = false;
      for (std::int32_t i = tree ? tree->Count() - 1 : -1; i >= 0; --i) {
        if (tree->At(i).Value == invoice) continue;
        tree->RemoveAt(i);
        deleted = true;
      }
      deleted = deleted || m_Doc.Navigation.CatalogFiles.size() > 1;
      m_Doc.Navigation.CatalogFiles.assign(1, invoice);
      FixEmbeddedFile(*invoice, m_Doc.Navigation.CatalogFiles);
      return deleted ? Warn(kEmbeddedFilesDeleted, 0) : 0;
    }
    if (m_State.Type == ctPDFA_1b_2005 || m_State.Type == ctPDFA_2b) return kEmbeddedFiles;
    if (m_State.Type != ctNormalize && !CopiedFilesComplete()) return kEmbeddedFiles;
    for (std::int32_t i = 0; tree && i < tree->Count(); ++i) {
      auto* spec = dynamic_cast<IPDFFileSpec*>(tree->At(i).Value);
      if (!spec || spec->IsInline()) continue;
      FixEmbeddedFile(*spec, m_Doc.Navigation.CatalogFiles);
    }
    return 0;
  }

  std::int32_t ReportCounts() {
    RestoreErrorMode();
    std::int32_t rc = 0;
    if (m_State.ActionsDeleted > 0) {
      if (!Has(coDeleteActionsAndScripts)) return kProhibitedActions;
      if ((rc = Warn(kActionsDeleted, m_State.ActionsDeleted)) < 0) return rc;
    }
    if (m_State.ProhibitedAnnotsDeleted > 0) {
      if (!Has(coDeleteMultiMediaContents)) return kProhibitedAnnots;
      if ((rc = Warn(kProhibitedAnnotsDeleted, m_State.ProhibitedAnnotsDeleted)) < 0) return rc;
    }
    if (m_State.DamagedAnnotsDeleted > 0 && (rc = Warn(kDamagedAnnotsDeleted, m_State.DamagedAnnotsDeleted)) < 0)
      return rc;
    if (m_State.PostScriptXObjects > 0) return kPostScriptXObjects;
    if (m_State.PresentationsDeleted > 0 &&
        (rc = Warn(kPresentationsDeleted, m_State.PresentationsDeleted)) < 0)
      return rc;
    if (m_State.PrintFlagsSet > 0 && (rc = Warn(kPrintFlagsSet, m_State.PrintFlagsSet)) < 0) return rc;
    if (m_State.ColorantNamesChanged > 0 && (rc = Warn(kColorantNamesChanged, m_State.ColorantNamesChanged)) < 0)
      return rc;
    return 0;
  }

  // The output intent the colours of the document need: 0 when none is
  // needed or the one left fits, else 1 RGB, 2 CMYK, 3 gray.
  std::int32_t CheckOutputIntents() {
    if (Has(coAllowDeviceSpaces)) return 0;
    const std::uint32_t u = m_State.ColorUsage;
    if ((u & 0x400) && (u & 0x800)) return Fail(kMultipleDeviceSpaces);
    // One output intent cannot cover DeviceRGB and DeviceCMYK at once.
    if ((u & kNeedsRGBIntent) && (u & kNeedsCMYKIntent)) return Fail(kMultipleDeviceSpaces);
    DOCDRV::CTArrayE<CPDFOutputIntent>& intents = m_Doc.OutputIntents;
    const std::int32_t chosen = ChooseOutputIntent(intents, u);
    if (chosen >= 0) return 0;
    if (u & 0x400) return 1;
    if (u & (0x2000 | 0x800)) return 2;
    if (u & 0x1000) return 1;
    if (u & 0x0001) return 3;
    return intents.Count() == 0 ? 1 : 0;
  }

  // Keeps the one output intent whose profile fits the colours used and
  // deletes the others; its index, or -1 when none is left.
  std::int32_t ChooseOutputIntent(DOCDRV::CTArrayE<CPDFOutputIntent>& intents, std::uint32_t u) {
    auto components = [&](std::int32_t i) -> std::int32_t {
      DOCDRV::CBaseObject* profile = intents[i]->DestProfile();
      return profile && profile->GetType() == CICCProfStream::kTypeCode ? static_cast<CICCProfStream*>(profile)->N
                                                                         : 0;
    };
    const std::int32_t wanted = (u & 0x400) ? 3 : ((u & 0x800) ? 4 : 0);
    for (std::int32_t i = intents.Count() - 1; wanted && i >= 0; --i)
      if (components(i) != wanted) m_PDF.DeleteOutputIntent(i);
    if (intents.Count() > 1) {
      std::int32_t best = -1, most = 0;
      for (std::int32_t i = 0; i < intents.Count(); ++i)
        if (components(i) > most) most = components(i), best = i;
      for (std::int32_t i = intents.Count() - 1; i >= 0; --i)
        if (i != best) m_PDF.DeleteOutputIntent(i);
    }
    if (intents.Count() == 0) return -1;
    const std::int32_t n = components(0);
    const bool rgb = (u & 0x1000) != 0, cmyk = (u & 0x2000) != 0;
    const bool fits = n == 4 ? (cmyk || !rgb) : n == 1 ? (!rgb && !cmyk) : n == 3 ? (rgb || !cmyk) : false;
    if (fits) return 0;
    m_PDF.DeleteOutputIntent(-1);
    return -1;
  }

  // The layers are gone once the pages are re-written without their
  // hidden content: what was visible stays without its optional content,
  // annotations of hidden layers go, and the document loses its optional
  // content properties, so no layer object is written.
  void FlattenLayers() {
    FlattenLayerMemberships();
    m_Doc.Catalog.SetOptionalContent(nullptr);
  }

  void FlattenLayerMemberships() {
    auto layerGroup = [](const CPDFResGroup& group, void*) {
      return dynamic_cast<const CPDFOCGroup*>(group.Resource) || dynamic_cast<const CPDFOCMD*>(group.Resource);
    };
    auto flatten = [&](CPDFTemplate* object) {
      if (!object) return;
      object->SetOptionalContent(nullptr);
      object->Resources().RemoveGroupsIf(layerGroup, nullptr);
    };
    for (std::int32_t i = 0; i < m_Doc.Pages.Count(); ++i) {
      CPDFPage* page = m_Doc.Pages[i];
      if (!page) continue;
      flatten(page);
      const std::vector<CPDFBaseAnnot*> annots = page->Annots();
      for (CPDFBaseAnnot* annot : annots) {
        if (!annot || !annot->IsUsed() || !annot->OC) continue;
        if (!LayerVisible(annot->OC) && !annot->IsFormField()) m_PDF.DeleteAnnotObject(*annot, 0);
        else annot->OC = nullptr;
      }
    }
    for (std::int32_t i = 0; i < m_Doc.PageTemplates.Count(); ++i) flatten(m_Doc.PageTemplates[i]);
    for (std::int32_t i = 0; i < m_Doc.Templates.Count(); ++i) flatten(m_Doc.Templates[i]);
    for (std::int32_t i = 0; i < m_Doc.Patterns.Count(); ++i) flatten(m_Doc.Patterns[i]);
    if (m_Doc.ImageList)
      for (std::int32_t i = 0; i < m_Doc.ImageList->Count(); ++i)
        if (CPDFImage* image = m_Doc.ImageList->At(i)) image->OC = nullptr;
    if (m_Doc.Form)
      for (std::int32_t i = 0; i < m_Doc.Form->FieldCount(); ++i)
        if (CPDFBaseField* field = m_Doc.Form->At(i)) field->OC = nullptr;
  }

  CPDF& m_PDF;
  CPDFDocument& m_Doc;
  TConformanceState m_State;
  std::int32_t m_SavedVersion = 0;
  std::uint32_t m_SavedErrorMode = 0;
  // The colour spaces whose colorant names were checked: handles below it.
  std::int32_t m_SpacesNamed = 0;
  std::set<const void*> m_CopiedSpacesNamed;
  // The level whose list of allowed actions applies: normalisation allows
  // the actions of PDF/A-1, transitions included.
  std::int32_t m_ActionLevel = ctPDFA_1b_2005;
  std::set<const CPDFTemplate*> m_Checked;
  // The device colours the annotations of the page being checked are
  // given in, counted with the colours of its content.
  std::uint32_t m_PageAnnotColours = 0;
  TImportedRewrite m_Imported;
  // The glyphs of the embedded font programs, read once per run.
  CFontGlyphStore m_Glyphs{nullptr};
};

std::int32_t CPDF::CheckConformance(std::int32_t type, std::int32_t options, const void* userData,
                                    TOnFontNotFoundProc onFontNotFound, TOnReplaceICCProfile onReplaceICCProfile) {
  if (!HasDocument() || !DocumentAlive()) return SetError(EngineErr::kNoPDFInMemory, "CheckConformance");
  if (m_OpenPage) {
    SetError(EngineErr::kOpenPage, "CheckConformance");
    const std::int32_t rc = EndPage();
    if (rc < 0) return rc;
  }
  if (type < ctPDFA_1b_2005 || type > ctZUGFeRD_Extended) return SetError(kEnumNotDefined, "CheckConformance");
  CConformanceRun run(*this, type, static_cast<std::uint32_t>(options), userData, onFontNotFound,
                      onReplaceICCProfile);
  return run.Run();
}

// Fonts are repaired by CheckConformance and the ReplaceFont operations;
// this entry of the interface does no work of its own.
std::int32_t CPDF::CheckAndRepairFonts() { return -1; }

} // namespace Tarvoni
