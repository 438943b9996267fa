#include "tarvoni/render/raster_text_hook.h"

#include <atomic>

namespace Tarvoni {

namespace {

// Worker threads render while the host thread may install the hook.
std::atomic<TRasterShowTextProc> gRasterShowTextProc{nullptr};

}  // namespace

void SetRasterShowTextProc(TRasterShowTextProc proc) { gRasterShowTextProc.store(proc); }

TRasterShowTextProc GetRasterShowTextProc() { return gRasterShowTextProc.load(); }

}  // namespace Tarvoni
