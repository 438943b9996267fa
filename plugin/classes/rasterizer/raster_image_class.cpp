// The raster-image options class.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "classes/constant_rows.h"
#include "classes/main/constants/main_constant_groups.h"
#include "classes/class_records.h"
#include "classes/records/geometry_records.h"
#include "classes/records/matrix_records.h"
#include "classes/rasterizer/picture_target.h"
#include "classes/rasterizer/raster_image_records.h"
#include "classes/record_fields.h"
#include "host/host_entries.h"
#include "host/host_exceptions.h"
#include "tarvoni/api/pdf_operation_types.h"

namespace {

using Tarvoni::TRasterImageRecord;

// Declared ahead because the constructor, destructor and callbacks below need it, while its body
// needs TarvoniRasterImageZVKClass, which is built from those same functions.
RasterImageData* Data(HostObject object);

OMBRevent gRasterImageEvents[] = {
    {"UpdateWindow(r as TarvoniRectZVK, pic as variant) as integer", 0, {}},
};

// Allocates with nothrow so that a lack of memory becomes a host exception instead of a C++ one.
// The record then stays null, which PrepareRasterOptions and SyncRasterOptions check before they
// touch it.
void ConstructRasterImage(HostObject object) {
  RasterImageData* d = Data(object);
  if (!d) return;
  d->record = new (std::nothrow) TRasterImageRecord();
  if (!d->record)
    RaiseHostException("OutOfMemoryException", "Failed to allocate memory for raster image structure.");
}

// Gives up the host objects the options hold and frees the record. The bound target belongs to the
// rasterizer object, so its pointer is just cleared.
void DestroyRasterImage(HostObject object) {
  RasterImageData* d = Data(object);
  if (!d) return;
  ReleaseField(d->ClipRect);
  ReleaseField(d->Matrix);
  ReleaseField(d->PageSpace);
  ReleaseField(d->heldPicture);
  d->boundTarget = nullptr;
  delete d->record;
  d->record = nullptr;
}

float CoverageGetter(HostObject object, HostWord) {
  const RasterImageData* d = Data(object);
  return d ? d->UpdateOnImageCoverage : 0.0f;
}
void CoverageSetter(HostObject object, HostWord, float value) {
  if (RasterImageData* d = Data(object)) d->UpdateOnImageCoverage = value;
}

// The engine's update callbacks: the user data is the options object.
std::int32_t YieldCallback(void*, std::int32_t*) {
  host::OMBRYieldToZJ();
  return 0;
}

// Runs inside the engine's rendering when an UpdateWindow handler exists. The results are copied
// to the properties and the pixels to the picture before the handler is called, so the handler
// sees both up to date. Its return value goes back to the engine, or 0 when there is no handler.
std::int32_t UpdateCallback(void* user, std::int32_t* rect) {
  auto options = static_cast<HostObject>(user);
  RasterImageData* d = Data(options);
  if (!d) return 0;
  SyncRasterOptions(options);
  // Nothing is bound during RenderPageEx, so there is no picture to copy into and the handler gets
  // nil for it.
  if (d->boundTarget) {
    d->boundTarget->CopyRect(rect);
    d->boundTarget->PictureChanged();
  }
  std::int32_t result = 0;
  if (void* handler = UpdateWindowHandler(options)) result = RaiseUpdateWindow(options, handler, rect);
  // UpdateCallback takes the place of YieldCallback, so it has to yield itself.
  if (d->Yield) host::OMBRYieldToZJ();
  return result;
}

// Ties a property to the field of the same name by its offset in RasterImageData, so renaming a
// field also renames the property the host shows.
#define FIELD(name, type) FieldProperty(#name, type, offsetof(RasterImageData, name))
OMBRpropertyDefinition gRasterImageProperties[] = {
    FIELD(Flags, "Integer"),
    FIELD(DefScale, "Integer"),
    FIELD(InitWhite, "Boolean"),
    FIELD(FrameColor, "Integer"),
    FIELD(DrawFrameRect, "Boolean"),
    FIELD(UpdateOnPathCount, "Integer"),
    AccessorProperty("UpdateOnImageCoverage", "Single", EntryFunction(&CoverageGetter),
                     EntryFunction(&CoverageSetter), 0),
    FIELD(NumAnnots, "Integer"),
    FIELD(NumBezierCurves, "Integer"),
    FIELD(NumClipPaths, "Integer"),
    FIELD(NumFormFields, "Integer"),
    FIELD(NumGlyphs, "Integer"),
    FIELD(NumImages, "Integer"),
    FIELD(NumLineTo, "Integer"),
    FIELD(NumPaths, "Integer"),
    FIELD(NumPatterns, "Integer"),
    FIELD(NumRectangles, "Integer"),
    FIELD(NumRestoreGState, "Integer"),
    FIELD(NumSaveGState, "Integer"),
    FIELD(NumShadings, "Integer"),
    FIELD(NumSoftMasks, "Integer"),
    FIELD(NumTextRecords, "Integer"),
    FIELD(Matrix, "TarvoniMatrixZVK"),
    FIELD(Yield, "Boolean"),
    FIELD(ClipRect, "TarvoniRectZVK"),
    FIELD(PageSpace, "TarvoniMatrixZVK"),
};
#undef FIELD

// Default scalings and render flags.
auto gRasterImageConstants =
    MakeConstantTable<30>({main_constants::PageScaleConstants(), main_constants::RenderFlagConstants()});

}  // namespace

