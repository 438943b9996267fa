// The rasterizer and its raster-image options. Page rendering is not part
// of the engine yet: the rasterizer's methods raise the missing-function
// exception until it is.
#include <cstddef>
#include <cstdint>

#include "classes/class_records.h"
#include "classes/missing_function.h"

namespace {

// Instance data of a rasterizer object. The host reads the bound picture
// itself (property Pic); nothing binds one until rendering exists, so it
// reads nil.
struct RasterizerInstanceData {
  HostPicture pic;
};

bool AttachImageBufferEntry(HostObject, HostPicture) { return MissingFunction<bool>("AttachImageBuffer"); }
bool AddRasImageEntry(HostObject, std::int32_t /*filter*/) { return MissingFunction<bool>("AddRasImage"); }

// Members that take or hand out host pictures are console-safe only on
// hosts that can give plug-ins pictures in console applications.
OMBRpropertyDefinition gRasterizerProperties[] = {
    {nullptr, "Pic", "Picture", 2 | kFlagMarkConsoleSafe, HostAccessesField(), nullptr,
     offsetof(RasterizerInstanceData, pic), nullptr, 0, nullptr, 0, nullptr},
};

OMBRmethodDefinition gRasterizerMethods[] = {
    {EntryFunction(&AttachImageBufferEntry), nullptr, "AttachImageBuffer(Pic as Picture) as boolean", kFlagMarkConsoleSafe, 0, nullptr},
    {EntryFunction(&AddRasImageEntry), nullptr, "AddRasImage(Filter as Integer) as boolean", kFlagMarkConsoleSafe, 0, nullptr},
};

// Pixel formats of the rasterizer's output.
OMBRconstant gRasterizerConstants[] = {
    {"pxf1Bit", 0, 0, 0, 0},
    {"pxfGray", 0, 1, 0, 0},
    {"pxfRGB", 0, 2, 0, 0},
    {"pxfBGR", 0, 3, 0, 0},
    {"pxfRGBA", 0, 4, 0, 0},
    {"pxfBGRA", 0, 5, 0, 0},
    {"pxfARGB", 0, 6, 0, 0},
    {"pxfABGR", 0, 7, 0, 0},
    {"pxfGrayA", 0, 8, 0, 0},
    {"pxfCMYK", 0, 9, 0, 0},
    {"pxfCMYKA", 0, 10, 0, 0},
};

// Default scalings and render flags.
OMBRconstant gRasterImageConstants[] = {
    {"psFitWidth", 0, 0, 0, 0},
    {"psFitHeight", 0, 1, 0, 0},
    {"psFitBest", 0, 2, 0, 0},
    {"rfDefault", 0, 0, 0, 0},
    {"rfScaleToMediaBox", 0, 1, 0, 0},
    {"rfIgnoreCropBox", 0, 2, 0, 0},
    {"rfClipToArtBox", 0, 4, 0, 0},
    {"rfClipToBleedBox", 0, 8, 0, 0},
    {"rfClipToTrimBox", 0, 16, 0, 0},
    {"rfExclAnnotations", 0, 32, 0, 0},
    {"rfExclFormFields", 0, 64, 0, 0},
    {"rfSkipUpdateBG", 0, 128, 0, 0},
    {"rfRotate90", 0, 256, 0, 0},
    {"rfRotate180", 0, 512, 0, 0},
    {"rfRotate270", 0, 1024, 0, 0},
    {"rfInitBlack", 0, 2048, 0, 0},
    {"rfCompositeWhite", 0, 4096, 0, 0},
    {"rfExclPageContent", 0, 8192, 0, 0},
    {"rfExclButtons", 0, 16384, 0, 0},
    {"rfExclCheckBoxes", 0, 32768, 0, 0},
    {"rfExclComboBoxes", 0, 65536, 0, 0},
    {"rfExclListBoxes", 0, 131072, 0, 0},
    {"rfExclTextFields", 0, 262144, 0, 0},
    {"rfExclSigFields", 0, 524288, 0, 0},
    {"rfScaleToBBox", 0, 1048576, 0, 0},
    {"rfDisableAAClipping", 0, 2097152, 0, 0},
    {"rfDisableAAText", 0, 4194304, 0, 0},
    {"rfDisableAAVector", 0, 8388608, 0, 0},
    {"rfDisableAntiAliasing", 0, 14680064, 0, 0},
    {"rfDisableBiLinearFilter", 0, 16777216, 0, 0},
};

}  // namespace

OMBRclassDefinition TarvoniRasterizerZVKClass = [] {
  OMBRclassDefinition d = MakeClassDefinition("TarvoniRasterizerZVK", sizeof(RasterizerInstanceData));
  d.properties = gRasterizerProperties;
  d.propertyCount = CountOf(gRasterizerProperties);
  d.methods = gRasterizerMethods;
  d.methodCount = CountOf(gRasterizerMethods);
  d.constants = gRasterizerConstants;
  d.constantCount = CountOf(gRasterizerConstants);
  return d;
}();

OMBRclassDefinition TarvoniRasterImageZVKClass = [] {
  OMBRclassDefinition d = MakeClassDefinition("TarvoniRasterImageZVK", 0);
  d.constants = gRasterImageConstants;
  d.constantCount = CountOf(gRasterImageConstants);
  return d;
}();
