// The rasterizer and its raster-image options.
#include "classes/class_records.h"

namespace {

// Members that take or hand out host pictures are console-safe only on
// hosts that can give plug-ins pictures in console applications.
OMBRpropertyDefinition gRasterizerProperties[] = {
    {nullptr, "Pic", "Picture", 2 | kFlagMarkConsoleSafe, nullptr, nullptr, 0, nullptr, 0, nullptr, 0, nullptr},
};

OMBRmethodDefinition gRasterizerMethods[] = {
    {nullptr, nullptr, "AttachImageBuffer(Pic as Picture) as boolean", kFlagMarkConsoleSafe, 0, nullptr},
    {nullptr, nullptr, "AddRasImage(Filter as Integer) as boolean", kFlagMarkConsoleSafe, 0, nullptr},
};

}  // namespace

OMBRclassDefinition TarvoniRasterizerZVKClass = [] {
  OMBRclassDefinition d = MakeClassDefinition("TarvoniRasterizerZVK", 0);
  d.properties = gRasterizerProperties;
  d.propertyCount = CountOf(gRasterizerProperties);
  d.methods = gRasterizerMethods;
  d.methodCount = CountOf(gRasterizerMethods);
  return d;
}();

OMBRclassDefinition TarvoniRasterImageZVKClass = MakeClassDefinition("TarvoniRasterImageZVK", 0);
