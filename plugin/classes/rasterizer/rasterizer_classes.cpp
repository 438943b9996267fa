// The rasterizer classes (this folder): the rasterizer (here), the
// raster-image options (raster_image_class) and the host picture a render
// buffer is copied into (picture_target).
//
// The rasterizer class: an engine rasterizer drawing pages into a host
// picture (through a render buffer), into host memory blocks or into rows
// of its own. Each method checks its objects, calls one flat entry and
// traces; RenderPageMT renders on a worker thread.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <new>

#include "classes/constant_rows.h"
#include "classes/main/constants/main_constant_groups.h"
#include "classes/class_records.h"
#include "classes/main/main_frame.h"
#include "classes/records/page_records.h"
#include "classes/rasterizer/picture_target.h"
#include "classes/rasterizer/raster_image_records.h"
#include "classes/record_fields.h"
#include "host/call_trace.h"
#include "host/host_entries.h"
#include "host/host_exceptions.h"
#include "host/host_strings.h"
#include "host/plugin_memory.h"
#include "host/worker_thread_runner.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/api/pdf_flat_rasterizers.h"

namespace {

using Tarvoni::RasterizerHandle;

// Instance data of a rasterizer object. The host reads Pic, Handle and PDF
// itself.
struct RasterizerInstanceData {
  HostPicture pic;          // the bound picture (locked by the target)
  RasterizerHandle handle;  // owned
  HostObject pdf;           // locked while held
  PictureTarget* target;    // owned; null while no picture is bound
};

RasterizerInstanceData* Data(HostObject object);

Tarvoni::IPDF* EngineOf(HostObject pdf) { return pdf ? DocumentEngine(pdf) : nullptr; }

// Deleting the target runs its Release, which unlocks the picture. pic is a plain copy that the
// host reads for the Pic property, so it has to be cleared together with the target.
void ReleasePicture(RasterizerInstanceData& d) {
  delete d.target;
  d.target = nullptr;
  d.pic = nullptr;
}

// Binds a picture; true when the render buffer is ready.
bool BindPicture(RasterizerInstanceData& d, HostPicture pic) {
  // The old picture goes first. Its buffer is freed here, so a rasterizer drawing into it must
  // have been deleted already, or be given the new buffer right afterwards.
  ReleasePicture(d);
  d.target = new (std::nothrow) PictureTarget();
  if (!d.target) return false;
  // Attach locks a non-null picture even when it returns false, so pic may be stored in both
  // cases; the callers have ruled out nil before.
  const bool bound = d.target->Attach(pic);
  d.pic = pic;
  return bound;
}

// Swaps the held document for another. Taking the same document again returns early, since
// releasing it first could end the object's last lock. The lock keeps the document alive while the
// rasterizer made from its engine exists.
void HoldDocument(RasterizerInstanceData& d, HostObject pdf) {
  if (d.pdf == pdf) return;
  ReleaseField(d.pdf);
  d.pdf = pdf;
  if (pdf) host::OMBRLockObject(pdf);
}

void DeleteEngineRasterizer(RasterizerInstanceData& d) {
  if (d.handle) Tarvoni::DeleteRasterizer(&d.handle);
}

// The engine draws height rows of |scanline| bytes into the buffer and
// reads height row pointers from the table: blocks too small for them are
// refused (OutOfBoundsException naming the block and the method) before
// anything is written or read past their end.
bool BlocksHoldTheRows(HostMemoryBlock rows, HostMemoryBlock buffer, std::uint32_t height, std::int32_t scanline,
                       const char* method) {
  // Only the magnitude of the scanline counts: -400 with a height of 300 needs 400 * 300 = 120000
  // bytes. It is widened before it is negated, because the negative of the smallest 32-bit value
  // does not fit in 32 bits; its product with the largest height still fits in 64.
  const std::int64_t rowBytes = scanline < 0 ? -static_cast<std::int64_t>(scanline) : scanline;
  const std::int64_t bufferNeeds = rowBytes * static_cast<std::int64_t>(height);
  if (buffer && MemoryBlockSize(buffer) < bufferNeeds)
    return RaiseOutOfBoundsException(MemoryBlockSize(buffer), bufferNeeds, INT64_MAX, "Buffer", method), false;
  const std::int64_t rowsNeed = static_cast<std::int64_t>(sizeof(void*)) * static_cast<std::int64_t>(height);
  if (rows && MemoryBlockSize(rows) < rowsNeed)
    return RaiseOutOfBoundsException(MemoryBlockSize(rows), rowsNeed, INT64_MAX, "Rows", method), false;
  return true;
}

// Binds the picture first and then creates the rasterizer over the target's render buffer, with
// the size, stride and format the target worked out. The arguments are checked before anything is
// changed, so a nil picture or document leaves the object as it was.
void ConstructFromPicture(HostObject self, HostObject pdf, HostPicture pic) {
  CallTrace trace;
  trace.Begin("zjrasCreateRasterizerPic", pdf);
  trace.LogPointer(pdf, "pdf");
  trace.LogPicture(pic, "pic");
  trace.Flush();
  RasterizerInstanceData* d = Data(self);
  if (!d) return;
  if (!pic) return RaiseNilObjectException("Picture is nil.");
  Tarvoni::IPDF* engine = EngineOf(pdf);
  if (!engine) return RaiseNilObjectException("PDF is nil.");
  // A rasterizer must never outlive the buffer it draws into.
  DeleteEngineRasterizer(*d);
  // Without a render buffer, because of the kind of picture, its size or a lack of memory, no
  // rasterizer is created and no exception is raised here.
  if (!BindPicture(*d, pic)) return;
  d->handle = Tarvoni::CreateRasterizer(engine, nullptr, d->target->renderBuffer(), std::uint32_t(d->target->width()),
                                        std::uint32_t(d->target->height()), d->target->renderStride(),
                                        d->target->renderFormat());
  HoldDocument(*d, pdf);
}

void ConstructFromMemory(HostObject self, HostObject pdf, HostMemoryBlock rows, HostMemoryBlock buffer,
                         std::uint32_t width, std::uint32_t height, std::int32_t scanline, std::uint32_t pixFmt) {
  CallTrace trace;
  trace.Begin("zjrasCreateRasterizer", pdf);
  trace.LogPointer(pdf, "pdf");
  trace.LogMemoryBlock(rows, "Rows");
  trace.LogMemoryBlock(buffer, "Buffer");
  trace.LogUInt64(width, "Width");
  trace.LogUInt64(height, "Height");
  trace.LogInt64(scanline, "ScanlineLen");
  trace.LogUInt64(pixFmt, "PixelFormat");
  trace.Flush();
  RasterizerInstanceData* d = Data(self);
  if (!d) return;
  Tarvoni::IPDF* engine = EngineOf(pdf);
  if (!engine) return RaiseNilObjectException("PDF is nil.");
  // Refused blocks have raised their exception by now; an earlier rasterizer is still there
  // because it is deleted only after this check.
  if (!BlocksHoldTheRows(rows, buffer, height, scanline, "Constructor")) return;
  DeleteEngineRasterizer(*d);
  d->handle = Tarvoni::CreateRasterizer(
      engine, rows ? static_cast<unsigned char* const*>(host::memoryBlockGetPtr(rows)) : nullptr,
      buffer ? host::memoryBlockGetPtr(buffer) : nullptr, width, height, scanline, std::int32_t(pixFmt));
  HoldDocument(*d, pdf);
}

void ConstructFromDeviceContext(HostObject self, HostObject pdf, std::int32_t dc, std::uint32_t width,
                                std::uint32_t height, std::uint32_t pixFmt) {
  CallTrace trace;
  trace.Begin("zjrasCreateRasterizerEx", pdf);
  trace.LogPointer(pdf, "pdf");
  trace.LogInt64(dc, "DeviceContextHandle");
  trace.LogUInt64(width, "Width");
  trace.LogUInt64(height, "Height");
  trace.LogUInt64(pixFmt, "PixelFormat");
  trace.Flush();
  RasterizerInstanceData* d = Data(self);
  if (!d) return;
  if (!dc) return RaiseNilObjectException("DC is nil.");
  Tarvoni::IPDF* engine = EngineOf(pdf);
  if (!engine) return RaiseNilObjectException("PDF is nil.");
  DeleteEngineRasterizer(*d);
  // The handle comes as a signed 32-bit integer. Going through uint32_t keeps it from being
  // sign-extended on 64-bit systems: -2 becomes 0xFFFFFFFE and not 0xFFFFFFFFFFFFFFFE.
  d->handle = Tarvoni::CreateRasterizerEx(engine, std::uintptr_t(std::uint32_t(dc)), width, height, std::int32_t(pixFmt));
  HoldDocument(*d, pdf);
}

// Makes a picture of the given size and hands it to ConstructFromPicture, which writes its own
// trace entry and does the rest. The document is checked here already, so that no picture is made
// for a nil one.
void ConstructWithSize(HostObject self, HostObject pdf, std::int32_t width, std::int32_t height) {
  CallTrace trace;
  trace.Begin("zjrasCreateRasterizerPicWH", pdf);
  trace.LogPointer(pdf, "pdf");
  trace.LogInt64(width, "w");
  trace.LogInt64(height, "h");
  trace.Flush();
  if (!EngineOf(pdf)) return RaiseNilObjectException("PDF is nil.");
  HostPicture pic = width > 0 && height > 0 ? host::newPicture(width, height, 32) : nullptr;
  if (!pic) {
    char message[100];
    std::snprintf(message, sizeof message, "Failed to allocate picture of size %d x %d.", width, height);
    return RaiseHostException("OutOfMemoryException", message);
  }
  ConstructFromPicture(self, pdf, pic);
  host::OMBRUnlockObject(pic);  // the binding holds it
}

// The rasterizer goes first, since it draws into the target's buffer and was created from the
// document's engine. After that the document and the picture can be released.
void DestroyRasterizer(HostObject self) {
  RasterizerInstanceData* d = Data(self);
  if (!d) return;
  DeleteEngineRasterizer(*d);
  ReleaseField(d->pdf);
  ReleasePicture(*d);
}

// Ends a traced call that yields a Boolean. Paths that raise an exception return false without it,
// except in RenderPageMT, where the finish helper logs them too.
bool Result(CallTrace& trace, bool result) {
  trace.LogBool(result, "Result");
  trace.Flush();
  return result;
}

// Exchanges the picture under an existing rasterizer. BindPicture frees the old render buffer and
// makes the new one, and AttachImageBuffer then points the rasterizer at the new memory, so the
// two steps belong together.
bool AttachPicture(HostObject self, HostPicture pic) {
  RasterizerInstanceData* d = Data(self);
  CallTrace trace;
  trace.Begin("zjrasAttachImageBufferPic", d ? d->pdf : nullptr);
  trace.LogPicture(pic, "pic");
  trace.Flush();
  if (!d) return false;
  if (!pic) return RaiseNilObjectException("Picture is nil."), false;
  if (!EngineOf(d->pdf)) return RaiseNilObjectException("PDF is nil."), false;
  bool result = false;
  if (BindPicture(*d, pic))
    result = Tarvoni::AttachImageBuffer(d->handle, nullptr, d->target->renderBuffer(), std::uint32_t(d->target->width()),
                                        std::uint32_t(d->target->height()), d->target->renderStride()) != 0;
  // The earlier buffer is gone: a rasterizer left pointing at it would draw
  // into freed memory.
  if (!result) DeleteEngineRasterizer(*d);
  return Result(trace, result);
}

bool AttachMemory(HostObject self, HostMemoryBlock rows, HostMemoryBlock buffer, std::uint32_t width,
                  std::uint32_t height, std::int32_t scanline, std::uint32_t pixFmt) {
  RasterizerInstanceData* d = Data(self);
  CallTrace trace;
  trace.Begin("zjrasAttachImageBuffer", d ? d->pdf : nullptr);
  trace.LogMemoryBlock(rows, "Rows");
  trace.LogMemoryBlock(buffer, "Buffer");
  trace.LogUInt64(width, "Width");
  trace.LogUInt64(height, "Height");
  trace.LogInt64(scanline, "ScanlineLen");
  trace.LogUInt64(pixFmt, "PixelFormat");
  trace.Flush();
  if (!d) return false;
  if (!EngineOf(d->pdf)) return RaiseNilObjectException("PDF is nil."), false;
  if (!BlocksHoldTheRows(rows, buffer, height, scanline, "AttachImageBuffer")) return false;
  // A bound picture stays bound (and keeps its render buffer) until another
  // picture is attached or the object ends.
  const bool result =
      Tarvoni::AttachImageBuffer(d->handle, rows ? static_cast<unsigned char* const*>(host::memoryBlockGetPtr(rows)) : nullptr,
                                 buffer ? host::memoryBlockGetPtr(buffer) : nullptr, width, height, scanline) != 0;
  return Result(trace, result);
}

bool AddRasImageEntry(HostObject self, std::int32_t filter) {
  RasterizerInstanceData* d = Data(self);
  CallTrace trace;
  trace.Begin("zjpdfAddRasImage", d ? d->pdf : nullptr);
  trace.LogInt64(filter, "Filter");
  trace.Flush();
  if (!d) return false;
  Tarvoni::IPDF* engine = EngineOf(d->pdf);
  if (!engine) return RaiseNilObjectException("PDF is nil."), false;
  if (!d->handle) return RaiseNilObjectException("Rasterizer is nil."), false;
  return Result(trace, Tarvoni::AddRasImage(engine, d->handle, filter) != 0);
}

bool ResizeBitmapEntry(HostObject self, std::int32_t dc, std::int32_t width, std::int32_t height) {
  RasterizerInstanceData* d = Data(self);
  CallTrace trace;
  trace.Begin("zjrasResizeBitmap", d ? d->pdf : nullptr);
  trace.LogInt64(dc, "DeviceContextHandle");
  trace.LogInt64(width, "Width");
  trace.LogInt64(height, "Height");
  trace.Flush();
  if (!d) return false;
  if (!dc) return RaiseNilObjectException("DC is nil."), false;
  if (!d->pdf) return RaiseNilObjectException("PDF is nil."), false;
  if (!d->handle) return RaiseNilObjectException("Rasterizer is nil."), false;
  return Result(trace, Tarvoni::ResizeBitmap(d->handle, std::uintptr_t(std::uint32_t(dc)), width, height) != 0);
}

void RedrawEntry(HostObject self, std::int32_t dc, std::int32_t x, std::int32_t y) {
  RasterizerInstanceData* d = Data(self);
  CallTrace trace;
  trace.Begin("zjrasRedraw", d ? d->pdf : nullptr);
  trace.LogInt64(dc, "DeviceContextHandle");
  trace.LogInt64(x, "DestX");
  trace.LogInt64(y, "DestY");
  trace.Flush();
  if (!d) return;
  if (!dc) return RaiseNilObjectException("DC is nil.");
  if (!d->pdf) return RaiseNilObjectException("PDF is nil.");
  if (!d->handle) return RaiseNilObjectException("Rasterizer is nil.");
  Tarvoni::Redraw(d->handle, std::uintptr_t(std::uint32_t(dc)), x, y);
}

// Can be called from an UpdateWindow handler while a page is being drawn. With RenderPageMT the
// handlers run on the host thread, so the request comes from a different thread than the one that
// draws.
void AbortEntry(HostObject self) {
  RasterizerInstanceData* d = Data(self);
  CallTrace trace;
  trace.Begin("zjrasAbort", d ? d->pdf : nullptr);
  trace.Flush();
  if (!d) return;
  if (!d->handle) return RaiseNilObjectException("No rasterizer.");
  Tarvoni::AbortRendering(d->handle);
}

// After a rendering: the whole buffer into the bound picture.
void CopyWholePicture(RasterizerInstanceData& d, bool markDirty) {
  if (!d.target || !d.target->bound()) return;
  d.target->CopyRect(nullptr);
  if (markDirty) d.target->PictureChanged();
  else host::OMBRPictureClearCache(d.target->picture());
}

// Renders on the calling thread. The options are copied into the engine's record, and the target
// is bound for the length of the call so that UpdateCallback can show parts as they are drawn.
// Afterwards the results go back to the properties and the whole buffer to the picture.
bool RenderPageEntry(HostObject self, HostObject page, HostObject options) {
  RasterizerInstanceData* d = Data(self);
  CallTrace trace;
  trace.Begin("zjpdfRenderPage", d ? d->pdf : nullptr);
  trace.LogPointer(page, "page");
  trace.LogPointer(options, "options");
  trace.Flush();
  if (!d) return false;
  if (!d->pdf) return RaiseNilObjectException("PDF reference is nil."), false;
  if (!d->handle) return RaiseNilObjectException("Rasterizer is nil."), false;
  Tarvoni::CPDFPage* enginePage = PageOfHostPage(page);
  if (!enginePage) return RaiseNilObjectException("Page is nil."), false;
  if (!options) return RaiseNilObjectException("Options is nil."), false;
  RasterImageData* o = PrepareRasterOptions(options);
  if (!o || !o->record) return RaiseHostException("OutOfMemoryException", "RasterImage is nil"), false;
  BindRasterPicture(options, d->target);
  const bool result = Tarvoni::RenderPage(EngineOf(d->pdf), enginePage, d->handle, o->record) != 0;
  // Unbound right after the call, so that the options keep no pointer to a target the rasterizer
  // may delete later. The results are then copied back even when rendering failed.
  BindRasterPicture(options, nullptr);
  SyncRasterOptions(options);
  CopyWholePicture(*d, false);
  return Result(trace, result);
}

// Draws to a device context, with the destination given as byref numbers. x and y may be null; the
// engine works on local copies, which are written back and traced once the call is over.
bool RenderPageExEntry(HostObject self, std::int32_t dc, std::int32_t* x, std::int32_t* y, HostObject page,
                       HostObject options) {
  RasterizerInstanceData* d = Data(self);
  CallTrace trace;
  trace.Begin("zjpdfRenderPageEx", d ? d->pdf : nullptr);
  trace.LogInt64(dc, "DeviceContextHandle");
  trace.LogInt64(x ? *x : 0, "rDestX");
  trace.LogInt64(y ? *y : 0, "rDestY");
  trace.LogPointer(page, "page");
  trace.LogPointer(options, "options");
  trace.Flush();
  if (!d) return false;
  if (!dc) return RaiseNilObjectException("DC is nil."), false;
  if (!d->pdf) return RaiseNilObjectException("PDF is nil."), false;
  if (!d->handle) return RaiseNilObjectException("Rasterizer is nil."), false;
  if (!options) return RaiseNilObjectException("Options is nil."), false;
  RasterImageData* o = PrepareRasterOptions(options);
  if (!o || !o->record) return RaiseHostException("OutOfMemoryException", "RasterImage is nil"), false;
  Tarvoni::CPDFPage* enginePage = PageOfHostPage(page);
  if (!enginePage) return RaiseNilObjectException("Page is nil."), false;
  // The page goes to the device context and not to the bound picture, so the update event must
  // neither copy into a picture nor pass one.
  BindRasterPicture(options, nullptr);
  std::int32_t dx = x ? *x : 0, dy = y ? *y : 0;
  const bool result = Tarvoni::RenderPageEx(EngineOf(d->pdf), std::uintptr_t(std::uint32_t(dc)), &dx, &dy, enginePage,
                                            d->handle, o->record) != 0;
  if (x) *x = dx;
  if (y) *y = dy;
  SyncRasterOptions(options);
  trace.LogInt64(dx, "rDestX");
  trace.LogInt64(dy, "rDestY");
  return Result(trace, result);
}

// ---------------------------------------------------------------- RenderPageMT

// One reported rectangle with the record's results as they were then (the
// worker keeps writing the record while the host thread reads the copy).
struct UpdateNode {
  UpdateNode* next;
  std::int32_t state;  // 0 queued, -1 released
  std::int32_t rect[4];
  Tarvoni::TRasterImageRecord results;
};

// What the host thread and the worker share during one RenderPageMT. It lives on that method's
// stack, so it must outlast the worker. The mutex guards head and tail; the other fields are set
// before the worker starts, except result, which the host thread reads after the worker is done.
struct RenderJob {
  pthread_mutex_t* mutex;
  UpdateNode* head;
  UpdateNode* tail;
  std::int32_t result;
  Tarvoni::IPDF* engine;
  RasterizerHandle rasterizer;
  Tarvoni::CPDFPage* page;
  Tarvoni::TRasterImageRecord* record;
  HostObject options;
  HostObject rasterizerObject;
  void* handler;
};

// Runs on the worker and uses engine pointers gathered beforehand, without touching a host object
// itself. Enqueue is called from within this RenderPage when a handler exists.
void Work(void* context) {
  auto* job = static_cast<RenderJob*>(context);
  SetCurrentThreadName("Tarvoni Raster");
  job->result = Tarvoni::RenderPage(job->engine, job->page, job->rasterizer, job->record);
}

// The worker's side of the queue: turns an update into a node and appends it. It returns 0 at each
// exit, so in this mode a handler's return value does not reach the engine, unlike with
// UpdateCallback.
std::int32_t Enqueue(void* user, std::int32_t* rect) {
  auto* job = static_cast<RenderJob*>(user);
  if (!job || !rect) return 0;
  auto* node = static_cast<UpdateNode*>(PluginAlloc(sizeof(UpdateNode)));
  if (!node) return 0;  // the update is dropped; rendering goes on
  for (int i = 0; i < 4; ++i) node->rect[i] = rect[i];
  // Copied before the lock is taken: the node is still private to the worker, and the worker is
  // also the one that writes the record. The lock is then held just for the links.
  node->results = *job->record;
  PluginMutex::Lock(job->mutex);
  if (job->tail) job->tail->next = node;
  else job->head = node;
  job->tail = node;
  PluginMutex::Unlock(job->mutex);
  return 0;
}

// The host thread's side of the queue: takes nodes off the front until none is left, so events are
// raised in the order the engine reported them.
void Drain(void* context) {
  auto* job = static_cast<RenderJob*>(context);
  for (;;) {
    PluginMutex::Lock(job->mutex);
    UpdateNode* node = job->head;
    if (node) {
      // When the last node leaves, tail must be cleared too; otherwise Enqueue would link the next
      // node to one already freed.
      job->head = node->next;
      if (!job->head) job->tail = nullptr;
    }
    // Unlocked before the event is raised, so the worker can go on queueing while a handler runs,
    // however long it takes.
    PluginMutex::Unlock(job->mutex);
    if (!node) return;
    if (node->state == 0 && job->options) {
      // Uses the copy in the node, since the live record may be changing under the worker.
      SyncRasterOptions(job->options, &node->results);
      // The target is looked up afresh for each node, and its pixels are copied before the handler
      // is called so that the picture already shows the area.
      RasterizerInstanceData* d = Data(job->rasterizerObject);
      if (d && d->target && d->target->bound()) {
        d->target->CopyRect(node->rect);
        d->target->PictureChanged();
      }
      if (job->handler) RaiseUpdateWindow(job->options, job->handler, node->rect);
    }
    node->state = -1;
    PluginFree(node);
  }
}

// Renders on a worker while the host thread raises the queued UpdateWindow events. The object and
// the options are locked for the whole run, because handlers are host code that could drop the
// last reference to either.
bool RenderPageMTEntry(HostObject self, HostObject page, HostObject options) {
  RasterizerInstanceData* d = Data(self);
  CallTrace trace;
  trace.Begin("zjpdfRenderPageMT", d ? d->pdf : nullptr);
  trace.LogPointer(page, "page");
  trace.LogPointer(options, "options");
  trace.Flush();
  if (!d) return false;
  if (options) host::OMBRLockObject(options);
  host::OMBRLockObject(self);
  // Undoes both locks and traces the result. A return after the locks has to go through it; in the
  // checks below, the comma operator raises the exception first.
  const auto finish = [&](bool result) {
    host::OMBRUnlockObject(self);
    if (options) host::OMBRUnlockObject(options);
    return Result(trace, result);
  };
  if (!options) return RaiseNilObjectException("options is nil."), finish(false);
  if (!d->pdf) return RaiseNilObjectException("PDF reference is nil."), finish(false);
  if (!d->handle) return RaiseNilObjectException("Rasterizer is nil."), finish(false);
  Tarvoni::CPDFPage* enginePage = PageOfHostPage(page);
  if (!enginePage) return RaiseNilObjectException("Page is nil."), finish(false);
  RasterImageData* o = PrepareRasterOptions(options);
  if (!o || !o->record) return RaiseHostException("OutOfMemoryException", "RasterImage is nil"), finish(false);
  BindRasterPicture(options, d->target);
  // Value-initialized, so the queue starts empty and result is 0, which counts as failure if the
  // worker does not get to run.
  RenderJob job{};
  job.engine = EngineOf(d->pdf);
  job.rasterizer = d->handle;
  job.page = enginePage;
  job.record = o->record;
  job.options = options;
  job.rasterizerObject = self;
  job.handler = UpdateWindowHandler(options);
  // Host events are raised on the host thread only: the worker queues.
  o->record->OnUpdateWindow = job.handler ? &Enqueue : nullptr;
  // Enqueue expects the job here, where UpdateCallback expects the options. The job is a local
  // variable, so the pointer is taken out again below before the method returns.
  o->record->UserData = job.handler ? &job : nullptr;
  PluginMutex::Create(&job.mutex);
  // Without a handler nothing is queued or drained: neither UpdateCallback nor YieldCallback runs,
  // and the picture gets its pixels in the copy at the end. The mutex has to exist before the
  // worker starts and may be destroyed only once the worker has ended and the queue has been
  // drained.
  const bool ran = RunOnWorkerThread(&job, &Work, job.handler ? &Drain : nullptr);
  PluginMutex::Destroy(&job.mutex);
  // Updates are raised after the worker has drawn them, the last ones after
  // the page has ended: an Abort from their handlers was meant for this
  // rendering and must not stop the next one.
  Tarvoni::ClearRenderingAbort(d->handle);
  o->record->OnUpdateWindow = nullptr;
  o->record->UserData = options;
  SyncRasterOptions(options);
  BindRasterPicture(options, nullptr);
  // Covers the whole picture, so areas whose updates Enqueue dropped for lack of memory still
  // reach it.
  CopyWholePicture(*d, true);
  return finish(ran && job.result != 0);
}

// The constructors from a picture, a size (which makes a picture) and a
// device context, the picture form of AttachImageBuffer, AddRasImage and
// the property Pic are console-safe only on hosts that can give plug-ins
// pictures in console applications. Rendering, the memory-block forms and
// the rest stay console-safe on every host.
OMBRpropertyDefinition gRasterizerProperties[] = {
    {nullptr, "Pic", "Picture", 2 | kFlagMarkConsoleSafe, HostAccessesField(), nullptr,
     offsetof(RasterizerInstanceData, pic), nullptr, 0, nullptr, 0, nullptr},
    FieldProperty("Handle", "Integer", offsetof(RasterizerInstanceData, handle), false),
    FieldProperty("PDF", "TarvoniZVK", offsetof(RasterizerInstanceData, pdf), false),
};

// The parameters in a signature must match those of the function after self, in order and type: a
// byref Integer arrives as a pointer, as in RenderPageEx. Overloads share a name and differ in
// their parameters.
OMBRmethodDefinition gRasterizerMethods[] = {
    {EntryFunction(&ConstructFromPicture), nullptr, "Constructor(PDF as TarvoniZVK, Pic as Picture)", kFlagMarkConsoleSafe, 0, nullptr},
    {EntryFunction(&ConstructFromMemory), nullptr, "Constructor(PDF as TarvoniZVK, Rows as Memoryblock, Buffer as Memoryblock, Width as UInt32, Height as UInt32, ScanlineLen as Int32, PixelFormat as UInt32)", kFlagConsoleSafe, 0, nullptr},
    {EntryFunction(&ConstructFromDeviceContext), nullptr, "Constructor(PDF as TarvoniZVK, DeviceContextHandle as integer, Width as UInt32, Height as UInt32, PixFmt as UInt32)", kFlagMarkConsoleSafe, 0, nullptr},
    {EntryFunction(&ConstructWithSize), nullptr, "Constructor(PDF as TarvoniZVK, Width as Integer, Height as Integer)", kFlagMarkConsoleSafe, 0, nullptr},
    {EntryFunction(&AttachPicture), nullptr, "AttachImageBuffer(Pic as Picture) as boolean", kFlagMarkConsoleSafe, 0, nullptr},
    {EntryFunction(&AttachMemory), nullptr, "AttachImageBuffer(Rows as Memoryblock, Buffer as Memoryblock, Width as UInt32, Height as UInt32, ScanlineLen as Int32, PixelFormat as UInt32) as boolean", kFlagConsoleSafe, 0, nullptr},
    {EntryFunction(&AddRasImageEntry), nullptr, "AddRasImage(Filter as Integer) as boolean", kFlagMarkConsoleSafe, 0, nullptr},
    {EntryFunction(&ResizeBitmapEntry), nullptr, "ResizeBitmap(DeviceContextHandle as integer, Width as Integer, Height as Integer) as boolean", kFlagConsoleSafe, 0, nullptr},
    {EntryFunction(&RedrawEntry), nullptr, "Redraw(DeviceContextHandle as integer, DestX as Integer, DestY as Integer)", kFlagConsoleSafe, 0, nullptr},
    {EntryFunction(&RenderPageEntry), nullptr, "RenderPage(page as TarvoniPageZVK, options as TarvoniRasterImageZVK) as boolean", kFlagConsoleSafe, 0, nullptr},
    {EntryFunction(&RenderPageExEntry), nullptr, "RenderPageEx(DeviceContextHandle as integer, byref DestX as Integer, byref DestY as Integer, page as TarvoniPageZVK, options as TarvoniRasterImageZVK) as boolean", kFlagConsoleSafe, 0, nullptr},
    {EntryFunction(&RenderPageMTEntry), nullptr, "RenderPageMT(page as TarvoniPageZVK, options as TarvoniRasterImageZVK) as boolean", kFlagConsoleSafe, 0, nullptr},
    {EntryFunction(&AbortEntry), nullptr, "Abort", kFlagConsoleSafe, 0, nullptr},
};

// Pixel formats of the rasterizer's output.
// The pixel formats, shared with the main class.
auto gRasterizerConstants = MakeConstantTable<11>({main_constants::PixelFormatConstants()});

}  // namespace

// The rasterizer is made by the Constructor methods in the table; the destructor set here has to
// free whatever those and AttachImageBuffer left in the instance data.
OMBRclassDefinition TarvoniRasterizerZVKClass = [] {
  OMBRclassDefinition d = MakeClassDefinition("TarvoniRasterizerZVK", sizeof(RasterizerInstanceData));
  d.destructor = EntryFunction(&DestroyRasterizer);
  d.properties = gRasterizerProperties;
  d.propertyCount = CountOf(gRasterizerProperties);
  d.methods = gRasterizerMethods;
  d.methodCount = CountOf(gRasterizerMethods);
  d.constants = gRasterizerConstants.data();
  d.constantCount = HostWord(gRasterizerConstants.size());
  return d;
}();

namespace {
RasterizerInstanceData* Data(HostObject object) {
  return RecordData<RasterizerInstanceData>(object, TarvoniRasterizerZVKClass);
}
}  // namespace

std::vector<ConstantGroup> RasterizerConstantRows() { return {main_constants::PixelFormatConstants()}; }
