#pragma once

#include <cstdint>

namespace DRV_FONT {

class CFontOutput;
class CCMapNode;

// Growable array of UTF-16 units that text decoding appends to.
struct TUnicodeArray {
  std::uint32_t AllocBy{64};
  std::uint32_t Capacity{0};
  std::uint32_t Count{0};
  std::uint16_t* Items{nullptr};

  TUnicodeArray() noexcept = default;
  TUnicodeArray(const TUnicodeArray&) = delete;
  TUnicodeArray& operator=(const TUnicodeArray&) = delete;
  ~TUnicodeArray();
  // Grows the capacity to exactly n units; false when memory is short.
  bool GrowTo(std::uint32_t n) noexcept;
};

// Maps the byte codes of a composite font to CIDs and CIDs or codes to
// Unicode. Implemented by the parsed CMap and by the two built-in identity
// CMaps.
class ICMap {
 public:
  ICMap() noexcept = default;
  ICMap(const ICMap&) = delete;
  ICMap& operator=(const ICMap&) = delete;
  virtual ~ICMap() = default;

  virtual bool IsLoaded() const = 0;
  // Writes the CMap as a ToUnicode CMap program; the built-in maps cannot.
  virtual void WriteToUnicodeCMap(CFontOutput& out);
  virtual std::int32_t FindSpaceCode() = 0;
  virtual void Reset() = 0;
  virtual CCMapNode* GetNodes() const { return nullptr; }
  virtual std::uint32_t CodeToCID(std::uint32_t code) = 0;
  // Reads one code; returns the bytes consumed (at least 1).
  virtual std::uint32_t DecodeCode(const std::uint8_t* bytes, std::int32_t length, std::uint32_t& cid) = 0;
  virtual std::uint32_t DecodeCodeW(const std::uint16_t* units, std::int32_t count, std::uint32_t& cid) = 0;
  virtual const char* GetCMapName() const { return nullptr; }
  virtual std::uint32_t GetCMapNameKey() const { return 0; }
  virtual void GetCodeRange(std::uint32_t& first, std::uint32_t& last) const = 0;
  virtual std::uint32_t GetMaxCodeLength() const = 0;
  virtual std::uint32_t GetMinCodeLength() const = 0;
  virtual const char* GetOrdering() const { return nullptr; }
  virtual const char* GetRegistry() const { return nullptr; }
  virtual std::uint32_t GetCollectionKey() const { return 0; }
  virtual std::int32_t GetSupplement() const { return 0; }
  // 0 one-byte identity, 1 two-byte identity, 2 parsed.
  virtual int GetCMapKind() const = 0;
  virtual std::uint32_t LookupUnicode(std::uint32_t code) { return code; }
  // All values mapped to a code (null buffer: count only); returns the count.
  virtual std::uint32_t LookupUnicodeStr(std::uint32_t code, std::uint16_t* units) {
    if (units) units[0] = static_cast<std::uint16_t>(code);
    return 1;
  }
  virtual std::int32_t GetWMode() const = 0;
  virtual bool HasSyntaxWarnings() const { return false; }
  virtual bool HasAddedCodeSpace() const { return false; }
  virtual bool IsIdentity() const = 0;
  virtual bool IsBuiltIn() const = 0;
  // Decodes one code through the encoding CMap and maps its CID to Unicode
  // through this map. units must hold 32 values; count receives how many
  // were written. Returns the bytes consumed.
  virtual std::uint32_t DecodeToUnicode(const std::uint8_t* bytes, std::int32_t length, ICMap& encoding,
                                        std::uint16_t* units, std::uint32_t& count);
  // Decodes a whole text: appends its Unicode to out and sums the widths of
  // its CIDs. Returns the number of codes or the out-of-memory code.
  virtual std::int32_t TextToUnicode(const std::uint8_t* bytes, std::int32_t length, ICMap& encoding,
                                     TUnicodeArray& out, float& width, const float* widths,
                                     std::uint32_t widthCount, float defaultWidth, float wordSpacing);
  virtual void SetVertical() = 0;
  // Writes the Unicode of one code as a hexadecimal string line.
  virtual void WriteUnicodeOf(std::uint32_t code, CFontOutput& out) = 0;
  virtual std::int32_t GetForcedVertical() const { return 0; }

  // "Registry-Ordering-UCS2" into a 128-byte buffer; false when Registry or
  // Ordering is missing or the name would not fit.
  bool GetUCS2CMapName(char* buffer) const noexcept;
};

// Built-in identity CMap with one-byte codes: code = CID.
class CIdentityCMap1 : public ICMap {
 public:
  bool IsLoaded() const override { return true; }
  std::int32_t FindSpaceCode() override { return -1; }
  void Reset() override {}
  std::uint32_t CodeToCID(std::uint32_t code) override { return code < 256 ? code : 0; }
  std::uint32_t DecodeCode(const std::uint8_t* bytes, std::int32_t length, std::uint32_t& cid) override;
  std::uint32_t DecodeCodeW(const std::uint16_t* units, std::int32_t count, std::uint32_t& cid) override;
  void GetCodeRange(std::uint32_t& first, std::uint32_t& last) const override { first = 0; last = 255; }
  std::uint32_t GetMaxCodeLength() const override { return 1; }
  std::uint32_t GetMinCodeLength() const override { return 1; }
  int GetCMapKind() const override { return 0; }
  std::int32_t GetWMode() const override { return m_WMode; }
  bool IsIdentity() const override { return true; }
  bool IsBuiltIn() const override { return true; }
  void SetVertical() override { m_WMode = 1; }
  void WriteUnicodeOf(std::uint32_t code, CFontOutput& out) override;

 protected:
  std::int32_t m_WMode{0};
};

// Built-in identity CMap with two-byte big-endian codes: code = CID.
class CIdentityCMap2 : public CIdentityCMap1 {
 public:
  std::uint32_t CodeToCID(std::uint32_t code) override { return code < 65536 ? code : 0; }
  std::uint32_t DecodeCode(const std::uint8_t* bytes, std::int32_t length, std::uint32_t& cid) override;
  void GetCodeRange(std::uint32_t& first, std::uint32_t& last) const override { first = 0; last = 65535; }
  std::uint32_t GetMaxCodeLength() const override { return 2; }
  std::uint32_t GetMinCodeLength() const override { return 2; }
  int GetCMapKind() const override { return 1; }
};

} // namespace DRV_FONT