// Filled in during static initialization from the tables above. The counts are taken from the
// tables, so a new property or event row needs no change here.
OMBRclassDefinition TarvoniRasterImageZVKClass = [] {
  OMBRclassDefinition d = MakeClassDefinition("TarvoniRasterImageZVK", sizeof(RasterImageData));
  d.constructor = EntryFunction(&ConstructRasterImage);
  d.destructor = EntryFunction(&DestroyRasterImage);
  d.properties = gRasterImageProperties;
  d.propertyCount = CountOf(gRasterImageProperties);
  d.events = gRasterImageEvents;
  d.eventCount = CountOf(gRasterImageEvents);
  d.constants = gRasterImageConstants.data();
  d.constantCount = HostWord(gRasterImageConstants.size());
  return d;
}();

namespace {
RasterImageData* Data(HostObject object) { return RecordData<RasterImageData>(object, TarvoniRasterImageZVKClass); }
}  // namespace

RasterImageData* RasterImageOf(HostObject options) { return Data(options); }

// Fills the engine's record from the properties just before a rendering. A null record after a
// failed allocation is handed on inside the returned data, so callers test both the data and its
// record.
RasterImageData* PrepareRasterOptions(HostObject options) {
  RasterImageData* d = Data(options);
  if (!d || !d->record) return d;
  TRasterImageRecord& r = *d->record;
  r.StructSize = 220;
  r.Flags = static_cast<std::uint32_t>(d->Flags);
  r.DefScale = d->DefScale;
  r.InitWhite = d->InitWhite ? 1 : 0;
  r.FrameColor = static_cast<std::uint32_t>(d->FrameColor);
  r.DrawFrameRect = d->DrawFrameRect ? 1 : 0;
  r.UpdateOnPathCount = d->UpdateOnPathCount;
  r.UpdateOnImageCoverage = d->UpdateOnImageCoverage;
  r.NumAnnots = d->NumAnnots, r.NumBezierCurves = d->NumBezierCurves, r.NumClipPaths = d->NumClipPaths;
  r.NumFormFields = d->NumFormFields, r.NumGlyphs = d->NumGlyphs, r.NumImages = d->NumImages;
  r.NumLineTo = d->NumLineTo, r.NumPaths = d->NumPaths, r.NumPatterns = d->NumPatterns;
  r.NumRectangles = d->NumRectangles, r.NumRestoreGState = d->NumRestoreGState;
  r.NumSaveGState = d->NumSaveGState, r.NumShadings = d->NumShadings, r.NumSoftMasks = d->NumSoftMasks;
  r.NumTextRecords = d->NumTextRecords;
  // UpdateCallback casts this back to the options object; RenderPageMT replaces it for its own run
  // and puts it back.
  r.UserData = options;
  if (d->ClipRect) {
    const EngineIntRect c = HostRectToIntRect(d->ClipRect);
    r.ClipRect[0] = c.left, r.ClipRect[1] = c.top, r.ClipRect[2] = c.right, r.ClipRect[3] = c.bottom;
  } else {
    std::memset(r.ClipRect, 0, sizeof r.ClipRect);
  }
  static const double kIdentity[6] = {1, 0, 0, 1, 0, 0};
  // Without a matrix, or when its record is null, the engine gets the identity, which leaves
  // coordinates unchanged.
  const Tarvoni::TPDFMatrix* m = d->Matrix ? HostMatrixRecord(d->Matrix) : nullptr;
  if (m) {
    const double values[6] = {m->a, m->b, m->c, m->d, m->x, m->y};
    std::memcpy(r.Matrix, values, sizeof r.Matrix);
  } else {
    std::memcpy(r.Matrix, kIdentity, sizeof r.Matrix);
  }
  // The order matters: with both Yield and a handler, the second assignment wins, and
  // UpdateCallback does the yielding as well.
  if (d->Yield) r.OnUpdateWindow = &YieldCallback;
  if (UpdateWindowHandler(options)) r.OnUpdateWindow = &UpdateCallback;
  return d;
}

