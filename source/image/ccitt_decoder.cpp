#include "image/ccitt_decoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "foundation/drv_exception.h"
#include "image/image_errors.h"

namespace DOCDRV {

namespace {

// --- Code tables ---------------------------------------------------------------
// Each code is written as its bit string; the tables are indexed by the next
// 12 (white), 13 (black) or 7 (mode) bits and hold value << 4 | code length,
// 0 where no code starts.

struct TCode {
  const char* Bits;
  std::int32_t Value;
};

const TCode kWhiteCodes[] = {
    {"00110101", 0},    {"000111", 1},      {"0111", 2},        {"1000", 3},
    {"1011", 4},        {"1100", 5},        {"1110", 6},        {"1111", 7},
    {"10011", 8},       {"10100", 9},       {"00111", 10},      {"01000", 11},
    {"001000", 12},     {"000011", 13},     {"110100", 14},     {"110101", 15},
    {"101010", 16},     {"101011", 17},     {"0100111", 18},    {"0001100", 19},
    {"0001000", 20},    {"0010111", 21},    {"0000011", 22},    {"0000100", 23},
    {"0101000", 24},    {"0101011", 25},    {"0010011", 26},    {"0100100", 27},
    {"0011000", 28},    {"00000010", 29},   {"00000011", 30},   {"00011010", 31},
    {"00011011", 32},   {"00010010", 33},   {"00010011", 34},   {"00010100", 35},
    {"00010101", 36},   {"00010110", 37},   {"00010111", 38},   {"00101000", 39},
    {"00101001", 40},   {"00101010", 41},   {"00101011", 42},   {"00101100", 43},
    {"00101101", 44},   {"00000100", 45},   {"00000101", 46},   {"00001010", 47},
    {"00001011", 48},   {"01010010", 49},   {"01010011", 50},   {"01010100", 51},
    {"01010101", 52},   {"00100100", 53},   {"00100101", 54},   {"01011000", 55},
    {"01011001", 56},   {"01011010", 57},   {"01011011", 58},   {"01001010", 59},
    {"01001011", 60},   {"00110010", 61},   {"00110011", 62},   {"00110100", 63},
    // make-up codes
    {"11011", 64},      {"10010", 128},     {"010111", 192},    {"0110111", 256},
    {"00110110", 320},  {"00110111", 384},  {"01100100", 448},  {"01100101", 512},
    {"01101000", 576},  {"01100111", 640},  {"011001100", 704}, {"011001101", 768},
    {"011010010", 832}, {"011010011", 896}, {"011010100", 960}, {"011010101", 1024},
    {"011010110", 1088}, {"011010111", 1152}, {"011011000", 1216}, {"011011001", 1280},
    {"011011010", 1344}, {"011011011", 1408}, {"010011000", 1472}, {"010011001", 1536},
    {"010011010", 1600}, {"011000", 1664},  {"010011011", 1728},
};

const TCode kBlackCodes[] = {
    {"0000110111", 0},     {"010", 1},            {"11", 2},             {"10", 3},
    {"011", 4},            {"0011", 5},           {"0010", 6},           {"00011", 7},
    {"000101", 8},         {"000100", 9},         {"0000100", 10},       {"0000101", 11},
    {"0000111", 12},       {"00000100", 13},      {"00000111", 14},      {"000011000", 15},
    {"0000010111", 16},    {"0000011000", 17},    {"0000001000", 18},    {"00001100111", 19},
    {"00001101000", 20},   {"00001101100", 21},   {"00000110111", 22},   {"00000101000", 23},
    {"00000010111", 24},   {"00000011000", 25},   {"000011001010", 26},  {"000011001011", 27},
    {"000011001100", 28},  {"000011001101", 29},  {"000001101000", 30},  {"000001101001", 31},
    {"000001101010", 32},  {"000001101011", 33},  {"000011010010", 34},  {"000011010011", 35},
    {"000011010100", 36},  {"000011010101", 37},  {"000011010110", 38},  {"000011010111", 39},
    {"000001101100", 40},  {"000001101101", 41},  {"000011011010", 42},  {"000011011011", 43},
    {"000001010100", 44},  {"000001010101", 45},  {"000001010110", 46},  {"000001010111", 47},
    {"000001100100", 48},  {"000001100101", 49},  {"000001010010", 50},  {"000001010011", 51},
    {"000000100100", 52},  {"000000110111", 53},  {"000000111000", 54},  {"000000100111", 55},
    {"000000101000", 56},  {"000001011000", 57},  {"000001011001", 58},  {"000000101011", 59},
    {"000000101100", 60},  {"000001011010", 61},  {"000001100110", 62},  {"000001100111", 63},
    // make-up codes
    {"0000001111", 64},    {"000011001000", 128}, {"000011001001", 192}, {"000001011011", 256},
    {"000000110011", 320}, {"000000110100", 384}, {"000000110101", 448}, {"0000001101100", 512},
    {"0000001101101", 576}, {"0000001001010", 640}, {"0000001001011", 704}, {"0000001001100", 768},
    {"0000001001101", 832}, {"0000001110010", 896}, {"0000001110011", 960}, {"0000001110100", 1024},
    {"0000001110101", 1088}, {"0000001110110", 1152}, {"0000001110111", 1216}, {"0000001010010", 1280},
    {"0000001010011", 1344}, {"0000001010100", 1408}, {"0000001010101", 1472}, {"0000001011010", 1536},
    {"0000001011011", 1600}, {"0000001100100", 1664}, {"0000001100101", 1728},
};

// Make-up codes shared by both colours, and the EOL.
const TCode kSharedCodes[] = {
    {"00000001000", 1792},  {"00000001100", 1856},  {"00000001101", 1920},  {"000000010010", 1984},
    {"000000010011", 2048}, {"000000010100", 2112}, {"000000010101", 2176}, {"000000010110", 2240},
    {"000000010111", 2304}, {"000000011100", 2368}, {"000000011101", 2432}, {"000000011110", 2496},
    {"000000011111", 2560}, {"000000000001", CCCITTFaxSlDecoder::kEOLRun},
};

const TCode kModeCodes[] = {
    {"0001", CCCITTFaxSlDecoder::mcPass}, {"001", CCCITTFaxSlDecoder::mcHorizontal},
    {"1", CCCITTFaxSlDecoder::mcV0},      {"011", CCCITTFaxSlDecoder::mcVR1},
    {"010", CCCITTFaxSlDecoder::mcVL1},   {"000011", CCCITTFaxSlDecoder::mcVR2},
    {"000010", CCCITTFaxSlDecoder::mcVL2}, {"0000011", CCCITTFaxSlDecoder::mcVR3},
    {"0000010", CCCITTFaxSlDecoder::mcVL3},
};

template <std::size_t IndexBits, typename Entry>
void FillTable(Entry* table, const TCode* codes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t len = std::strlen(codes[i].Bits);
    std::uint32_t code = 0;
    for (std::size_t b = 0; b < len; ++b) code = code << 1 | (codes[i].Bits[b] == '1' ? 1u : 0u);
    const std::size_t shift = IndexBits - len;
    const std::uint32_t first = code << shift, last = first + (1u << shift);
    for (std::uint32_t k = first; k < last; ++k)
      table[k] = static_cast<Entry>(static_cast<std::uint32_t>(codes[i].Value) << 4 | len);
  }
}

struct TFaxTables {
  std::uint16_t White[1 << 12] = {};
  std::uint16_t Black[1 << 13] = {};
  std::uint8_t Mode[1 << 7] = {};
  TFaxTables() {
    FillTable<12>(White, kWhiteCodes, std::size(kWhiteCodes));
    FillTable<12>(White, kSharedCodes, std::size(kSharedCodes));
    FillTable<13>(Black, kBlackCodes, std::size(kBlackCodes));
    FillTable<13>(Black, kSharedCodes, std::size(kSharedCodes));
    FillTable<7>(Mode, kModeCodes, std::size(kModeCodes));
  }
};

const TFaxTables& Tables() {
  static const TFaxTables tables;
  return tables;
}

// Runs add up make-up codes; they are held below this so that positions
// never overflow, whatever the data repeats.
constexpr std::int64_t kRunLimit = 0x3FFFFFFF;
// Widths beyond this cannot be decoded (positions stay 32-bit).
constexpr std::int64_t kMaxColumns = 0x3FFFFFFF;
// Whole-buffer output: never more than this, and above kLargeOutput only
// when the data holds enough bits for the rows (every line takes at least
// one bit), so that a few bytes cannot demand gigabytes of fill rows.
constexpr std::uint64_t kMaxOutput = 256u << 20;
constexpr std::uint64_t kLargeOutput = 16u << 20;
// The line arrays start at this many entries and grow with the changes.
constexpr std::size_t kFirstLineCap = 256;

void SetBits(std::uint8_t* row, std::int32_t from, std::int32_t to) {
  if (from >= to) return;
  std::int32_t fb = from >> 3, lb = (to - 1) >> 3;
  const std::uint8_t head = static_cast<std::uint8_t>(0xFFu >> (from & 7));
  const std::uint8_t tail = static_cast<std::uint8_t>(0xFFu << (7 - ((to - 1) & 7)));
  if (fb == lb) {
    row[fb] |= static_cast<std::uint8_t>(head & tail);
    return;
  }
  row[fb] |= head;
  if (lb > fb + 1) std::memset(row + fb + 1, 0xFF, static_cast<std::size_t>(lb - fb - 1));
  row[lb] |= tail;
}

} // namespace

