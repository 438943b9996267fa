#pragma once

// The rasterizer's text hook: after every text run it draws, the page
// rasterizer hands the run to one process-wide procedure, so that a program
// can collect the text of a rendered page with its position. The hook has no
// user data; whoever installs it finds its receiver on its own. It runs on
// the thread that renders.

#include <cstdint>

namespace DRV_FONT {
class IFont;
}

namespace Tarvoni {

struct TTextRecord;

// One text run as the rasterizer drew it.
struct TRasterTextRun {
  double MatrixBefore[6] = {1, 0, 0, 1, 0, 0};  // text space to device space before the run (a b c d x y)
  double MatrixAfter[6] = {1, 0, 0, 1, 0, 0};   // and after it
  const TTextRecord* Records = nullptr;          // the 8-bit records of the run
  std::uint32_t Count = 0;
  float Width = 0.0f;        // the run's advance in text space, adjustments included
  bool Vertical = false;     // the font writes vertically
  DRV_FONT::IFont* Font = nullptr;  // null when no font was set
  float CharSpacing = 0.0f;
  float WordSpacing = 0.0f;
  float TextScale = 100.0f;  // horizontal scaling in percent
};

using TRasterShowTextProc = void (*)(const TRasterTextRun& run);

// Installs the hook (null removes it); safe to call while other threads render.
void SetRasterShowTextProc(TRasterShowTextProc proc);
TRasterShowTextProc GetRasterShowTextProc();

}  // namespace Tarvoni
