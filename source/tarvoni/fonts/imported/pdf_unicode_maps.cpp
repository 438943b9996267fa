// The CMap pair of imported fonts and the parser of embedded CMap streams.
#include "tarvoni/fonts/imported/pdf_unicode_maps.h"

#include <cstring>
#include <new>

#include "font/drv_font_errors.h"
#include "font/drv_font_stream.h"
#include "foundation/drv_exception.h"
#include "tarvoni/fonts/pdf_cmap_catalogue.h"

namespace Tarvoni {

namespace {
bool IsFatal(std::int32_t code) { return DOCDRV::ErrCategory(code) == DOCDRV::E_FATAL_ERROR; }
const char* OrNull(const std::string& s) { return s.empty() ? nullptr : s.c_str(); }

// Runs a CMap load step: engine errors other than fatal ones are given to
// onFailure (which drops what the step made); anything else the step
// throws becomes the unknown-error code.
template <class Step, class OnFailure>
std::int32_t GuardedStep(Step step, OnFailure onFailure) {
  try {
    step();
    return 0;
  } catch (const DOCDRV::CDrvException& e) {
    // The clean-up runs before the code is looked at, so a half-parsed map is dropped for fatal
    // errors too. Callers stop only on negative results; the 1 lets them go on to their fallback.
    onFailure();
    if (IsFatal(e.Code())) return e.Code();
    return 1;  // dropped; the caller falls back to an identity map
  } catch (const std::bad_alloc&) {
    onFailure();
    return DOCDRV::E_OUT_OF_MEMORY;
  } catch (...) {
    onFailure();
    return DOCDRV::E_UNKNOWN_ERROR;
  }
}
} // namespace

// The limit leaves room for the rest: 120 characters, one hyphen and the six bytes of "-UCS2" with
// its zero make 127 of 128. Registry "Adobe" and Ordering "Japan1" give "Adobe-Japan1-UCS2". The
// buffer is untouched when the result is false.
bool TCIDSystemInfo::GetUCS2Name(char* buffer) const noexcept {
  if (Registry.size() + Ordering.size() > 120) return false;
  std::memcpy(buffer, Registry.data(), Registry.size());
  std::size_t n = Registry.size();
  buffer[n++] = '-';
  std::memcpy(buffer + n, Ordering.data(), Ordering.size());
  n += Ordering.size();
  std::memcpy(buffer + n, "-UCS2", 6);
  return true;
}

// ------------------------------------------------------------ embedded CMaps

void CPDFEmbeddedCMap::ParseSource(CCMapFileList* catalogue, bool keepText) {
  if (!m_Source) DRV_FONT::Throw(DRV_FONT::E_ERR_LOADING_CMAP);
  DRV_FONT::CFontStream stream;
  stream.AttachBuffer(m_Source->Program.data(), static_cast<std::uint32_t>(m_Source->Program.size()));
  const TCIDSystemInfo& info = m_Source->CIDSystemInfo;
  // Empty strings are passed as null and a missing Registry as Supplement -1, so that absent
  // values stay distinct from a real Supplement of 0.
  ParseCMap(catalogue, stream, false, keepText, OrNull(m_Source->CMapName), OrNull(info.Registry),
            OrNull(info.Ordering), info.Registry.empty() ? -1 : info.Supplement);
}

// The catalogue must be the CCMapFileList given to ParseSource, as it is cast back to that type
// here. Each parent is a temporary one level deeper; a CMap at depth 16 that asks for yet another
// parent ends the load with an error.
void CPDFEmbeddedCMap::LoadParent(DRV_FONT::ICMapCatalogue* catalogue) {
  // A parent chain longer than any real one is a loop of /UseCMap objects.
  if (m_ChainDepth >= kMaxParentChain) DRV_FONT::Throw(DRV_FONT::E_ERR_LOADING_CMAP);
  if (m_Source && m_Source->UseCMap) {
    CPDFEmbeddedCMap parent(m_Source->UseCMap, m_ChainDepth + 1);
    // The parent's program text is not kept, since only its tables are taken over, and that must
    // happen before the temporary goes out of scope.
    parent.ParseSource(static_cast<CCMapFileList*>(catalogue), false);
    TakeTables(parent);
    return;
  }
  // Named parents come from the CMap folders as for any parsed CMap.
  if (!catalogue) DRV_FONT::Throw(DRV_FONT::E_BASE_CMAP_NOT_FOUND);
  DRV_FONT::CCMapParser::LoadParent(catalogue);
}

// ------------------------------------------------------------------- pair

void TToUnicodeMaps::Free() noexcept {
  // Pointers and State are reset together, so the pair can be loaded anew and a second call, such
  // as the destructor's, finds nothing to delete.
  delete First;
  delete Second;
  First = Second = nullptr;
  State = 0;
}

// Takes ownership of the map and deletes the one held before; null just drops it. The map passed
// must not be the one already held. State is left to the caller.
void TToUnicodeMaps::SetFirst(DRV_FONT::ICMap* map) noexcept {
  delete First;
  First = map;
}

void TToUnicodeMaps::SetSecond(DRV_FONT::ICMap* map) noexcept {
  delete Second;
  Second = map;
}

std::int32_t TToUnicodeMaps::Load(CCMapFileList* catalogue, const std::vector<std::uint8_t>* toUnicode) {
  // A result of 0 means that both maps are set, so repeated calls end here.
  if (BothLoaded()) return 0;
  if (!First) {
    SetFirst(new DRV_FONT::CIdentityCMap1());
    State |= umsFirstLoaded;
  }
  if (!Second && toUnicode) {
    auto* parser = new (std::nothrow) DRV_FONT::CCMapParser();
    if (!parser) return DOCDRV::E_OUT_OF_MEMORY;
    // The pair owns the parser before parsing starts. On failure SetSecond(nullptr) deletes it, so
    // the local pointer must not be used after the guarded step.
    SetSecond(parser);
    State |= umsSecondLoaded;
    const std::int32_t rc = GuardedStep(
        [&] {
          DRV_FONT::CFontStream stream;
          stream.AttachBuffer(toUnicode->data(), static_cast<std::uint32_t>(toUnicode->size()));
          parser->ParseCMap(catalogue, stream, false, false);
        },
        [&] { SetSecond(nullptr); });
    if (rc < 0) return rc;
  }
  // Reached with no map when there is no stream or its parse was dropped.
  if (!Second) SetSecond(new DRV_FONT::CIdentityCMap1());
  return 0;
}

DRV_FONT::CCMapParser* TToUnicodeMaps::LoadNamed(CCMapFileList* catalogue, const char* name, bool keepText) {
  if (!catalogue) return nullptr;
  auto* parser = new DRV_FONT::CCMapParser();
  // The catalogue reports failure by code and does not throw, so the parser can be deleted here
  // before a fatal code is thrown on. Other failures give null, which LoadType0 later replaces
  // with an identity map.
  const std::int32_t rc = catalogue->LoadCMapByName(*parser, name, keepText);
  if (rc < 0) {
    delete parser;
    if (IsFatal(rc)) DRV_FONT::Throw(rc);
    return nullptr;
  }
  return parser;
}

// The ToUnicode stream comes first because it decides the second map; the encoding supplies one
// only while that place is empty. An embedded CMap goes before a name, and when it fails the name
// is not tried: the first map becomes the identity.
std::int32_t TToUnicodeMaps::LoadType0(CCMapFileList* catalogue, const CPDFCMap* encodingCMap,
                                       const char* encodingName, const std::vector<std::uint8_t>* toUnicode,
                                       const TCIDSystemInfo* descendant) {
  if (BothLoaded()) return 0;
  try {
    if (toUnicode && !Second) {
      auto* parser = new DRV_FONT::CCMapParser();
      SetSecond(parser);
      State |= umsSecondLoaded;
      const std::int32_t rc = GuardedStep(
          [&] {
            DRV_FONT::CFontStream stream;
            stream.AttachBuffer(toUnicode->data(), static_cast<std::uint32_t>(toUnicode->size()));
            parser->ParseCMap(catalogue, stream, false, false);
          },
          [&] { SetSecond(nullptr); });
      if (rc < 0) return rc;
      // Filling the place now keeps the steps below from looking for a UCS2 map after a ToUnicode
      // stream that failed to parse.
      if (!Second) SetSecond(new DRV_FONT::CIdentityCMap2());
    }
    char ucs2[128];
    if (!First && encodingCMap) {
      auto* cmap = new CPDFEmbeddedCMap(encodingCMap);
      SetFirst(cmap);
      State |= umsFirstLoaded | umsEmbeddedEncoding;
      const std::int32_t rc = GuardedStep([&] { cmap->ParseSource(catalogue, true); },
                                          [&] {
                                            SetFirst(nullptr);
                                            // Without the embedded map the bit would describe a
                                            // map that is gone; umsFirstLoaded stays set.
                                            State &= ~umsEmbeddedEncoding;
                                          });
      if (rc < 0) return rc;
      if (First && !Second) {
        if (!First->GetUCS2CMapName(ucs2)) return DRV_FONT::E_ERR_LOADING_CMAP;
        // Null is allowed here: the identity map at the end takes its place.
        SetSecond(LoadNamed(catalogue, ucs2, true));
        State |= umsSecondLoaded;
      }
    } else if (!First && encodingName) {
      const char* name = encodingName[0] == '/' ? encodingName + 1 : encodingName;
      if (std::strcmp(name, "Identity-H") == 0 || std::strcmp(name, "Identity-V") == 0) {
        SetFirst(new DRV_FONT::CIdentityCMap2());
        // Index 9 is the last letter of "Identity-H" or "Identity-V".
        if (name[9] == 'V') First->SetVertical();
        State |= umsFirstLoaded;
        if (!toUnicode && !Second) {
          // With an identity encoding the codes are the CIDs, so Unicode has to come from the
          // descendant's collection, for example through "Adobe-Japan1-UCS2". An Ordering of
          // "Identity" names no such collection and gets an identity map.
          if (descendant && descendant->Ordering == "Identity") {
            SetSecond(new DRV_FONT::CIdentityCMap2());
          } else if (descendant && descendant->GetUCS2Name(ucs2)) {
            SetSecond(LoadNamed(catalogue, ucs2, false));
          }
          State |= umsSecondLoaded;
        }
      } else {
        SetFirst(LoadNamed(catalogue, name, true));
        State |= umsFirstLoaded;
        if (First && !Second && First->GetUCS2CMapName(ucs2)) {
          SetSecond(LoadNamed(catalogue, ucs2, true));
          State |= umsSecondLoaded;
        }
      }
    }
  } catch (const DOCDRV::CDrvException& e) {
    return e.Code();  // only fatal errors get here
  } catch (const std::bad_alloc&) {
    return DOCDRV::E_OUT_OF_MEMORY;
  }
  // These fallbacks ensure that a result of 0 leaves both maps set, whatever was missing or
  // dropped above.
  if (!First) SetFirst(new DRV_FONT::CIdentityCMap2());
  if (!Second) SetSecond(new DRV_FONT::CIdentityCMap2());
  return 0;
}

std::int32_t TToUnicodeMaps::ParseOver(CCMapFileList* catalogue, const std::vector<std::uint8_t>& toUnicode) {
  // The cast below relies on this kind check, so it must stay in front of it.
  if (!Second || Second->GetCMapKind() != 2) return DOCDRV::E_UNKNOWN_ERROR;
  try {
    DRV_FONT::CFontStream stream;
    stream.AttachBuffer(toUnicode.data(), static_cast<std::uint32_t>(toUnicode.size()));
    static_cast<DRV_FONT::CCMapParser*>(Second)->ParseOver(catalogue, stream);
    State |= umsParsedOver;
    return 0;
  } catch (const DOCDRV::CDrvException& e) {
    return e.Code();
  }
}

} // namespace Tarvoni
