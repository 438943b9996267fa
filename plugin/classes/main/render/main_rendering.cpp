// The render members of TarvoniZVK (this folder): pages into host pictures
// (here), into image files (main_render_files), page comparison, printing,
// and the rasterizer's text hook as an event (raster_text_bridge).
//
// Page rendering into host pictures, as the main document class offers it:
// into a picture the caller gives, or into a new one of a given size or of
// the page's size.
#include "classes/main/render/main_rendering.h"

#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "classes/main/main_frame.h"
#include "classes/records/matrix_records.h"
#include "classes/rasterizer/picture_target.h"
#include "host/host_entries.h"
#include "host/plugin_memory.h"
#include "tarvoni/api/pdf_caller_records.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/api/pdf_flat_rasterizers.h"
#include "tarvoni/render/render_options.h"

namespace {

// This value and kHostPixelsRGB have to describe the same row layout: the rasterizer writes the
// buffer in the first format and the host reads it in the second.
constexpr std::int32_t kRGB = 2;          // the engine's pixel format pxfRGB
constexpr HostWord kHostPixelsRGB = 1;    // the host's pixel type of 24-bit RGB rows

// Both render paths get their options here. Without a matrix object, or when HostMatrixRecord
// gives no record for it, the Matrix field keeps what the record's constructor put there.
Tarvoni::TRasterImageRecord PictureOptions(std::int32_t defScale, HostObject matrix) {
  Tarvoni::TRasterImageRecord o;
  o.DefScale = defScale;
  o.InitWhite = 1;
  if (const Tarvoni::TPDFMatrix* m = matrix ? HostMatrixRecord(matrix) : nullptr) {
    // The engine's array takes the matrix in the order a, b, c, d, x, y, so the offsets land in
    // Matrix[4] and Matrix[5].
    const double values[6] = {m->a, m->b, m->c, m->d, m->x, m->y};
    for (int i = 0; i < 6; ++i) o.Matrix[i] = values[i];
  }
  return o;
}

// Keeps the document object alive for the call.
class ObjectLock {
 public:
  // The lock is taken here and given back in the destructor, so each return after the declaration
  // unlocks the object without further code.
  explicit ObjectLock(HostObject object) : object_(object) { host::OMBRLockObject(object_); }
  ~ObjectLock() { host::OMBRUnlockObject(object_); }
  // A copy would unlock the same object a second time, so copying is ruled out.
  ObjectLock(const ObjectLock&) = delete;
  ObjectLock& operator=(const ObjectLock&) = delete;

