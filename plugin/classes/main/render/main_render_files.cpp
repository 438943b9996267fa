// Rendering pages into image files as the main document class offers it:
// every page of the document, one page, or one page on a worker thread
// while the host thread keeps yielding. A page rendered without a file
// stays in the engine's image buffer.
#include "classes/main/render/main_render_files.h"

#include <cstdint>
#include <cstring>

#include "classes/main/main_frame.h"
#include "host/folder_item_path.h"
#include "host/host_entries.h"
#include "host/plugin_memory.h"
#include "host/worker_thread_runner.h"
#include "tarvoni/api/pdf_flat.h"

namespace {

std::int32_t Signed(std::uint32_t value) { return static_cast<std::int32_t>(value); }

// The native path of a folder item, null when it has none.
const char* NativePath(FolderItemPath& path) {
  const char* native = path.GetPath();
  return native && *native ? native : nullptr;
}

bool RenderPDFFileMethod(HostObject object, HostFolderItem outFile, std::uint32_t resolution, std::uint32_t flags,
                         std::uint32_t pixFmt, std::uint32_t filter, std::uint32_t format) {
  MainCall call(object, "RenderPDFFile");
  call.trace.LogFolderItem(outFile, "aFilePath");
  call.trace.LogUInt64(resolution, "Resolution");
  call.trace.LogUInt64(flags, "Flags");
  call.trace.LogUInt64(pixFmt, "PixFmt");
  call.trace.LogUInt64(filter, "Filter");
  call.trace.LogUInt64(format, "Format");
  if (!outFile) {
    RaiseNilObjectException("folderitem is nil");
    return false;
  }
  Tarvoni::IPDF* pdf = call.Engine();
  if (!pdf) return false;
  // The engine numbers the files itself: the path names a folder or a file
  // name pattern, without a trailing slash.
  char* path = CopyFolderItemPath(outFile);
  std::int32_t result = 0;
  if (path && *path) {
    const std::size_t length = std::strlen(path);
    if (path[length - 1] == '/') path[length - 1] = 0;
    result = Tarvoni::RenderPDFFileA(pdf, path, resolution, Signed(flags), Signed(pixFmt), Signed(filter),
                                     Signed(format));
  }
  PluginFree(path);
  return call.ResultBool(result);
}

bool RenderPageToImageMethod(HostObject object, std::uint32_t pageNum, HostFolderItem outFile,
                             std::uint32_t resolution, std::uint32_t width, std::uint32_t height, std::uint32_t flags,
                             std::uint32_t pixFmt, std::uint32_t filter, std::uint32_t format) {
  MainCall call(object, "RenderPageToImage");
  call.trace.LogFolderItem(outFile, "aFilePath");
  call.trace.LogUInt64(resolution, "Resolution");
  call.trace.LogUInt64(flags, "Flags");
  call.trace.LogUInt64(pixFmt, "PixFmt");
  call.trace.LogUInt64(filter, "Filter");
  call.trace.LogUInt64(format, "Format");
  Tarvoni::IPDF* pdf = call.Engine();
  if (!pdf) return false;
  if (!outFile) {
    // Rendered into the engine's image buffer.
    return Tarvoni::RenderPageToImage(pdf, pageNum, nullptr, resolution, Signed(width), Signed(height), Signed(flags),
                                      Signed(pixFmt), Signed(filter), Signed(format)) != 0;
  }
  FolderItemPath path(outFile);
  return call.ResultBool(Tarvoni::RenderPageToImage(pdf, pageNum, NativePath(path), resolution, Signed(width),
                                                    Signed(height), Signed(flags), Signed(pixFmt), Signed(filter),
                                                    Signed(format)));
}

// What the worker thread needs; lives on the host thread's stack for the call.
struct RenderPageJob {
  std::int32_t result = 0;
  std::uint32_t pixFmt = 0, filter = 0, flags = 0, resolution = 0, width = 0, height = 0, pageNumber = 0,
                format = 0;
  const char* outFile = nullptr;
  Tarvoni::IPDF* engine = nullptr;
};

void RenderPageToImageWorker(void* context) {
  auto* job = static_cast<RenderPageJob*>(context);
  SetCurrentThreadName("Tarvoni RenderPageToImage");
  job->result = Tarvoni::RenderPageToImage(job->engine, job->pageNumber, job->outFile, job->resolution,
                                           Signed(job->width), Signed(job->height), Signed(job->flags),
                                           Signed(job->pixFmt), Signed(job->filter), Signed(job->format));
}

bool RenderPageToImageMTMethod(HostObject object, std::uint32_t pageNum, HostFolderItem outFile,
                               std::uint32_t resolution, std::uint32_t width, std::uint32_t height,
                               std::uint32_t flags, std::uint32_t pixFmt, std::uint32_t filter,
                               std::uint32_t format) {
  MainCall call(object, "RenderPageToImageMT");
  call.trace.LogUInt64(pageNum, "PageNum");
  call.trace.LogFolderItem(outFile, "aFilePath");
  call.trace.LogUInt64(resolution, "Resolution");
  call.trace.LogUInt64(width, "Width");
  call.trace.LogUInt64(height, "Height");
  call.trace.LogUInt64(flags, "Flags");
  call.trace.LogUInt64(pixFmt, "PixFmt");
  call.trace.LogUInt64(filter, "Filter");
  call.trace.LogUInt64(format, "Format");
  Tarvoni::IPDF* pdf = call.Engine();
  if (!pdf) return false;
  // The document object outlives the job even if the program drops it while
  // the host thread yields.
  host::OMBRLockObject(object);
  RenderPageJob job;
  job.pixFmt = pixFmt;
  job.filter = filter;
  job.flags = flags;
  job.resolution = resolution;
  job.width = width;
  job.height = height;
  job.pageNumber = pageNum;
  job.format = format;
  job.engine = pdf;
  FolderItemPath path;
  if (outFile) {
    path.Attach(outFile);
    job.outFile = NativePath(path);
  }
  const bool ran = RunOnWorkerThread(&job, &RenderPageToImageWorker, nullptr);
  path.Release();
  const bool result = call.ResultBool(ran ? job.result : 0);
  host::OMBRUnlockObject(object);
  return result;
}

}  // namespace

void* Wrapper_RenderPDFFile() { return EntryFunction(&RenderPDFFileMethod); }
void* Wrapper_RenderPageToImage() { return EntryFunction(&RenderPageToImageMethod); }
void* Wrapper_RenderPageToImageMT() { return EntryFunction(&RenderPageToImageMTMethod); }
