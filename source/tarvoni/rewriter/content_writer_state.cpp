#include "foundation/drv_exception.h"
#include "tarvoni/rewriter/content_writer.h"

namespace Tarvoni {

void ContentWriterState::Init(std::uint32_t options1, std::uint32_t options2) noexcept {
  State = ContentGState();
  TextPositioned = false;
  for (int i = 0; i < 6; ++i) LastTextMatrix[i] = (i == 0 || i == 3) ? 1.0 : 0.0;
  LineOrigin[0] = LineOrigin[1] = 0;
  Options1 = options1;
  Options2 = options2;
  NestingDepth = 0;
  SaveList.clear();
}

void ContentWriterState::Save() { SaveList.push_back(State); }

void ContentWriterState::Restore() {
  if (SaveList.empty()) throw DOCDRV::CDrvException(DOCDRV::E_UNKNOWN_ERROR);
  State = SaveList.back();
  SaveList.pop_back();
}

} // namespace Tarvoni
