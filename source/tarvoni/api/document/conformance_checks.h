#pragma once

// The shared state of a conformance run and the checks of the resources
// that rewritten content uses: fonts must be embedded, PDF/A-1 allows no
// transparency, PostScript XObjects are counted, colour families are noted
// for the choice of the output intent.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "tarvoni/api/pdf_callbacks.h"

namespace DOCDRV {
class CBaseResource;
}

namespace Tarvoni {

class CPDF;
class CPDFDocument;
class CPDFResources;
class CPDFTemplate;
class CImportedValue;
class IPDFFileSpec;
class CPDFNavigation;

namespace conformance {

// Conformance types.
enum TConformanceType : std::int32_t {
  ctPDFA_1b_2005 = 0, ctNormalize = 1, ctPDFA_2b = 2, ctPDFA_3b = 3,
  ctZUGFeRD_Basic = 4, ctZUGFeRD_Comfort = 5, ctZUGFeRD_Extended = 6,
};

// Options of CheckConformance.
enum TConformanceOption : std::uint32_t {
  coEmbedSubsets = 0x1, coDeleteTransferFuncs = 0x2, coDeleteMultiMediaContents = 0x4,
  coDeleteActionsAndScripts = 0x8, coDeleteInvRenderingIntent = 0x10, coFlattenFormFields = 0x20,
  coReplaceV4ICCProfiles = 0x40, coDeleteEmbeddedFiles = 0x80, coDeleteOPIComments = 0x100,
  coDeleteSignatures = 0x200, coDeletePostscript = 0x400, coDeleteAlternateImages = 0x800,
  coReComprJPEG2000Images = 0x1000, coResolveOverprint = 0x2000, coDeleteAppEvents = 0x8000,
  coReplCCITTFaxWithFlate = 0x10000, coApplyExportState = 0x20000, coApplyPrintState = 0x40000,
  coDeleteReplies = 0x80000, coDeleteHalftones = 0x100000, coFlattenLayers = 0x200000,
  coDeletePresentation = 0x400000, coNoFontEmbedding = 0x10000000, coFlushPages = 0x20000000,
  coAllowDeviceSpaces = 0x40000000, coDefault = 0x10FFFF,
};

// Codes of the run ("%s: " message texts of the engine's table).
constexpr std::int32_t Code(std::uint32_t value) { return static_cast<std::int32_t>(value); }
constexpr std::int32_t kEnumNotDefined = Code(0xF7FFFF16);
constexpr std::int32_t kXFAForm = Code(0xDFFFFE98);
constexpr std::int32_t kLayers = Code(0xDFFFFECA);
constexpr std::int32_t kNameTooLong = Code(0xDFFFFE73);
constexpr std::int32_t kSignaturesDeleted = Code(0xFDFFFEBC);
constexpr std::int32_t kMetadataDeleted = Code(0xFDFFFE75);
constexpr std::int32_t kOPICommentsDeleted = Code(0xFDFFFEB0);
constexpr std::int32_t kOPIComments = Code(0xDFFFFE9E);
constexpr std::int32_t kMissingInvoice = Code(0xDFFFFE17);
constexpr std::int32_t kOverprintMode = Code(0xDFFFFE24);
constexpr std::int32_t kHalftones = Code(0xDFFFFE1F);
constexpr std::int32_t kTransferFunctions = Code(0xDFFFFECD);
constexpr std::int32_t kHalftonesDeleted = Code(0xFDFFFE1E);
constexpr std::int32_t kTransferDeleted = Code(0xFDFFFED1);
constexpr std::int32_t kFormFields = Code(0xDFFFFEC0);
constexpr std::int32_t kJavaScript = Code(0xDFFFFEC3);
constexpr std::int32_t kJavaScriptsDeleted = Code(0xFDFFFEC4);
constexpr std::int32_t kEmbeddedFiles = Code(0xDFFFFE9D);
constexpr std::int32_t kEmbeddedFilesDeleted = Code(0xFDFFFEB1);
constexpr std::int32_t kEmbeddingNotAllowed = Code(0xEFFFFEAB);
constexpr std::int32_t kProhibitedActions = Code(0xDFFFFEC5);
constexpr std::int32_t kActionsDeleted = Code(0xFDFFFEC6);
constexpr std::int32_t kProhibitedAnnots = Code(0xDFFFFEC7);
constexpr std::int32_t kProhibitedAnnotsDeleted = Code(0xFDFFFEC8);
constexpr std::int32_t kDamagedAnnotsDeleted = Code(0xFDFFFEBB);
constexpr std::int32_t kPostScriptXObjects = Code(0xDFFFFE7C);
constexpr std::int32_t kInterpolation = Code(0xDFFFFEC9);
constexpr std::int32_t kAlternateImage = Code(0xDFFFFE7E);
constexpr std::int32_t kPrintFlagsSet = Code(0xFDFFFED2);
constexpr std::int32_t kHiddenSignaturesShown = Code(0xFDFFFE9F);
constexpr std::int32_t kMultipleDeviceSpaces = Code(0xDFFFFED3);
constexpr std::int32_t kAnnot3D = Code(0xDFFFFEBF);
constexpr std::int32_t kDictLimit = Code(0xDFFFFE2D);
constexpr std::int32_t kJPXImage = Code(0xDFFFFEB7);
constexpr std::int32_t kTransparency = Code(0xDFFFFEC1);
constexpr std::int32_t kNonEmbeddedFont = Code(0xDFFFFECC);
constexpr std::int32_t kNonEmbeddedCIDFont = Code(0xDFFFFEBE);
constexpr std::int32_t kCanceled = Code(0xFDFFFF28);
constexpr std::int32_t kEncryptedConformance = Code(0xFBFFFEDF);
constexpr std::int32_t kUnsupportedICCVersion = Code(0xDFFFFEB9);
constexpr std::int32_t kConformanceUnknown = Code(0xDFFFFF97);
constexpr std::int32_t kColorantNamesChanged = Code(0xFDFFFE22);
constexpr std::int32_t kAppEvents = Code(0xFBFFFE23);
constexpr std::int32_t kIncompatibleGlyphMetrics = Code(0xDFFFFE69);
constexpr std::int32_t kMissingGlyph = Code(0xDFFFFECB);
constexpr std::int32_t kOpenTypeFont = Code(0xDFFFFEB3);
constexpr std::int32_t kNumberLimit = Code(0xDFFFFE82);
constexpr std::int32_t kNestingLimit = Code(0xDFFFFE80);
constexpr std::int32_t kPresentations = Code(0xDFFFFE1D);
constexpr std::int32_t kPresentationsDeleted = Code(0xFDFFFE1C);
constexpr std::int32_t kFormsTooDeep = Code(0xEFFFFED0);  // "Stack overflow!"
// "The OnReplaceICCProfile callback function must be set to convert this
// file successfully!": a form's group blends in a device space for which no
// ICC-based space can be had.
constexpr std::int32_t kNoReplacementSpace = Code(0xDFFFFE21);
// Forms drawn by forms: the deepest nesting a conversion follows.
constexpr int kMaxFormNesting = 50;

// Option bits of the content writer: paths ended by n are dropped;
// resources get new names of their kind.
constexpr std::uint32_t kWriterDeleteInvPaths = 0x40;
constexpr std::uint32_t kWriterNewLinkNames = 0x20;

// Colour-usage bits beside those of the content: some object paints in the
// device family without a default space of it, so the output intent must
// be of that family.
constexpr std::uint32_t kNeedsRGBIntent = 0x10000;
constexpr std::uint32_t kNeedsCMYKIntent = 0x20000;

struct TConformanceState {
  std::int32_t Type = 0;
  std::uint32_t Options = 0;
  std::uint32_t ColorUsage = 0;
  std::int32_t PrintFlagsSet = 0;
  std::int32_t DamagedAnnotsDeleted = 0;
  std::int32_t ActionsDeleted = 0;
  std::int32_t ProhibitedAnnotsDeleted = 0;
  std::int32_t PostScriptXObjects = 0;
  std::int32_t PresentationsDeleted = 0;
  std::int32_t ColorantNamesChanged = 0;
  // The caller's error mode; the steps run with every category aborting.
  std::uint32_t SavedErrorMode = 0;
  const void* UserData = nullptr;
  TOnFontNotFoundProc OnFontNotFound = nullptr;
  TOnReplaceICCProfile OnReplaceICCProfile = nullptr;
  CPDF* PDF = nullptr;
  // Fonts that passed the font rules: each is checked once.
  std::set<const void*> FontsDone;
  // Copied resource dictionaries whose fonts were checked.
  std::set<const void*> CopiedResourcesDone;
  std::int32_t CopiedNesting = 0;
  // Engine forms that copied resources draw, for the run to check.
  std::vector<CPDFTemplate*> CopiedForms;
};

// The PDF version a successful run leaves set.
std::int32_t TargetVersion(std::int32_t type) noexcept;
inline bool IsInvoice(std::int32_t type) noexcept { return type >= ctZUGFeRD_Basic && type <= ctZUGFeRD_Extended; }

// What the resource check found beside its verdict: forms to check too.
struct TResourceFindings {
  std::vector<CPDFTemplate*> Forms;
};

// Checks and repairs the fonts, graphics states, images, colour spaces and
// XObjects of one resource list; 0 or the code of the first obstacle.
std::int32_t CheckResources(CPDFResources& resources, TConformanceState& state, TResourceFindings& found);

// The resources that content kept as a copy of an input file's objects
// names (a tiling pattern, the glyph procedures of a Type 3 font): the
// fonts of its /Font resources and of its graphics states, its graphics
// states and images by the rules of the conversion, and the same of the
// forms and patterns it draws. 0 or the code of the first obstacle.
std::int32_t CheckCopiedResources(const CImportedValue& resources, TConformanceState& state);

// Whether a graphics state or image of a resource list (engine-made or
// taken over from an input file) asks for transparency: a soft mask, a
// constant alpha below 1 or a blend mode other than Normal.
bool IsTransparentResource(DOCDRV::CBaseResource* resource);

// Colour-usage bits of the device colour operators in an object's content,
// or in the bytes of a content stream.
std::uint32_t ContentColorUse(const CPDFTemplate& object);
std::uint32_t ContentBytesColorUse(const std::uint8_t* bytes, std::size_t size);

// What PDF/A limits in content: the deepest nesting of q, the largest
// magnitude of a real number and of an integer, LZW in inline images.
struct TContentLimits {
  std::int32_t SaveDepth = 0;
  double LargestReal = 0;
  double LargestInteger = 0;
  bool LZWInlineImage = false;  // an inline image that names the LZW filter
  bool InterpolatedInlineImage = false;  // an inline image with /I (/Interpolate) true
};
TContentLimits ContentBytesLimits(const std::uint8_t* bytes, std::size_t size);
// The limits of an object's content, its streams read as one.
TContentLimits ContentLimits(const CPDFTemplate& object);
// Under a PDF/A version, before pages up to endPage (and the forms and
// patterns not yet written) are written: their inline images compressed
// with LZW are stored anew with Flate; content that would keep one throws
// 0xDFFFFE83.
void RecodeLZWInlineImages(CPDF& pdf, CPDFDocument& doc, std::int32_t endPage);
// PDF/A: q nested at most 28 deep; real numbers within 32767 (PDF/A-1),
// integers within 2^31 - 1.
constexpr std::int32_t kMaxSaveDepth = 28;
constexpr double kMaxReal = 32767.0;
constexpr double kMaxInteger = 2147483647.0;

// Colour-usage bits of a colour space taken over from an input file.
std::uint32_t ImportedColorSpaceUse(const CImportedValue& space);

// Whether a dictionary taken over from an input file asks for
// transparency: a soft mask, a constant alpha below 1, a blend mode other
// than Normal, or a transparency group.
bool ImportedObjectTransparent(const CImportedValue& dict);

// The MIME type of a file-name extension (any case of ASCII letters), or
// null when the table has none.
const char* MimeTypeOfExtension(const std::string& extension);

// The file specification of the document's ZUGFeRD invoice (an embedded
// file named "ZUGFeRD-invoice.xml"), or null.
IPDFFileSpec* FindInvoice(CPDFNavigation& navigation);

// The PDF/A-3 repair of an attachment: relationship, MIME type, names and
// modification date.
void FixEmbeddedFile(IPDFFileSpec& spec, std::vector<IPDFFileSpec*>& catalogFiles);

} // namespace conformance
} // namespace Tarvoni