// --- State ---------------------------------------------------------------------

CCCITTFaxSlDecoder::CCCITTFaxSlDecoder()
    : m_WhiteTable(Tables().White), m_BlackTable(Tables().Black), m_ModeTable(Tables().Mode) {}

CCCITTFaxSlDecoder::~CCCITTFaxSlDecoder() {
  std::free(m_Out);
  FreeLineBuffers();
}

void CCCITTFaxSlDecoder::Reset() {
  m_Changes = 0;
  m_BitBuf = 0;
  m_BitCount = 0;
  m_Flags = ffEndOfBlock;
  m_LineDamaged = false;
  m_BlockEnded = false;
}

void CCCITTFaxSlDecoder::SetData(const std::uint8_t* data, std::size_t size) {
  m_Start = m_Data = data;
  m_End = data ? data + size : data;
  m_BitBuf = 0;
  m_BitCount = 0;
}

void CCCITTFaxSlDecoder::ApplyParams(const CCCITTDecodeParams* params, bool setEndOfBlock) {
  const CCCITTDecodeParams defaults;
  const CCCITTDecodeParams& p = params ? *params : defaults;
  if (p.EncodedByteAlign) m_Flags |= ffByteAlign;
  if (p.K < 0) m_Flags |= ffPure2D | ffNext2D;
  else if (p.K > 0) m_Flags |= ffMixed;
  if (setEndOfBlock) {
    if (p.EndOfBlock) m_Flags |= ffEndOfBlock;
    else m_Flags &= ~static_cast<std::uint32_t>(ffEndOfBlock);
  }
  if (p.EndOfLine) m_Flags |= ffEndOfLine;
}