 private:
  HostObject object_;
};

// The rasterizer draws straight into the target's buffer, so size, stride and format all come from
// the target, which must stay attached until this returns. False means that no rasterizer could be
// made or that the page failed to render.
bool RenderIntoTarget(Tarvoni::IPDF* engine, Tarvoni::CPDFPage* page, PictureTarget& target,
                      Tarvoni::TRasterImageRecord& options) {
  Tarvoni::RasterizerHandle rasterizer =
      Tarvoni::CreateRasterizer(engine, nullptr, target.renderBuffer(), std::uint32_t(target.width()),
                                std::uint32_t(target.height()), target.renderStride(), target.renderFormat());
  if (!rasterizer) return false;
  const bool rendered = Tarvoni::RenderPage(engine, page, rasterizer, &options) != 0;
  // The rasterizer goes before the result is returned, after a failed render as well, and before
  // the caller touches the target again.
  Tarvoni::DeleteRasterizer(&rasterizer);
  return rendered;
}

bool RenderPageToPictureEntry(HostObject self, std::int32_t pageNum, HostPicture picture, std::int32_t defScale,
                              HostObject matrix) {
  MainCall call(self, "RenderPageToPicture");
  call.trace.LogInt64(pageNum, "PageNum");
  call.trace.LogPicture(picture, "pic");
  call.trace.LogInt64(defScale, "DefScale");
  call.trace.LogPointer(matrix, "matrix");
  Tarvoni::IPDF* engine = call.Engine();
  if (!engine) return false;
  // The engine is tested first, so a document without one returns false and a nil picture raises
  // no exception there.
  if (!picture) {
    RaiseNilObjectException("Picture is nil");
    return false;
  }
  ObjectLock lock(self);
  Tarvoni::CPDFPage* page = Tarvoni::GetPageObject(engine, pageNum);
  if (!page) return call.ResultBool(0);
  PictureTarget target;
  bool result = false;
  // A picture that cannot be attached is no exception: result stays false and is reported like a
  // failed render.
  if (target.Attach(picture)) {
    Tarvoni::TRasterImageRecord options = PictureOptions(defScale, matrix);
    result = RenderIntoTarget(engine, page, target, options);
    if (result) {
      // Both calls wait for a successful render; after a failure the target is dropped without
      // them.
      target.CopyRect(nullptr);
      target.PictureChanged();
    }
  }
  return call.ResultBool(result);
}

// Shared end of both RenderPagePicture entries. The caller opens the MainCall and traces the
// arguments, and this function reports the result through it. A bad size, a missing page, no
// memory, no rasterizer or a failed render all give a null picture.
HostPicture RenderSized(MainCall& call, HostObject self, std::int32_t pageNum, std::int32_t width,
                        std::int32_t height, std::int32_t defScale, HostObject matrix) {
  // The later casts of width and height to unsigned rely on this test; a width of -1 would
  // otherwise become 4294967295.
  if (width <= 0 || height <= 0) return call.ResultObject(nullptr);
  Tarvoni::IPDF* engine = call.Engine();
  if (!engine) return nullptr;
  ObjectLock lock(self);
  Tarvoni::CPDFPage* page = Tarvoni::GetPageObject(engine, pageNum);
  if (!page) return call.ResultObject(nullptr);
  // The page is drawn into 24-bit RGB rows without gaps, from which the host
  // makes the picture; no picture pixels need to be lent by the host. Sizes
  // beyond what plug-in memory takes give no buffer.
  const std::int64_t rowBytes = 3 * std::int64_t(width);
  // The size is computed in 64 bits: 50000 by 50000 pixels need 150000 bytes a row and 7500000000
  // bytes in all, more than 32 bits hold. The unique_ptr hands the memory to PluginFree on each
  // way out.
  std::unique_ptr<void, void (*)(void*)> buffer(PluginAlloc(rowBytes * std::int64_t(height)), &PluginFree);
  if (!buffer) return call.ResultObject(nullptr);
  Tarvoni::RasterizerHandle rasterizer =
      Tarvoni::CreateRasterizer(engine, nullptr, buffer.get(), std::uint32_t(width), std::uint32_t(height),
                                std::int32_t(rowBytes), kRGB);
  if (!rasterizer) return call.ResultObject(nullptr);
  Tarvoni::TRasterImageRecord options = PictureOptions(defScale, matrix);
  HostPicture picture = nullptr;
  // The picture is built while the buffer still exists, since the buffer is freed when the
  // function returns. A failed render leaves picture null.
  if (Tarvoni::RenderPage(engine, page, rasterizer, &options) != 0)
    picture = host::OMBRBuildPictureFromBuffer(width, height, kHostPixelsRGB, buffer.get(), HostWord(rowBytes));
  Tarvoni::DeleteRasterizer(&rasterizer);
  return call.ResultObject(picture);
}

HostPicture RenderPagePictureSizedEntry(HostObject self, std::int32_t pageNum, std::int32_t width, std::int32_t height,
                                        std::int32_t defScale, HostObject matrix) {
  MainCall call(self, "RenderPagePicture");
  call.trace.LogInt64(pageNum, "PageNum");
  call.trace.LogInt64(width, "tWidth");
  call.trace.LogInt64(height, "tHeight");
  call.trace.LogInt64(defScale, "DefScale");
  call.trace.LogPointer(matrix, "matrix");
  return RenderSized(call, self, pageNum, width, height, defScale, matrix);
}

// Works out the page's own size, then goes on as if the caller had asked for that size with
// DefScale 2 and no matrix.
HostPicture RenderPagePictureEntry(HostObject self, std::int32_t pageNum) {
  MainCall call(self, "RenderPagePictureAuto");
  call.trace.LogInt64(pageNum, "PageNum");
  Tarvoni::IPDF* engine = call.Engine();
  if (!engine) return nullptr;
  ObjectLock lock(self);
  Tarvoni::CPDFPage* page = Tarvoni::GetPageObject(engine, pageNum);
  if (!page) return call.ResultObject(nullptr);
  Tarvoni::TPDFRect box{};
  // Box 2 is tried first and box 4 when the first is missing or has no positive width. The height
  // is not tested here; RenderSized turns down one that is zero or negative.
  if (!Tarvoni::GetPageBBox(page, 2, &box) || !(box.x2 - box.x1 > 0)) {
    // Clears what the first query may have left, so that the second starts from an empty
    // rectangle.
    box = Tarvoni::TPDFRect{};
    if (!Tarvoni::GetPageBBox(page, 4, &box) || !(box.x2 - box.x1 > 0)) return call.ResultObject(nullptr);
  }
  // Fractions are cut off, not rounded: a box from 0, 0 to 595.28, 841.89 gives 595 by 841. A
  // width below 1 becomes 0 and RenderSized refuses it.
  std::int32_t width = static_cast<std::int32_t>(box.x2 - box.x1);
  std::int32_t height = static_cast<std::int32_t>(box.y2 - box.y1);
  const std::int32_t rotation = Tarvoni::GetPageOrientation(page);
  // A quarter turn in either direction exchanges the sides, so 595 by 841 becomes 841 by 595.
  // Orientations such as 0 and 180 keep them.
  if (rotation == 90 || rotation == 270 || rotation == -90 || rotation == -270) std::swap(width, height);
  // This call ends without a result of its own; the picture is reported by the second MainCall,
  // which is traced like a call of the sized method.
  call.Finish();
  MainCall sized(self, "RenderPagePicture");
  sized.trace.LogInt64(pageNum, "PageNum");
  sized.trace.LogInt64(width, "tWidth");
  sized.trace.LogInt64(height, "tHeight");
  sized.trace.LogInt64(2, "DefScale");
  sized.trace.LogPointer(nullptr, "matrix");
  return RenderSized(sized, self, pageNum, width, height, 2, nullptr);
}

}  // namespace

// The entry without a size is the one behind the plain name; the one with a size, which traces
// itself as RenderPagePicture, is behind the Sized wrapper.
void* Wrapper_RenderPagePicture() { return EntryFunction(&RenderPagePictureEntry); }
void* Wrapper_RenderPagePictureSized() { return EntryFunction(&RenderPagePictureSizedEntry); }
void* Wrapper_RenderPageToPicture() { return EntryFunction(&RenderPageToPictureEntry); }
