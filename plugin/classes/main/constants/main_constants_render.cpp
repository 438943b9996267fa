// Constants of TarvoniZVK: pixel formats, page scaling and render flags, and
// the activation settings of 3D annotations (the page-box mask of the render
// flags closes their run).
// Each row names the engine constant whose value the host constant of the
// same name carries (the name without its namespace, or the host name and
// the engine constant where the engine names it differently).
#include "classes/main/constants/main_constant_groups.h"

#include "image/encoder.h"
#include "tarvoni/annotations/media/pdf_3d_types.h"
#include "tarvoni/document/pdf_template.h"
#include "tarvoni/render/render_options.h"

namespace main_constants {

namespace {

// The pixel formats, page scalings and render flags are also the constants
// of the rasterizer and raster-image classes (classes/constant_rows.h).
const ConstantRow kPixelFormats[] = {
    TARVONI_CONSTANT(DOCDRV::pxf1Bit),
    TARVONI_CONSTANT(DOCDRV::pxfGray),
    TARVONI_CONSTANT(DOCDRV::pxfRGB),
    TARVONI_CONSTANT(DOCDRV::pxfBGR),
    TARVONI_CONSTANT(DOCDRV::pxfRGBA),
    TARVONI_CONSTANT(DOCDRV::pxfBGRA),
    TARVONI_CONSTANT(DOCDRV::pxfARGB),
    TARVONI_CONSTANT(DOCDRV::pxfABGR),
    TARVONI_CONSTANT(DOCDRV::pxfGrayA),
    TARVONI_CONSTANT(DOCDRV::pxfCMYK),
    TARVONI_CONSTANT(DOCDRV::pxfCMYKA),
};

const ConstantRow kPageScales[] = {
    TARVONI_CONSTANT(Tarvoni::psFitWidth),
    TARVONI_CONSTANT(Tarvoni::psFitHeight),
    TARVONI_CONSTANT(Tarvoni::psFitBest),
};

const ConstantRow kRenderFlags[] = {
    TARVONI_CONSTANT(Tarvoni::rfDefault),
    TARVONI_CONSTANT(Tarvoni::rfScaleToMediaBox),
    TARVONI_CONSTANT(Tarvoni::rfIgnoreCropBox),
    TARVONI_CONSTANT(Tarvoni::rfClipToArtBox),
    TARVONI_CONSTANT(Tarvoni::rfClipToBleedBox),
    TARVONI_CONSTANT(Tarvoni::rfClipToTrimBox),
    TARVONI_CONSTANT(Tarvoni::rfExclAnnotations),
    TARVONI_CONSTANT(Tarvoni::rfExclFormFields),
    TARVONI_CONSTANT(Tarvoni::rfSkipUpdateBG),
    TARVONI_CONSTANT(Tarvoni::rfRotate90),
    TARVONI_CONSTANT(Tarvoni::rfRotate180),
    TARVONI_CONSTANT(Tarvoni::rfRotate270),
    TARVONI_CONSTANT(Tarvoni::rfInitBlack),
    TARVONI_CONSTANT(Tarvoni::rfCompositeWhite),
    TARVONI_CONSTANT(Tarvoni::rfExclPageContent),
    TARVONI_CONSTANT(Tarvoni::rfExclButtons),
    TARVONI_CONSTANT(Tarvoni::rfExclCheckBoxes),
    TARVONI_CONSTANT(Tarvoni::rfExclComboBoxes),
    TARVONI_CONSTANT(Tarvoni::rfExclListBoxes),
    TARVONI_CONSTANT(Tarvoni::rfExclTextFields),
    TARVONI_CONSTANT(Tarvoni::rfExclSigFields),
    TARVONI_CONSTANT(Tarvoni::rfScaleToBBox),
    TARVONI_CONSTANT(Tarvoni::rfDisableAAClipping),
    TARVONI_CONSTANT(Tarvoni::rfDisableAAText),
    TARVONI_CONSTANT(Tarvoni::rfDisableAAVector),
    TARVONI_CONSTANT(Tarvoni::rfDisableAntiAliasing),
    TARVONI_CONSTANT(Tarvoni::rfDisableBiLinearFilter),
};

// The render flags' page-box mask, then the 3D activation settings.
const ConstantRow kRows[] = {
    TARVONI_CONSTANT(Tarvoni::rfClipBoxMask),
    TARVONI_CONSTANT(Tarvoni::TRANSP_3D_ANNOT),
    TARVONI_CONSTANT(Tarvoni::at3D_AppDefault),
    TARVONI_CONSTANT(Tarvoni::at3D_PageOpen),
    TARVONI_CONSTANT(Tarvoni::at3D_PageVisible),
    TARVONI_CONSTANT(Tarvoni::at3D_Explicit),
    TARVONI_CONSTANT(Tarvoni::dt3D_AppDefault),
    TARVONI_CONSTANT(Tarvoni::dt3D_PageClosed),
    TARVONI_CONSTANT(Tarvoni::dt3D_PageInvisible),
    TARVONI_CONSTANT(Tarvoni::dt3D_Explicit),
    TARVONI_CONSTANT(Tarvoni::di3D_AppDefault),
    TARVONI_CONSTANT(Tarvoni::di3D_UnInstantiated),
    TARVONI_CONSTANT(Tarvoni::di3D_Instantiated),
    TARVONI_CONSTANT(Tarvoni::di3D_Live),
    TARVONI_CONSTANT(Tarvoni::it3D_AppDefault),
    TARVONI_CONSTANT(Tarvoni::it3D_Instantiated),
    TARVONI_CONSTANT(Tarvoni::it3D_Live),
};

}  // namespace

ConstantGroup PixelFormatConstants() { return GroupOf(kPixelFormats); }
ConstantGroup PageScaleConstants() { return GroupOf(kPageScales); }
ConstantGroup RenderFlagConstants() { return GroupOf(kRenderFlags); }
ConstantGroup RenderConstants() { return GroupOf(kRows); }

}  // namespace main_constants