void CCCITTFaxSlDecoder::StartLines(std::int32_t columns) {
  if (columns < 1) columns = 1;
  m_LineMax = static_cast<std::size_t>(columns) + 3;
  const std::size_t want = std::min(m_LineMax, kFirstLineCap);
  if (m_LineCap < want) {
    FreeLineBuffers();
    m_Coding = static_cast<std::int32_t*>(std::malloc(want * sizeof(std::int32_t)));
    m_Ref = static_cast<std::int32_t*>(std::malloc(want * sizeof(std::int32_t)));
    if (!m_Coding || !m_Ref) {
      FreeLineBuffers();
      throw CDrvException(E_OUT_OF_MEMORY);
    }
    m_LineCap = want;
  }
  // The line before the first is all white.
  m_Coding[0] = 0;
  m_Coding[1] = columns;
  m_Changes = 1;
  m_Ref[0] = 0;
  m_Ref[1] = columns;
  m_Ref[2] = columns;
  m_RefCount = 3;
  m_RefIndex = 1;
  m_A0 = 0;
}

void CCCITTFaxSlDecoder::FreeLineBuffers() {
  std::free(m_Coding);
  std::free(m_Ref);
  m_Coding = m_Ref = nullptr;
  m_LineCap = 0;
  m_Changes = 0;
  m_RefCount = 0;
}

