// The MQ arithmetic decoder of JBIG2 with its integer and symbol-ID
// procedures. Contexts are bytes: state index * 2 + MPS.
#pragma once

#include <cstdint>

namespace DOCDRV {

// The probability estimation table of the MQ coder (T.88 Table E.1): Qe,
// the next state after an MPS and after an LPS, and whether an LPS
// exchanges the MPS.
struct TJB2QeEntry {
  std::uint16_t Qe;
  std::uint8_t NMPS;
  std::uint8_t NLPS;
  std::uint8_t Switch;
};
extern const TJB2QeEntry kJB2QeTable[47];

class CJB2ArithDecoder {
 public:
  // Starts decoding at data; bytes at or past end read as 0.
  void InitDec(const std::uint8_t* data, const std::uint8_t* end);
  std::int32_t Decode(std::uint8_t* contexts, std::uint32_t index);
  // false for OOB (value untouched).
  bool DecodeInt(std::int32_t& value, std::uint8_t* contexts);
  std::uint32_t DecodeIAID(std::uint32_t codeLength, std::uint8_t* contexts);
  // Where the next unread byte is (the decoder reads one byte ahead).
  const std::uint8_t* Position() const { return m_Next; }

 private:
  std::uint32_t NextByte() { return m_Next < m_End ? *m_Next++ : 0; }
  void ByteIn();
  std::int32_t DecodeIntBit(std::uint8_t* contexts);

  std::uint32_t m_A = 0;
  std::uint32_t m_C = 0;
  std::int32_t m_CT = 0;
  std::uint32_t m_B = 0;   // the byte being consumed
  std::uint32_t m_B1 = 0;  // the byte after it, already fetched
  std::uint32_t m_Prev = 1;
  const std::uint8_t* m_Next = nullptr;
  const std::uint8_t* m_End = nullptr;
};

} // namespace DOCDRV