// Copies the engine's values back, from the given copy or from the options' own record. PageSpace
// is made anew as a host matrix, so the old object is released first; Matrix and ClipRect are
// inputs and are left alone.
void SyncRasterOptions(HostObject options, const TRasterImageRecord* from) {
  RasterImageData* d = Data(options);
  if (!d || !d->record) return;
  const TRasterImageRecord& r = from ? *from : *d->record;
  ReleaseField(d->PageSpace);
  const Tarvoni::TPDFMatrix space{r.PageSpace[0], r.PageSpace[1], r.PageSpace[2],
                                  r.PageSpace[3], r.PageSpace[4], r.PageSpace[5]};
  d->PageSpace = MatrixToHost(&space);
  d->Flags = static_cast<std::int32_t>(r.Flags);
  d->DefScale = r.DefScale;
  d->InitWhite = r.InitWhite != 0;
  d->FrameColor = static_cast<std::int32_t>(r.FrameColor);
  d->DrawFrameRect = r.DrawFrameRect != 0;
  d->UpdateOnPathCount = r.UpdateOnPathCount;
  d->UpdateOnImageCoverage = r.UpdateOnImageCoverage;
  d->NumAnnots = r.NumAnnots, d->NumBezierCurves = r.NumBezierCurves, d->NumClipPaths = r.NumClipPaths;
  d->NumFormFields = r.NumFormFields, d->NumGlyphs = r.NumGlyphs, d->NumImages = r.NumImages;
  d->NumLineTo = r.NumLineTo, d->NumPaths = r.NumPaths, d->NumPatterns = r.NumPatterns;
  d->NumRectangles = r.NumRectangles, d->NumRestoreGState = r.NumRestoreGState;
  d->NumSaveGState = r.NumSaveGState, d->NumShadings = r.NumShadings, d->NumSoftMasks = r.NumSoftMasks;
  d->NumTextRecords = r.NumTextRecords;
}

// Whatever was held before is released first, so passing null is enough to unbind. The lock taken
// here is separate from the target's own and keeps the picture alive for the handler's pic
// argument.
void BindRasterPicture(HostObject options, PictureTarget* target) {
  RasterImageData* d = Data(options);
  if (!d) return;
  ReleaseField(d->heldPicture);
  d->boundTarget = target;
  if (target && target->picture()) {
    d->heldPicture = target->picture();
    host::OMBRLockObject(d->heldPicture);
  }
}

void* UpdateWindowHandler(HostObject options) {
  return options ? host::GetEventInstance(options, &gRasterImageEvents[0]) : nullptr;
}

// A rectangle is skipped when a side is negative: {10, 5, 9, 5} is dropped since 9 < 10, while
// {10, 5, 10, 5} still reaches the handler. A null rectangle is passed on as nil.
std::int32_t RaiseUpdateWindow(HostObject options, void* handler, const std::int32_t* rect) {
  // The engine's update when nothing changed since the last one (its empty
  // rectangle, left beyond right) shows the handler nothing new.
  if (rect && (rect[2] < rect[0] || rect[3] < rect[1])) return 0;
  RasterImageData* d = Data(options);
  HostObject r = rect ? MakeHostRect2(rect) : nullptr;
  using Handler = std::int32_t (*)(HostObject, HostObject, HostObject);
  const std::int32_t result = reinterpret_cast<Handler>(handler)(options, r, d ? d->heldPicture : nullptr);
  if (r) host::OMBRUnlockObject(r);
  return result;
}

std::vector<ConstantGroup> RasterImageConstantRows() {
  return {main_constants::PageScaleConstants(), main_constants::RenderFlagConstants()};
}
