/*
 * Turns a compressed byte range into binary decisions, and builds signed integers and fixed-length
 * IDs from them. InitDec must come first: it loads the registers that Decode then narrows with
 * every decision, while ByteIn refills the code register whenever its bit count runs out.
 * Adaptation lives in the caller's context bytes, not in the decoder, so the same arrays must be
 * passed again for statistics to carry on.
 */
#include "image/jbig2/jbig2_arith.h"

namespace DOCDRV {

// NMPS and NLPS are row numbers of this same table. Row 46 leads only to itself, so a context put
// there never adapts.
const TJB2QeEntry kJB2QeTable[47] = {
    {0x5601, 1, 1, 1},   {0x3401, 2, 6, 0},   {0x1801, 3, 9, 0},   {0x0AC1, 4, 12, 0},  {0x0521, 5, 29, 0},
    {0x0221, 38, 33, 0}, {0x5601, 7, 6, 1},   {0x5401, 8, 14, 0},  {0x4801, 9, 14, 0},  {0x3801, 10, 14, 0},
    {0x3001, 11, 17, 0}, {0x2401, 12, 18, 0}, {0x1C01, 13, 20, 0}, {0x1601, 29, 21, 0}, {0x5601, 15, 14, 1},
    {0x5401, 16, 14, 0}, {0x5101, 17, 15, 0}, {0x4801, 18, 16, 0}, {0x3801, 19, 17, 0}, {0x3401, 20, 18, 0},
    {0x3001, 21, 19, 0}, {0x2801, 22, 19, 0}, {0x2401, 23, 20, 0}, {0x2201, 24, 21, 0}, {0x1C01, 25, 22, 0},
    {0x1801, 26, 23, 0}, {0x1601, 27, 24, 0}, {0x1401, 28, 25, 0}, {0x1201, 29, 26, 0}, {0x1101, 30, 27, 0},
    {0x0AC1, 31, 28, 0}, {0x09C1, 32, 29, 0}, {0x08A1, 33, 30, 0}, {0x0521, 34, 31, 0}, {0x0441, 35, 32, 0},
    {0x02A1, 36, 33, 0}, {0x0221, 37, 34, 0}, {0x0141, 38, 35, 0}, {0x0111, 39, 36, 0}, {0x0085, 40, 37, 0},
    {0x0049, 41, 38, 0}, {0x0025, 42, 39, 0}, {0x0015, 43, 40, 0}, {0x0009, 44, 41, 0}, {0x0005, 45, 42, 0},
    {0x0001, 45, 43, 0}, {0x5601, 46, 46, 0},
};

// The code register is kept in the inverted form, with the interval A and
// the probabilities shifted to the top 16 bits: a byte 0x80..0x8F after 0xFF
// (malformed, but met in damaged files) then decodes as other decoders do.
void CJB2ArithDecoder::InitDec(const std::uint8_t* data, const std::uint8_t* end) {
  m_Next = data;
  m_End = end;
  m_B = NextByte();
  m_B1 = NextByte();
  m_C = (0xFF - m_B) << 16;
  ByteIn();
  m_C <<= 7;
  m_CT -= 7;
  m_A = 0x80000000u;
}

// Adding nothing to the inverted register equals feeding 0xFF, since 0xFF00 - (0xFF << 8) is 0;
// that is how the marker branch supplies 1 bits without moving m_Next.
void CJB2ArithDecoder::ByteIn() {
  if (m_B == 0xFF) {
    if (m_B1 > 0x8F) {
      // A marker: it is not consumed, and 1 bits are fed from here on.
      m_CT = 8;
    } else {
      // After 0xFF the next byte brings only 7 new bits, hence the shift by 9 and the count of 7.
      m_B = m_B1;
      m_B1 = NextByte();
      m_C += 0xFE00 - (m_B << 9);
      m_CT = 7;
    }
  } else {
    m_B = m_B1;
    m_B1 = NextByte();
    m_C += 0xFF00 - (m_B << 8);
    m_CT = 8;
  }
}

std::int32_t CJB2ArithDecoder::Decode(std::uint8_t* contexts, std::uint32_t index) {
  std::uint8_t& cx = contexts[index];
  std::uint32_t state = cx >> 1;
  std::uint32_t mps = cx & 1;
  const TJB2QeEntry& e = kJB2QeTable[state];
  const std::uint32_t qe = static_cast<std::uint32_t>(e.Qe) << 16;
  std::int32_t decision;
  // A has its top bit set between calls and Qe is at most 0x5601, so this cannot wrap.
  m_A -= qe;
  if (m_C < m_A) {
    // The upper sub-interval: the MPS, unless it got smaller than the LPS one.
    if (m_A & 0x80000000u) return static_cast<std::int32_t>(mps);
    if (m_A < qe) {
      decision = static_cast<std::int32_t>(1 - mps);
      if (e.Switch) mps ^= 1;
      state = e.NLPS;
    } else {
      decision = static_cast<std::int32_t>(mps);
      state = e.NMPS;
    }
  } else {
    // The lower sub-interval: the LPS, unless it is the larger one.
    m_C -= m_A;
    // Compare before A is overwritten with qe below; the test needs the size of the upper part.
    if (m_A < qe) {
      decision = static_cast<std::int32_t>(mps);
      state = e.NMPS;
    } else {
      decision = static_cast<std::int32_t>(1 - mps);
      if (e.Switch) mps ^= 1;
      state = e.NLPS;
    }
    m_A = qe;
  }
  do {
    if (m_CT == 0) ByteIn();
    m_A <<= 1;
    m_C <<= 1;
    --m_CT;
  } while (!(m_A & 0x80000000u));
  // Reached only after renormalising; the early return above leaves the context as it was.
  cx = static_cast<std::uint8_t>(state * 2 + mps);
  return decision;
}

// m_Prev holds the bits so far behind a leading 1. From 256 on it keeps the last 8 bits and stays
// in 256..511 (257 with bit 1 gives 259), so contexts needs 512 bytes.
std::int32_t CJB2ArithDecoder::DecodeIntBit(std::uint8_t* contexts) {
  const std::int32_t bit = Decode(contexts, m_Prev);
  if (m_Prev < 256)
    m_Prev = (m_Prev << 1) | static_cast<std::uint32_t>(bit);
  else
    m_Prev = (((m_Prev << 1) | static_cast<std::uint32_t>(bit)) & 511) | 256;
  return bit;
}

bool CJB2ArithDecoder::DecodeInt(std::int32_t& value, std::uint8_t* contexts) {
  m_Prev = 1;
  const std::int32_t sign = DecodeIntBit(contexts);
  std::int32_t bits, offset;
  // Each further 1 picks a wider range starting where the last one ended: prefix 10 with value
  // bits 0101 gives 5 + 4 = 9.
  if (!DecodeIntBit(contexts)) {
    bits = 2, offset = 0;
  } else if (!DecodeIntBit(contexts)) {
    bits = 4, offset = 4;
  } else if (!DecodeIntBit(contexts)) {
    bits = 6, offset = 20;
  } else if (!DecodeIntBit(contexts)) {
    bits = 8, offset = 84;
  } else if (!DecodeIntBit(contexts)) {
    bits = 12, offset = 340;
  } else {
    bits = 32, offset = 4436;
  }
  std::uint32_t v = 0;
  for (std::int32_t i = 0; i < bits; ++i) v = (v << 1) | static_cast<std::uint32_t>(DecodeIntBit(contexts));
  v += static_cast<std::uint32_t>(offset);  // wraps as 32-bit arithmetic does
  // Minus zero serves as the out-of-band signal.
  if (sign && v == 0) return false;
  value = sign ? static_cast<std::int32_t>(0u - v) : static_cast<std::int32_t>(v);
  return true;
}

// The leading 1 keeps prefixes of different lengths apart: bits 101 take prev through 3, 6 and 13,
// and 13 - 8 = 5. contexts needs 1 << codeLength bytes, and codeLength must be below 32.
std::uint32_t CJB2ArithDecoder::DecodeIAID(std::uint32_t codeLength, std::uint8_t* contexts) {
  std::uint32_t prev = 1;
  for (std::uint32_t i = 0; i < codeLength; ++i) prev = (prev << 1) | static_cast<std::uint32_t>(Decode(contexts, prev));
  return prev - (1u << codeLength);
}

} // namespace DOCDRV
