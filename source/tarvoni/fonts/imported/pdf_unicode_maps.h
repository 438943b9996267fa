#pragma once

// The CMap pair of an imported font: the map that decodes the font's codes
// (to CIDs for Type 0 fonts; an identity map for simple fonts) and the map
// from codes or CIDs to Unicode. Also the CMap streams that imported Type 0
// fonts carry as their /Encoding, and the parser that follows their
// usecmap parents through the document instead of the CMap folders.

#include <cstdint>
#include <string>
#include <vector>

#include "font/drv_cmap_parser.h"

namespace Tarvoni {

class CCMapFileList;

// /CIDSystemInfo of a CID font or a CMap stream.
struct TCIDSystemInfo {
  std::string Registry;
  std::string Ordering;
  std::int32_t Supplement = 0;

  // "Registry-Ordering-UCS2" with a terminating zero into a 128-byte
  // buffer; false when the two strings together are longer than 120
  // characters.
  bool GetUCS2Name(char* buffer) const noexcept;
};

// An embedded CMap stream of an imported document: the decoded program and
// the dictionary values that fill in what the program lacks.
class CPDFCMap {
 public:
  std::vector<std::uint8_t> Program;
  std::string CMapName;  // without slash; empty when absent
  TCIDSystemInfo CIDSystemInfo;
  CPDFCMap* UseCMap = nullptr;  // a parent given as a stream (owned by the importer)
  std::string UseCMapName;      // a parent given as a name, without slash
  std::int32_t WMode = 0;
};

// A CMap parsed from an embedded CMap stream; a usecmap parent is taken
// from the stream's /UseCMap object when there is one, else from the CMap
// folders by name.
class CPDFEmbeddedCMap : public DRV_FONT::CCMapParser {
 public:
  // Longest chain of parents followed: a chain that loops ends here.
  static constexpr int kMaxParentChain = 16;

  explicit CPDFEmbeddedCMap(const CPDFCMap* source, int chainDepth = 0) noexcept
      : m_Source(source), m_ChainDepth(chainDepth) {}

  // Parses the linked stream (keeping the program text when asked).
  void ParseSource(CCMapFileList* catalogue, bool keepText);
  void LoadParent(DRV_FONT::ICMapCatalogue* catalogue) override;

 private:
  const CPDFCMap* m_Source;
  int m_ChainDepth;
};

// State bits of the pair.
enum TUnicodeMapsState : std::uint32_t {
  umsFirstLoaded = 1,
  umsSecondLoaded = 2,
  umsEmbeddedEncoding = 4,
  umsParsedOver = 8,
};

class TToUnicodeMaps {
 public:
  TToUnicodeMaps() noexcept = default;
  TToUnicodeMaps(const TToUnicodeMaps&) = delete;
  TToUnicodeMaps& operator=(const TToUnicodeMaps&) = delete;
  ~TToUnicodeMaps() { Free(); }

  DRV_FONT::ICMap* First = nullptr;   // owned
  std::uint32_t State = 0;
  DRV_FONT::ICMap* Second = nullptr;  // owned
  std::int32_t Fourth = -1;

  bool BothLoaded() const noexcept { return First && Second; }
  bool AnyLoaded() const noexcept { return (State & (umsFirstLoaded | umsSecondLoaded)) != 0; }

  // The pair of a simple font: a one-byte identity map and the parsed
  // ToUnicode stream (an identity map when it cannot be parsed). 0 or an
  // error code (fatal errors only).
  std::int32_t Load(CCMapFileList* catalogue, const std::vector<std::uint8_t>* toUnicode);
  // The pair of a Type 0 font from its /Encoding (an embedded CMap or a
  // name with its slash), its ToUnicode stream and the descendant's
  // CIDSystemInfo (may be null). 0 or an error code.
  std::int32_t LoadType0(CCMapFileList* catalogue, const CPDFCMap* encodingCMap, const char* encodingName,
                         const std::vector<std::uint8_t>* toUnicode, const TCIDSystemInfo* descendant);
  // Parses a further ToUnicode stream over the parsed second map.
  std::int32_t ParseOver(CCMapFileList* catalogue, const std::vector<std::uint8_t>& toUnicode);
  void Free() noexcept;

 private:
  // Loads a named CMap from the folders into a new parser; null when it
  // cannot be loaded (a fatal error is thrown).
  DRV_FONT::CCMapParser* LoadNamed(CCMapFileList* catalogue, const char* name, bool keepText);
  void SetFirst(DRV_FONT::ICMap* map) noexcept;
  void SetSecond(DRV_FONT::ICMap* map) noexcept;
};

} // namespace Tarvoni