void CCCITTFaxSlDecoder::GrowLines() {
  const std::size_t cap = std::min(m_LineMax, std::max<std::size_t>(m_LineCap * 2, kFirstLineCap));
  if (cap <= m_LineCap) return;
  auto* coding = static_cast<std::int32_t*>(std::realloc(m_Coding, cap * sizeof(std::int32_t)));
  if (!coding) throw CDrvException(E_OUT_OF_MEMORY);
  m_Coding = coding;
  auto* ref = static_cast<std::int32_t*>(std::realloc(m_Ref, cap * sizeof(std::int32_t)));
  if (!ref) throw CDrvException(E_OUT_OF_MEMORY);
  m_Ref = ref;
  m_LineCap = cap;
}

std::size_t CCCITTFaxSlDecoder::BytesConsumed() const {
  if (!m_Start) return 0;
  return static_cast<std::size_t>(m_Data - m_Start) - static_cast<std::size_t>(m_BitCount >> 3);
}

namespace {

// A run: codes are added until a terminating code (below 64). Every code
// consumes bits, and at the end of the data a code reads as 1, so this ends.
template <typename Read>
std::int32_t ReadRun(Read read) {
  std::int64_t run = 0;
  for (;;) {
    const std::int32_t code = read();
    run = std::min(run + code, kRunLimit);
    if (code < 64) return static_cast<std::int32_t>(run);
  }
}

} // namespace

// --- Lines ---------------------------------------------------------------------

void CCCITTFaxSlDecoder::AppendWithRoom(std::int32_t pos, std::int32_t columns) {
  GrowLines();
  if (static_cast<std::size_t>(m_Changes) + 2 >= m_LineCap) {
    // More changes than pixels: damaged data. The line ends here.
    SetLineError();
    m_Coding[m_Changes] = columns;
    return;
  }
  m_Coding[++m_Changes] = pos;
}

std::int32_t CCCITTFaxSlDecoder::DecodeLine1D(std::int32_t columns) {
  m_LineDamaged = false;
  m_Changes = 0;
  m_Coding[0] = 0;
  if (m_BlockEnded) return -1;
  bool white = true;
  std::int64_t a0 = 0;
  while (a0 < columns) {
    // Without data no run can follow: the line is missing, not made up of
    // the 1-pixel runs that bad codes give.
    if (DataEnded()) {
      SetLineError();
      return -1;
    }
    std::int64_t run = 0;
    bool eol = false;
    for (;;) {
      // An EOL inside a line means the line was damaged: it ends here and
      // the EOL is left for the next line, which then starts in step.
      if (PeekBits(12, 0) == 1) {
        eol = true;
        break;
      }
      const std::int32_t code = white ? ReadWhiteRun() : ReadBlackRun();
      run = std::min(run + code, kRunLimit);
      if (code < 64) break;
    }
    // Positions past the width only need to show that they are past it.
    a0 = std::min<std::int64_t>(a0 + run, static_cast<std::int64_t>(columns) + 1);
    if (run > 0 || !eol) AppendChange(static_cast<std::int32_t>(a0), columns);
    a0 = m_Coding[m_Changes];
    if (eol) {
      SetLineError();
      break;
    }
    white = !white;
  }
  m_A0 = static_cast<std::int32_t>(a0);
  return 0;
}

