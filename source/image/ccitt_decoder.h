// CCITT Group 3 and Group 4 fax decoding (one- and two-dimensional coding),
// line by line into packed 1-bit rows. Used whole-buffer by the
// CCITTFaxDecode filter, line by line by the fax row decoder and, through the
// two-dimensional line decoder alone, by the MMR regions of JBIG2.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/drv_decode_params.h"
#include "foundation/drv_decode_stream.h"

namespace DOCDRV {

class CCCITTFaxSlDecoder {
 public:
  // Flag bits of the decoder state.
  enum TFaxFlags : std::uint32_t {
    ffByteAlign = 0x01,   // EncodedByteAlign: lines end on byte boundaries
    ffEndOfLine = 0x02,   // EndOfLine: EOL codes are required
    ffEndOfBlock = 0x04,  // EndOfBlock: RTC / EOFB end the data
    ffLineError = 0x08,   // a line was damaged or the data ran out (kept until Reset)
    ffPure2D = 0x10,      // K < 0: every line two-dimensional
    ffMixed = 0x20,       // K > 0: a tag bit after each line tells the next line's coding
    ffNext2D = 0x40,      // the next line is coded two-dimensionally
  };
  // Two-dimensional mode codes as ReadModeCode returns them.
  enum TModeCode : std::int32_t {
    mcPass = 0, mcHorizontal = 1, mcV0 = 2, mcVR1 = 3, mcVL1 = 4, mcVR2 = 5, mcVL2 = 6, mcVR3 = 7,
    mcVL3 = 8,
  };
  // The EOL code met where a run code is expected reads as this run.
  static constexpr std::int32_t kEOLRun = 4094;

  CCCITTFaxSlDecoder();
  ~CCCITTFaxSlDecoder();
  CCCITTFaxSlDecoder(const CCCITTFaxSlDecoder&) = delete;
  CCCITTFaxSlDecoder& operator=(const CCCITTFaxSlDecoder&) = delete;

  // --- Line-level interface --------------------------------------------------

  // Back to the start state: no changes, empty bit buffer, flags EndOfBlock
  // only. The data and the line arrays are kept.
  void Reset();
  // Points the decoder at the coded data (not copied, not owned).
  void SetData(const std::uint8_t* data, std::size_t size);
  // Takes the coding options from decode parameters (null: the defaults):
  // EncodedByteAlign, K, EndOfLine and, with setEndOfBlock, EndOfBlock
  // (the whole-buffer decoding keeps EndOfBlock on whatever it says).
  void ApplyParams(const CCCITTDecodeParams* params, bool setEndOfBlock);
  std::uint32_t Flags() const { return m_Flags; }
  void SetFlags(std::uint32_t flags) { m_Flags = flags; }

  // Makes both line arrays ready for lines of the given width (at least 1)
  // and sets the first reference line to all white. The arrays start small
  // and grow with the changes a line really has, up to columns + 3 entries,
  // so narrow data never costs memory in proportion to a huge width. Throws
  // CDrvException(E_OUT_OF_MEMORY) when memory runs out.
  void StartLines(std::int32_t columns);
  // Frees both line arrays.
  void FreeLineBuffers();

  // Skips the fill bits and the EOL before the first line and reads the
  // first tag bit of mixed coding.
  void StartData();

  // The next n bits (1..24), most significant first, without consuming them.
  // Fewer remaining bits come back in the high positions with zeros below;
  // with none left the line-error flag is set and def is returned.
  std::int32_t PeekBits(std::int32_t n, std::int32_t def);
  // Consumes n bits (all that remain when fewer do).
  void SkipBits(std::int32_t n);
  // True when every bit of the data has been consumed.
  bool DataEnded() const { return m_BitCount == 0 && m_Data >= m_End; }
  // Bytes of the data consumed so far (a byte partly used counts).
  std::size_t BytesConsumed() const;

  // One run code: its run length (makeup codes >= 64, terminating codes
  // < 64, kEOLRun for an EOL); a code that matches nothing drops one bit and
  // counts as a run of 1.
  std::int32_t ReadWhiteRun();
  std::int32_t ReadBlackRun();
  // One mode code (TModeCode) or -1 when the bits match none.
  std::int32_t ReadModeCode();

