// Constants of TarvoniZVK: import flags, raw images, parse flags, submit
// flags, viewer preferences, signatures, CMaps, bookmarks and bounding boxes.
// Each row names the engine constant whose value the host constant of the
// same name carries (the name without its namespace, or the host name and
// the engine constant where the engine names it differently).
#include "classes/main/constants/main_constant_groups.h"

#include "tarvoni/api/navigation_errors.h"
#include "tarvoni/api/pdf_navigation_types.h"
#include "tarvoni/api/pdf_settings_types.h"
#include "tarvoni/api/pdf_signing_types.h"
#include "tarvoni/document/pdf_catalog.h"
#include "tarvoni/fonts/pdf_cmap_catalogue.h"
#include "tarvoni/forms/pdf_form_types.h"
#include "tarvoni/images/pdf_image.h"
#include "tarvoni/import/pdf_file.h"
#include "tarvoni/interpreter/bbox/pdf_compute_bbox.h"
#include "tarvoni/metafile/emf_converter.h"

namespace main_constants {

namespace {

// The position of a row matters as well as its content, since rows are copied into the class table
// in this order; families that share a prefix are therefore not always next to each other, as with
// the mf rows among the if rows. The number of rows counts towards kMainClassConstantCount, which
// has to change with it. If the groups together fill all 1111 bare places, one more row here
// without raising that constant pushes the last row of the final group out of the table, and one
// row fewer leaves an empty entry at the end.
const ConstantRow kRows[] = {
    TARVONI_CONSTANT(Tarvoni::ifImportAll),
    TARVONI_CONSTANT(Tarvoni::ifContentOnly),
    TARVONI_CONSTANT(Tarvoni::ifNoContent),
    TARVONI_CONSTANT(Tarvoni::ifCatalogAction),
    TARVONI_CONSTANT(Tarvoni::mfClipRclBounds),
    TARVONI_CONSTANT(Tarvoni::mfDisableRasterEMF),
    TARVONI_CONSTANT(Tarvoni::mfNoBBoxCheck),
    TARVONI_CONSTANT(Tarvoni::ifPageActions),
    TARVONI_CONSTANT(Tarvoni::ifBookmarks),
    TARVONI_CONSTANT(Tarvoni::ifArticles),
    TARVONI_CONSTANT(Tarvoni::ifPageLabels),
    TARVONI_CONSTANT(Tarvoni::ifThumbs),
    TARVONI_CONSTANT(Tarvoni::ifTranspGroups),
    TARVONI_CONSTANT(Tarvoni::ifSeparationInfo),
    TARVONI_CONSTANT(Tarvoni::ifBoxColorInfo),
    TARVONI_CONSTANT(Tarvoni::ifStructureTree),
    TARVONI_CONSTANT(Tarvoni::ifTransition),
    TARVONI_CONSTANT(Tarvoni::ifSearchIndex),
    TARVONI_CONSTANT(Tarvoni::ifJavaScript),
    TARVONI_CONSTANT(Tarvoni::ifJSActions),
    TARVONI_CONSTANT(Tarvoni::ifDocInfo),
    TARVONI_CONSTANT(Tarvoni::ifEnumFonts),
    TARVONI_CONSTANT(Tarvoni::ifAllPageObjects),
    TARVONI_CONSTANT(Tarvoni::if2MergeLayers),
    TARVONI_CONSTANT(Tarvoni::cbUnknown),
    TARVONI_CONSTANT(Tarvoni::cbChecked),
    TARVONI_CONSTANT(Tarvoni::cbUnChecked),
    TARVONI_CONSTANT(Tarvoni::ifAllAnnots),
    TARVONI_CONSTANT(Tarvoni::ifFreeText),
    TARVONI_CONSTANT(Tarvoni::ifTextAnnot),
    TARVONI_CONSTANT(Tarvoni::ifLink),
    TARVONI_CONSTANT(Tarvoni::ifStamp),
    TARVONI_CONSTANT(Tarvoni::if3DAnnot),
    TARVONI_CONSTANT(Tarvoni::ifOtherAnnots),
    TARVONI_CONSTANT(Tarvoni::ifFormFields),
    TARVONI_CONSTANT(Tarvoni::ifEmbeddedFiles),
    TARVONI_CONSTANT(Tarvoni::ifFileCollections),
    TARVONI_CONSTANT(Tarvoni::ifPrepareForPDFA),
    TARVONI_CONSTANT(Tarvoni::rifByteAligned),
    TARVONI_CONSTANT(Tarvoni::rifRGBData),
    TARVONI_CONSTANT(Tarvoni::rifCMYKData),
    TARVONI_CONSTANT(Tarvoni::pfNone),
    TARVONI_CONSTANT(Tarvoni::pfDecomprAllImages),
    TARVONI_CONSTANT(Tarvoni::pfNoJPXDecode),
    TARVONI_CONSTANT(Tarvoni::pfDitherImagesToBW),
    TARVONI_CONSTANT(Tarvoni::pfConvImagesToGray),
    TARVONI_CONSTANT(Tarvoni::pfConvImagesToRGB),
    TARVONI_CONSTANT(Tarvoni::pfConvImagesToCMYK),
    TARVONI_CONSTANT(Tarvoni::pfImageInfoOnly),
    TARVONI_CONSTANT(Tarvoni::sfNone),
    TARVONI_CONSTANT(Tarvoni::sfExlude),
    TARVONI_CONSTANT(Tarvoni::sfInclNoValFields),
    TARVONI_CONSTANT(Tarvoni::sfHTML),
    TARVONI_CONSTANT(Tarvoni::sfGetMethod),
    TARVONI_CONSTANT(Tarvoni::sfSubmCoords),
    TARVONI_CONSTANT(Tarvoni::sfXML),
    TARVONI_CONSTANT(Tarvoni::sfInclAppSaves),
    TARVONI_CONSTANT(Tarvoni::sfInclAnnots),
    TARVONI_CONSTANT(Tarvoni::sfPDF),
    TARVONI_CONSTANT(Tarvoni::sfCanonicalFormat),
    TARVONI_CONSTANT(Tarvoni::sfExlNonUserAnnots),
    TARVONI_CONSTANT(Tarvoni::sfExlFKey),
    TARVONI_CONSTANT(Tarvoni::sfEmbedForm),
    TARVONI_CONSTANT(Tarvoni::vpUseNone),
    TARVONI_CONSTANT(Tarvoni::vpHideToolBar),
    TARVONI_CONSTANT(Tarvoni::vpHideMenuBar),
    TARVONI_CONSTANT(Tarvoni::vpHideWindowUI),
    TARVONI_CONSTANT(Tarvoni::vpFitWindow),
    TARVONI_CONSTANT(Tarvoni::vpCenterWindow),
    TARVONI_CONSTANT(Tarvoni::vpDisplayDocTitle),
    TARVONI_CONSTANT(Tarvoni::vpNonFullScrPageMode),
    TARVONI_CONSTANT(Tarvoni::vpDirection),
    TARVONI_CONSTANT(Tarvoni::vpViewArea),
    TARVONI_CONSTANT(Tarvoni::vpViewClip),
    TARVONI_CONSTANT(Tarvoni::vpPrintArea),
    TARVONI_CONSTANT(Tarvoni::vpPrintClip),
    TARVONI_CONSTANT(Tarvoni::avNone),
    TARVONI_CONSTANT(Tarvoni::avNonFullScrUseNone),
    TARVONI_CONSTANT(Tarvoni::avNonFullScrUseOutlines),
    TARVONI_CONSTANT(Tarvoni::avNonFullScrUseThumbs),
    TARVONI_CONSTANT(Tarvoni::avDirectionL2R),
    TARVONI_CONSTANT(Tarvoni::avDirectionR2L),
    TARVONI_CONSTANT(Tarvoni::avViewPrintArtBox),
    TARVONI_CONSTANT(Tarvoni::avViewPrintBleedBox),
    TARVONI_CONSTANT(Tarvoni::avViewPrintCropBox),
    TARVONI_CONSTANT(Tarvoni::avViewPrintMediaBox),
    TARVONI_CONSTANT(Tarvoni::avViewPrintTrimBox),
    TARVONI_CONSTANT(Tarvoni::avNonFullScrUseOC),
    TARVONI_CONSTANT(Tarvoni::htDetached),
    TARVONI_CONSTANT(Tarvoni::htSHA1),
    TARVONI_CONSTANT(Tarvoni::lcmDefault),
    TARVONI_CONSTANT(Tarvoni::lcmRecursive),
    TARVONI_CONSTANT(Tarvoni::lcmDelayed),
    TARVONI_CONSTANT(Tarvoni::AV_NONE),
    TARVONI_CONSTANT(Tarvoni::AV_ACCEPTED),
    TARVONI_CONSTANT(Tarvoni::AV_REJECTED),
    TARVONI_CONSTANT(Tarvoni::BMK_INSERT),
    TARVONI_CONSTANT(Tarvoni::BMK_ADD_CHILDREN),
    TARVONI_CONSTANT(Tarvoni::icfDefault),
    TARVONI_CONSTANT(Tarvoni::icfIgnoreVersion),
    TARVONI_CONSTANT(Tarvoni::icfReplaceAlways),
    TARVONI_CONSTANT(Tarvoni::mfIgnoreEmbFonts),
    TARVONI_CONSTANT(Tarvoni::mfDontSkipBackgrnd),
    TARVONI_CONSTANT(Tarvoni::mfUseSpoolFonts),
    TARVONI_CONSTANT(Tarvoni::cbfNone),
    TARVONI_CONSTANT(Tarvoni::cbfIgnoreWhiteAreas),
    TARVONI_CONSTANT(Tarvoni::cbfParse1BitImages),
    TARVONI_CONSTANT(Tarvoni::cbfParseGrayImages),
    TARVONI_CONSTANT(Tarvoni::cbfParseColorImages),
    TARVONI_CONSTANT(Tarvoni::cbfParseAllImages),
    TARVONI_CONSTANT(Tarvoni::if2Normalize),
    TARVONI_CONSTANT(Tarvoni::if2UseProxy),
    TARVONI_CONSTANT(Tarvoni::if2NoMetadata),
    TARVONI_CONSTANT(Tarvoni::if2DuplicateCheck),
};

}  // namespace

// The rows are private to this source file, so the table reaches them through this function alone.
// It is the ninth entry of kGroups, which places these rows after those of FormConstants and
// before those of StructureConstants; adding or removing a row shifts the index of everything
// behind it. The array has static storage, so the group can refer to it for as long as the program
// runs.
ConstantGroup ImportConstants() { return GroupOf(kRows); }

}  // namespace main_constants