std::int32_t CCCITTFaxSlDecoder::DecodeLine2D(std::int32_t columns) {
  m_LineDamaged = false;
  // The previous coding line becomes the reference line.
  std::int32_t n = 0;
  // A closed line always fits with its two closing entries; a line left
  // unclosed by the caller is cut to the room there is.
  const std::int32_t room = static_cast<std::int32_t>(m_LineCap) - 2;
  while (n <= m_Changes && n < room && m_Coding[n] < columns) {
    m_Ref[n] = m_Coding[n];
    ++n;
  }
  m_Ref[n++] = columns;
  m_Ref[n++] = columns;
  m_RefCount = n;
  m_Changes = 0;
  m_A0 = 0;
  m_RefIndex = 1;
  m_Coding[0] = 0;

  auto fail = [&]() {
    m_Changes = 0;
    m_Coding[0] = columns;
    SetLineError();
    return -1;
  };
  if (m_BlockEnded) return fail();

  while (m_Coding[m_Changes] < columns) {
    const std::int32_t mode = ReadModeCode();
    const std::int32_t b1 = RefAt(m_RefIndex, columns);
    switch (mode) {
      case mcPass:
        if (b1 < columns) {
          m_A0 = RefAt(m_RefIndex + 1, columns);
          m_RefIndex += 2;
        }
        break;
      case mcHorizontal: {
        const bool white = (m_Changes & 1) == 0;
        auto readRun = [this](bool w) {
          return w ? ReadRun([this] { return ReadWhiteRun(); }) : ReadRun([this] { return ReadBlackRun(); });
        };
        const std::int32_t r1 = readRun(white);
        const std::int32_t r2 = readRun(!white);
        if (r1 != 0 || r2 != 0) {
          const std::int64_t p1 = std::min<std::int64_t>(static_cast<std::int64_t>(m_A0) + r1, columns);
          const std::int64_t p2 = std::min<std::int64_t>(p1 + r2, columns);
          AppendChange(static_cast<std::int32_t>(p1), columns);
          AppendChange(static_cast<std::int32_t>(p2), columns);
          m_A0 = static_cast<std::int32_t>(p2);
        }
        AdvanceRef(m_A0, columns);
        break;
      }
      case mcV0:
      case mcVR1:
      case mcVR2:
      case mcVR3: {
        const std::int32_t k = mode == mcV0 ? 0 : mode == mcVR1 ? 1 : mode == mcVR2 ? 2 : 3;
        if (static_cast<std::int64_t>(b1) + k >= columns) {
          AppendChange(columns, columns);
          m_A0 = columns;
        } else {
          AppendChange(b1 + k, columns);
          m_A0 = b1 + k;
          ++m_RefIndex;
          AdvanceRef(m_A0, columns);
        }
        break;
      }
      case mcVL1:
      case mcVL2:
      case mcVL3: {
        const std::int32_t k = mode == mcVL1 ? 1 : mode == mcVL2 ? 2 : 3;
        std::int32_t pos = -1;
        if (b1 > k && b1 - k > m_A0) pos = b1 - k;
        else if (m_Changes == 0 && b1 == k) pos = 0;
        if (pos >= 0) {
          AppendChange(pos, columns);
          m_A0 = pos;
          --m_RefIndex;
          AdvanceRef(m_A0, columns);
        }
        break;
      }
      default:
        return fail();
    }
  }
  return 0;
}

std::int32_t CCCITTFaxSlDecoder::DecodeLine(std::int32_t columns) {
  return (m_Flags & ffNext2D) ? DecodeLine2D(columns) : DecodeLine1D(columns);
}

bool CCCITTFaxSlDecoder::ReadEOL() {
  if (DataEnded() || PeekBits(12, -1) != 1) return false;
  SkipBits(12);
  return true;
}

void CCCITTFaxSlDecoder::ReadTagBit() {
  if (PeekBits(1, 0)) m_Flags &= ~static_cast<std::uint32_t>(ffNext2D);
  else m_Flags |= ffNext2D;
  SkipBits(1);
}

void CCCITTFaxSlDecoder::StartData() {
  while (PeekBits(12, -1) == 0) SkipBits(1);
  if (PeekBits(12, -1) == 1) SkipBits(12);
  if (!DataEnded() && (m_Flags & ffMixed)) ReadTagBit();
}

