#include <string>

#include "foundation/drv_exception.h"
#include "foundation/drv_object_types.h"
#include "tarvoni/interpreter/content_errors.h"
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

namespace {

// The prefix of fresh names by resource type code; 0 for types that
// content does not name.
char LinkNamePrefix(std::int32_t type) noexcept {
  switch (type) {
    case DOCDRV::otFont: return 'F';
    case DOCDRV::otExtGState: return 'G';
    case DOCDRV::otColorSpace: return 'C';
    case DOCDRV::otPattern: return 'P';
    case DOCDRV::otShading: case DOCDRV::otPostScriptXObj: return 'S';
    case DOCDRV::otImage: return 'I';
    case DOCDRV::otTemplate: return 'T';
    case DOCDRV::otPropertyList: return 'Y';
    default: return 0;
  }
}

} // namespace

const char* ContentWriterState::LinkName(std::int32_t type, const char* recorded) {
  constexpr std::uint32_t kNewLinkNames = 0x20;
  const char prefix = LinkNamePrefix(type);
  if (!(Options1 & kNewLinkNames) || !recorded) return recorded;
  if (!prefix) throw DOCDRV::CDrvException(kErrContentEnum);
  const std::string name = *recorded == '/' ? std::string(recorded) : "/" + std::string(recorded);
  // Kinds that share a prefix (shadings and PostScript XObjects) count
  // their names together, so that every fresh name is given once.
  std::size_t samePrefix = 0;
  for (const TContentLinkName& link : LinkNames) {
    if (link.Kept) continue;
    if (link.Type == type && link.Recorded == name) return link.Fresh.c_str();
    if (LinkNamePrefix(link.Type) == prefix) ++samePrefix;
  }
  LinkNames.push_back(TContentLinkName{type, name, "/" + std::string(1, prefix) + std::to_string(samePrefix + 1)});
  return LinkNames.back().Fresh.c_str();
}

const char* ContentWriterState::KeepName(std::int32_t type, const char* recorded) {
  constexpr std::uint32_t kNewLinkNames = 0x20;
  if (!(Options1 & kNewLinkNames) || !recorded) return recorded;
  const std::string name = *recorded == '/' ? std::string(recorded) : "/" + std::string(recorded);
  for (const TContentLinkName& link : LinkNames)
    if (link.Kept && link.Type == type && link.Recorded == name) return recorded;
  LinkNames.push_back(TContentLinkName{type, name, name, true});
  return recorded;
}

void ContentWriterState::Save() { SaveList.push_back(State); }

void ContentWriterState::Restore() {
  if (SaveList.empty()) throw DOCDRV::CDrvException(DOCDRV::E_UNKNOWN_ERROR);
  State = SaveList.back();
  SaveList.pop_back();
}

} // namespace Tarvoni