  // Decodes one line into the coding line. Both return 0, or -1 when the
  // line cannot be decoded (bad mode code, the data ended inside the line,
  // or the end of the block was read).
  std::int32_t DecodeLine1D(std::int32_t columns);
  std::int32_t DecodeLine2D(std::int32_t columns);
  // DecodeLine1D or DecodeLine2D, as the tag bit or K asks.
  std::int32_t DecodeLine(std::int32_t columns);
  // Closes a decoded line: cuts it at the width, skips fill bits, EOL, tag
  // bit and the end-of-block codes, and resynchronises on the next EOL after
  // a damaged line when EOLs are required. 0, or -1 when the data has ended.
  std::int32_t FinishLine(std::int32_t columns);
  // Writes the coding line as ((columns - 1) >> 3) + 1 packed bytes, most
  // significant bit first, white pixels 1 and black pixels 0; the bits after
  // the last pixel in the last byte are 0.
  void WriteLine(std::uint8_t* row, std::int32_t columns) const;

  // The coding line: entry 0 is 0, entry i (1..Changes()) is where run
  // i - 1 ends; runs alternate white, black, ... starting with white.
  const std::int32_t* CodingLine() const { return m_Coding; }
  std::int32_t Changes() const { return m_Changes; }

  // --- Whole-buffer decoding -------------------------------------------------

  // Decodes size bytes of fax data into rows of (width + 7) >> 3 bytes.
  // Columns come from the parameters (the width when 0), the line count from
  // Rows (rows when 0, never more than rows); with rows and Rows both 0 the
  // lines run until the data ends. Missing or undecodable lines become fill
  // rows (white). BlackIs1 leaves white as 1 bits and flips invert instead.
  // The input is freed (std::free) when freeInput is set, on every path.
  // consumed receives the bytes of data used. Returns 0 (the rows are in
  // the output, see TakeOutput) or a negative engine error code:
  // 0xBFFFFF6E for a width or Columns that cannot be decoded or an output
  // beyond what the data can plausibly encode, 0xDFFFFF8F out of memory.
  std::int32_t DecodeBuffer(std::uint8_t* data, std::uint32_t size, bool freeInput,
                            std::int32_t width, std::int32_t rows, bool& invert,
                            const CCCITTDecodeParams* params, std::uint32_t& consumed);
  // Hands the output of DecodeBuffer over (free with std::free).
  std::uint8_t* TakeOutput(std::uint32_t& size);
  std::uint32_t OutputSize() const { return m_OutSize; }
  // The fill byte of the last DecodeBuffer (0xFF, 0x00 with BlackIs1).
  std::uint8_t FillByte() const { return m_FillByte; }

 private:
  void SetLineError();
  void LoadBits();
  void AppendChange(std::int32_t pos, std::int32_t columns);
  void GrowLines();
  std::int32_t RefAt(std::int32_t index, std::int32_t columns) const;
  void AdvanceRef(std::int32_t a0, std::int32_t columns);
  bool ReadEOL();
  void ReadTagBit();

  // State of the line decoding.
  std::int32_t m_Changes = 0;        // entries of the coding line after its first
  std::int32_t m_A0 = 0;             // current position on the coding line
  std::int32_t m_RefIndex = 0;       // index of b1 in the reference line
  std::uint32_t m_BitBuf = 0;        // loaded bits, most significant first
  std::int32_t m_BitCount = 0;       // valid bits in m_BitBuf
  std::int32_t* m_Coding = nullptr;  // coding line
  const std::uint8_t* m_End = nullptr;
  std::uint32_t m_Flags = ffEndOfBlock;
  std::int32_t* m_Ref = nullptr;     // reference line, closed by two entries = columns
  const std::uint8_t* m_Data = nullptr;  // next byte to load
  const std::uint8_t* m_Start = nullptr;
  std::int32_t m_RefCount = 0;       // entries of the reference line
  std::size_t m_LineCap = 0;         // entries allocated in each line array
  std::size_t m_LineMax = 0;         // columns + 3: the most a line may need
  bool m_LineDamaged = false;        // the current line was damaged
  bool m_BlockEnded = false;         // RTC or EOFB was read: no further lines

  // Output of the whole-buffer decoding.
  std::uint8_t* m_Out = nullptr;
  std::uint32_t m_OutSize = 0;
  std::uint8_t m_FillByte = 0xFF;
};

// Decoder of CCITTFaxDecode image data for the image-data decoding of the
// foundation (see SetImageFilterDecoder): width and height of the record,
// the entry's CCCITTDecodeParams, the record's invert flag.
std::int32_t DecodeCCITTFilter(TDecodeBuffer& record, const TFilterEntry& entry, bool& owned,
                               bool& tableOwned, std::uint32_t& consumed);
// Installs DecodeCCITTFilter for CCITTFaxDecode data.
void InstallCCITTFilterDecoder();

} // namespace DOCDRV