std::int32_t CCCITTFaxSlDecoder::FinishLine(std::int32_t columns) {
  if (m_Coding[m_Changes] != columns) {
    SetLineError();
    while (m_Changes > 0 && m_Coding[m_Changes] > columns) --m_Changes;
    if (m_Coding[m_Changes] != columns) AppendChange(columns, columns);
  }
  if (m_Flags & ffByteAlign) SkipBits(m_BitCount & 7);
  // Fill bits, then an EOL.
  while (PeekBits(12, -1) == 0) SkipBits(1);
  const bool eol = ReadEOL();
  // Where EOLs are required, a line that none follows was damaged.
  if ((m_Flags & ffEndOfLine) && !eol && !DataEnded()) SetLineError();
  if (!DataEnded() && (m_Flags & ffMixed)) ReadTagBit();

  if ((m_Flags & ffEndOfBlock) && eol) {
    // A second EOL starts RTC (six EOLs, Group 3) or is EOFB (two, Group 4).
    if (ReadEOL()) {
      const bool mixed = (m_Flags & ffMixed) != 0;
      if (!(m_Flags & ffPure2D)) {
        if (mixed && !DataEnded()) SkipBits(1);
        for (int i = 0; i < 4; ++i) {
          if (ReadEOL()) {
            if (mixed && !DataEnded()) SkipBits(1);
          } else {
            SetLineError();
          }
        }
      }
      // Whatever follows the end of the block is not image data.
      m_BlockEnded = true;
    }
    return 0;
  }
  // A damaged line that no EOL followed: resynchronise on the next EOL
  // when the data has them. A line that an EOL closed is in step again.
  if ((m_Flags & ffEndOfLine) && m_LineDamaged && !eol) {
    for (;;) {
      if (DataEnded()) return -1;
      if ((PeekBits(13, -1) >> 1) == 1) break;
      SkipBits(1);
    }
    SkipBits(12);
    if (!DataEnded() && (m_Flags & ffMixed)) ReadTagBit();
  }
  return 0;
}

void CCCITTFaxSlDecoder::WriteLine(std::uint8_t* row, std::int32_t columns) const {
  if (columns < 1) return;
  std::memset(row, 0, static_cast<std::size_t>(((columns - 1) >> 3) + 1));
  std::int32_t pos = 0;
  for (std::int32_t i = 1; i <= m_Changes && pos < columns; ++i) {
    const std::int32_t end = std::min(std::max(m_Coding[i], pos), columns);
    if (i & 1) SetBits(row, pos, end);  // runs 0, 2, 4 ... are white
    pos = end;
  }
}

// --- Whole-buffer decoding -----------------------------------------------------

std::uint8_t* CCCITTFaxSlDecoder::TakeOutput(std::uint32_t& size) {
  std::uint8_t* out = m_Out;
  size = m_OutSize;
  m_Out = nullptr;
  m_OutSize = 0;
  return out;
}

