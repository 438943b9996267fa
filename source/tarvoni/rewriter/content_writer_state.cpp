#include <string>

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
  LinkNames.clear();
}

const char* ContentWriterState::LinkName(char prefix, const char* recorded) {
  constexpr std::uint32_t kNewLinkNames = 0x20;
  if (!(Options1 & kNewLinkNames) || !recorded) return recorded;
  const std::string name = *recorded == '/' ? std::string(recorded) : "/" + std::string(recorded);
  std::size_t sameKind = 0;
  for (const TContentLinkName& link : LinkNames) {
    if (link.Prefix != prefix) continue;
    if (link.Recorded == name) return link.Fresh.c_str();
    ++sameKind;
  }
  LinkNames.push_back(TContentLinkName{prefix, name, "/" + std::string(1, prefix) + std::to_string(sameKind + 1)});
  return LinkNames.back().Fresh.c_str();
}

void ContentWriterState::Save() { SaveList.push_back(State); }

void ContentWriterState::Restore() {
  if (SaveList.empty()) throw DOCDRV::CDrvException(DOCDRV::E_UNKNOWN_ERROR);
  State = SaveList.back();
  SaveList.pop_back();
}

} // namespace Tarvoni