std::int32_t CCCITTFaxSlDecoder::DecodeBuffer(std::uint8_t* data, std::uint32_t size, bool freeInput,
                                              std::int32_t width, std::int32_t rows, bool& invert,
                                              const CCCITTDecodeParams* params,
                                              std::uint32_t& consumed) {
  struct TInputGuard {
    std::uint8_t* Data;
    bool Free;
    ~TInputGuard() {
      if (Free) std::free(Data);
    }
  } input{data, freeInput};

  consumed = 0;
  std::free(m_Out);
  m_Out = nullptr;
  m_OutSize = 0;
  const CCCITTDecodeParams defaults;
  const CCCITTDecodeParams& p = params ? *params : defaults;

  if (width <= 0) return ImgErr::ReadingImage;
  const std::int64_t columns = p.Columns > 0 ? p.Columns : width;
  const std::uint64_t rowBytes = (static_cast<std::uint64_t>(width) + 7) >> 3;
  if (columns > kMaxColumns || static_cast<std::uint64_t>((columns + 7) >> 3) > rowBytes)
    return ImgErr::ReadingImage;
  // Rows known from the caller fix the output; without them the lines run
  // until the data ends. An unknown height is not refused as an empty
  // output: the coded lines say how many rows there are, and a caller such
  // as the inline-image reader of a content stream (whose /H may be
  // missing) needs the bytes consumed to find where the image data ends; an
  // error here would end the whole content stream instead.
  const std::int64_t callerRows = rows > 0 ? rows : 0;
  std::int64_t lines = p.Rows > 0 ? p.Rows : callerRows;
  if (callerRows && lines > callerRows) lines = callerRows;
  const bool untilEnd = lines == 0;
  const std::uint64_t outRows = callerRows ? static_cast<std::uint64_t>(callerRows) : static_cast<std::uint64_t>(lines);
  // Every decoded line takes at least one bit of the data.
  const std::uint64_t dataLines = static_cast<std::uint64_t>(size) * 8 + 8;
  std::uint64_t capacity;  // rows of room in the output
  if (untilEnd) {
    if (rowBytes > kMaxOutput) return ImgErr::ReadingImage;
    capacity = std::min<std::uint64_t>({dataLines, kMaxOutput / rowBytes, 64});
  } else {
    const std::uint64_t outBytes = outRows * rowBytes;
    if (outBytes == 0 || outBytes > kMaxOutput || (outBytes > kLargeOutput && outRows > dataLines))
      return ImgErr::ReadingImage;
    capacity = outRows;
  }

  m_FillByte = p.BlackIs1 ? 0x00 : 0xFF;
  m_Out = static_cast<std::uint8_t*>(std::malloc(capacity * rowBytes));
  if (!m_Out) return ImgErr::OutOfMemory;

  const std::int32_t cols = static_cast<std::int32_t>(columns);
  const std::size_t lineBytes = static_cast<std::size_t>(((cols - 1) >> 3) + 1);
  std::uint64_t decoded = 0;
  // No output is handed out with an error.
  auto fail = [this](std::int32_t code) {
    std::free(m_Out);
    m_Out = nullptr;
    m_OutSize = 0;
    FreeLineBuffers();
    return code;
  };
  try {
    Reset();
    ApplyParams(&p, false);
    SetData(data, size);
    StartLines(cols);
    StartData();
    for (;;) {
      if (!untilEnd && decoded == static_cast<std::uint64_t>(lines)) break;
      if (untilEnd && decoded == capacity) {
        const std::uint64_t grown = std::min({capacity * 2, dataLines, kMaxOutput / rowBytes});
        if (grown <= capacity) return fail(ImgErr::ReadingImage);
        auto* out = static_cast<std::uint8_t*>(std::realloc(m_Out, grown * rowBytes));
        if (!out) return fail(ImgErr::OutOfMemory);
        m_Out = out;
        capacity = grown;
      }
      std::uint8_t* row = m_Out + decoded * rowBytes;
      if (DecodeLine(cols) < 0) break;
      const std::int32_t finished = FinishLine(cols);
      WriteLine(row, cols);
      // Bytes of the row past the coded width hold the fill byte.
      if (lineBytes < rowBytes) std::memset(row + lineBytes, m_FillByte, rowBytes - lineBytes);
      ++decoded;
      if (finished < 0) break;
    }
  } catch (const CDrvException& e) {
    return fail(e.Code());
  }
  consumed = static_cast<std::uint32_t>(BytesConsumed());
  FreeLineBuffers();

  if (untilEnd) {
    if (decoded == 0) return fail(ImgErr::ReadingImage);
    m_OutSize = static_cast<std::uint32_t>(decoded * rowBytes);
  } else {
    // Lines that were not decoded, and rows past Rows, are fill rows.
    m_OutSize = static_cast<std::uint32_t>(outRows * rowBytes);
    std::memset(m_Out + decoded * rowBytes, m_FillByte, static_cast<std::size_t>((outRows - decoded) * rowBytes));
  }
  if (p.BlackIs1) invert = !invert;
  return 0;
}

// --- CCITTFaxDecode filter -----------------------------------------------------

std::int32_t DecodeCCITTFilter(TDecodeBuffer& r, const TFilterEntry& entry, bool& owned, bool&,
                               std::uint32_t& consumed) {
  const CCCITTDecodeParams* params =
      entry.Params && entry.Params->Kind == CBaseDecodeParams::kCCITT
          ? static_cast<const CCCITTDecodeParams*>(entry.Params)
          : nullptr;
  CCCITTFaxSlDecoder decoder;
  bool invert = r.Invert;
  const std::int32_t rc =
      decoder.DecodeBuffer(r.Data, r.Size, owned, r.Width, r.Height, invert, params, consumed);
  if (owned) {
    // The decoder has freed the input.
    r.Data = nullptr;
    r.Size = 0;
    owned = false;
  }
  if (rc < 0) return rc;
  std::uint32_t size = 0;
  r.Data = decoder.TakeOutput(size);
  r.Size = size;
  owned = true;
  r.Invert = invert;
  return static_cast<std::int32_t>(size);
}

void InstallCCITTFilterDecoder() { SetImageFilterDecoder(dfCCITTFaxDecode, DecodeCCITTFilter); }

} // namespace DOCDRV
