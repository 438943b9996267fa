/*
 * Checks the stream decoders (ASCIIHex, ASCII85, RunLength, LZW, Flate) and the predictors against
 * hand-made data, zlib and qpdf. Decode and FlateWith copy the input to the heap, run a decoder
 * that replaces the pointer with its output, and return the result code, the consumed count and
 * the bytes. DecodeChain feeds one step's output into the next and undoes predictors in place,
 * which is how streams taken from PDF files are decoded before they are compared with qpdf's
 * output. A negative result is an error code; otherwise it is the number of decoded bytes. Tests
 * that need the corpus folder depend on its presence, while the others build their own input or
 * use the test data folder.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <zlib.h>

#include "foundation/drv_exception.h"
#include "foundation/drv_stream_errors.h"
#include "foundation/drv_stream_filters.h"
#include "qpdf_reference.h"
#include "test_requirements.h"

namespace stream_filters_test {

using namespace DOCDRV;

namespace {

enum class F { Hex, A85, RL, LZW, Flate };

// One filter of a chain with its parameters. A predictor of 1 means that no predictor step runs,
// and early matters to LZW alone. The tables below fill the fields by position, so {F::LZW, 1, 1,
// 8, 1, 0} changes just early.
struct Step {
  F filter;
  int predictor = 1;
  int colors = 1;
  int bits = 8;
  int columns = 1;
  int early = 1;
};

// bytes stays empty unless result is positive, so a test that expects an error has to look at
// result.
struct Decoded {
  std::int32_t result = 0;
  std::uint32_t consumed = 0;
  std::string bytes;
};

// Runs one decoder on a caller-owned copy of the input.
Decoded Decode(F f, const std::string& in, int early = 1, bool keep = false) {
  // The extra byte keeps the request above zero for an empty input.
  auto* data = static_cast<std::uint8_t*>(std::malloc(in.size() + 1));
  std::memcpy(data, in.data(), in.size());
  Decoded d;
  auto len = static_cast<std::uint32_t>(in.size());
  switch (f) {
    case F::Hex: d.result = ASCIIHexDecodeFilter(data, len, true, d.consumed, keep); break;
    case F::A85: d.result = ASCII85DecodeFilter(data, len, true, d.consumed, keep); break;
    case F::RL: d.result = RunLengthDecodeFilter(data, len, true, d.consumed, keep); break;
    case F::LZW: d.result = LZWDecodeFilter(data, len, early, true, d.consumed, keep); break;
    // The 0 is the decoded-size hint: the decoder has to guess its buffer size.
    case F::Flate: d.result = FlateDecode(data, len, 0, true, d.consumed, keep); break;
  }
  if (d.result > 0) {
    EXPECT_NE(data, nullptr);
    EXPECT_EQ(data[d.result], 0) << "decoded bytes are terminated";
    d.bytes.assign(reinterpret_cast<char*>(data), static_cast<size_t>(d.result));
  } else if (f == F::RL && d.result == 0) {
    // RunLength hands back a buffer of its own also when nothing was decoded.
    EXPECT_NE(data, nullptr);
    if (data) {
      EXPECT_EQ(data[0], 0);
    }
  } else {
    // With the other filters, an error or an empty result leaves the pointer null.
    EXPECT_EQ(data, nullptr);
  }
  // Releases whatever the decoder left in the pointer, the output buffer or null; the input block
  // is no longer reachable from here.
  std::free(data);
  return d;
}

// data is both input and output. After an error it holds the output of the last filter that
// succeeded, and the error code is returned at once.
std::int32_t DecodeChain(const std::vector<Step>& chain, std::string& data) {
  for (const Step& s : chain) {
    Decoded d = Decode(s.filter, data, s.early);
    if (d.result < 0) return d.result;
    data = d.bytes;
    if (s.predictor != 1) {
      // DecodePredictor takes bits before colors, while Step lists colors before bits; swapping
      // them here would give wrong row sizes.
      std::int32_t n = DecodePredictor(reinterpret_cast<std::uint8_t*>(&data[0]),
                                       static_cast<std::uint32_t>(data.size()), s.predictor,
                                       s.bits, s.colors, s.columns);
      if (n < 0) return n;
      // PNG rows lose their tag byte, so the output can be shorter than the input.
      data.resize(static_cast<size_t>(n));
    }
  }
  return static_cast<std::int32_t>(data.size());
}

// Takes ints so that zeros and values from 0x80 up can be listed without escapes or narrowing
// errors.
std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int x : b) s.push_back(static_cast<char>(x));
  return s;
}

} // namespace

TEST(StreamFilters, ASCIIHexDecodesPairsSkipsWhiteAndStopsAtDelimiter) {
  Decoded d = Decode(F::Hex, "41 42>");
  EXPECT_EQ(d.bytes, "AB");
  // The closing > is at offset 5 and is not counted.
  EXPECT_EQ(d.consumed, 5u);
  EXPECT_EQ(Decode(F::Hex, "414").bytes, "A@");  // a final odd digit is completed with 0
  // The line break and the byte 0xA0 are both skipped, which leaves the pairs 41 and 4a.
  EXPECT_EQ(Decode(F::Hex, "4\n1\xa0" "4a").bytes, "AJ");
  // Without a single digit ASCIIHex reports an error, where ASCII85 below returns 0.
  EXPECT_EQ(Decode(F::Hex, ">").result, ERR_DECOMPRESS_STREAM);
  EXPECT_EQ(Decode(F::Hex, "").result, ERR_DECOMPRESS_STREAM);
}

TEST(StreamFilters, ASCII85DecodesGroupsZerosAndShortFinalGroups) {
  // Each character is worth its code minus 33: 20, 82, 67, 80 and 11 in base 85 make 1094861636,
  // which is 0x41424344.
  EXPECT_EQ(Decode(F::A85, "5sdq,").bytes, "ABCD");
  // A short final group of n digits gives n - 1 bytes, so three digits give two. The end mark is
  // not consumed.
  Decoded d = Decode(F::A85, "5sb~>");
  EXPECT_EQ(d.bytes, "AB");
  EXPECT_EQ(d.consumed, 3u);
  EXPECT_EQ(Decode(F::A85, "z~>").bytes, std::string(4, '\0'));
  EXPECT_EQ(Decode(F::A85, "~>").result, 0);
  EXPECT_EQ(Decode(F::A85, "5").result, 0);  // a single final digit gives nothing
}

// Bytes outside "!".."u" are digits worth byte - 33 like any other ("z"
// inside a group too); only "~" ends the data.
TEST(StreamFilters, ASCII85TakesEveryOtherByteAsADigit) {
  // In "5szq," the z is worth 122 - 33 = 89 instead of standing for four zeros. Five bytes of 0xFF
  // are worth 222 each; the sum 11726497542 less twice 2^32 leaves 0xBAF42706. A single final
  // digit is consumed but gives no byte.
  struct Case {
    std::string in;
    std::string bytes;
    std::uint32_t consumed;
  };
  const Case cases[] = {
      {"5szq,", Bytes({0x41, 0x44, 0xB0, 0x2A}), 5},
      {"5sdq,{{~>", "ABCD" + Bytes({0x1B}), 7},
      {"\x7f\x7f", Bytes({0x27}), 2},
      {"\xff\xff\xff\xff\xff", Bytes({0xBA, 0xF4, 0x27, 0x06}), 5},  // wraps at 32 bits
      {"5sdq,\x7f", "ABCD", 6},  // a single final digit
      {"{", "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    Decoded d = Decode(F::A85, c.in);
    EXPECT_EQ(d.result, static_cast<std::int32_t>(c.bytes.size()));
    EXPECT_EQ(d.bytes, c.bytes);
    EXPECT_EQ(d.consumed, c.consumed);
  }
}

TEST(StreamFilters, RunLengthCopiesAndRepeatsUntilEndMarker) {
  // A length byte of 2 copies the next three bytes, and 0xFE repeats the next byte 257 - 254 = 3
  // times. The end marker 0x80 is the seventh byte and is consumed; the z after it is not.
  Decoded d = Decode(F::RL, Bytes({2, 'a', 'b', 'c', 0xFE, 'x', 0x80, 'z'}));
  EXPECT_EQ(d.bytes, "abcxxx");
  EXPECT_EQ(d.consumed, 7u);
  EXPECT_EQ(Decode(F::RL, Bytes({5, 'a', 'b'})).bytes, "ab");  // literal cut by the end
  // A repeat without its byte is an error when nothing has been decoded, while an end marker on
  // its own is a valid empty stream.
  EXPECT_EQ(Decode(F::RL, Bytes({0x81})).result, ERR_DECOMPRESS_STREAM);
  EXPECT_EQ(Decode(F::RL, Bytes({0x80})).result, 0);
  // The longest run: 257 - 129 = 128.
  EXPECT_EQ(Decode(F::RL, Bytes({0x81, 'q'})).bytes, std::string(128, 'q'));
}

namespace {
// Packs codes of the given widths, most significant bit first.
std::string PackCodes(const std::vector<std::pair<int, int>>& codes) {
  std::string out;
  // acc collects the bits and n counts those not yet written. After the inner loop at most 7 are
  // pending, so a code of 9 or 10 bits fits, and older bits may fall off the top.
  std::uint32_t acc = 0;
  int n = 0;
  for (auto [code, width] : codes) {
    acc = (acc << width) | static_cast<std::uint32_t>(code);
    n += width;
    while (n >= 8) {
      n -= 8;
      out.push_back(static_cast<char>((acc >> n) & 0xFF));
    }
  }
  // The last partial byte is filled up with zero bits.
  if (n) out.push_back(static_cast<char>((acc << (8 - n)) & 0xFF));
  return out;
}
} // namespace

TEST(StreamFilters, LZWDecodesCodesAndHandlesSpecialCodes) {
  // 256 clears the table and 257 ends the data, so the first new entry is 258. Reading B after A
  // defines it as "AB", and the code 258 then repeats both letters.
  EXPECT_EQ(Decode(F::LZW, PackCodes({{256, 9}, {65, 9}, {66, 9}, {258, 9}, {257, 9}})).bytes, "ABAB");
  // The code being defined (KwKwK): A, then 258 = A + A.
  EXPECT_EQ(Decode(F::LZW, PackCodes({{256, 9}, {65, 9}, {258, 9}, {257, 9}})).bytes, "AAA");
  EXPECT_EQ(Decode(F::LZW, PackCodes({{256, 9}, {257, 9}})).result, 0);
  // 300 is not defined yet. Directly after the clear code that is an error; in the next case A is
  // already out and is kept. That case also shows that the leading clear code may be absent.
  EXPECT_EQ(Decode(F::LZW, PackCodes({{256, 9}, {300, 9}})).result, ERR_DECOMPRESS_STREAM);
  EXPECT_EQ(Decode(F::LZW, PackCodes({{65, 9}, {300, 9}})).bytes, "A");  // stops at a bad code
}

TEST(StreamFilters, LZWEarlyChangeSwitchesWidthOneCodeApart) {
  // 253 literal codes define entries 258..510; with EarlyChange 1 the code
  // after them is 10 bits wide, with EarlyChange 0 still 9 bits.
  std::vector<std::pair<int, int>> early{{256, 9}}, late{{256, 9}};
  std::string expect;
  // Of these 254 literals the first defines no entry, since it has no predecessor; the other 253
  // fill 258 to 510.
  for (int k = 0; k < 254; ++k) {
    early.push_back({'a' + k % 26, 9});
    late.push_back({'a' + k % 26, 9});
    expect.push_back(static_cast<char>('a' + k % 26));
  }
  early.push_back({'Z', 10});
  early.push_back({257, 10});
  // With EarlyChange 0 the Z is still read with 9 bits. It defines entry 511, and the end code
  // after it is 10 bits wide.
  late.push_back({'Z', 9});
  late.push_back({257, 10});
  EXPECT_EQ(Decode(F::LZW, PackCodes(early), 1).bytes, expect + "Z");
  EXPECT_EQ(Decode(F::LZW, PackCodes(late), 0).bytes, expect + "Z");
  // Reading the early stream with the other setting must go wrong; otherwise the two checks above
  // would not show that the flag has an effect.
  EXPECT_NE(Decode(F::LZW, PackCodes(early), 0).bytes, expect + "Z");
}

TEST(StreamFilters, FlateReturnsBytesBeforeDamageAndRejectsGarbage) {
  std::string plain;
  for (int k = 0; k < 20000; ++k) plain += std::to_string(k * 7919 % 10007) + " ";
  // compressBound gives the worst case. compress2 then writes the real size into bound, and the
  // resize below cuts the unused rest, which would otherwise count as input.
  uLongf bound = compressBound(static_cast<uLong>(plain.size()));
  std::string packed(bound, '\0');
  ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(&packed[0]), &bound,
                      reinterpret_cast<const Bytef*>(plain.data()), plain.size(), 9),
            Z_OK);
  packed.resize(bound);
  Decoded whole = Decode(F::Flate, packed);
  EXPECT_EQ(whole.bytes, plain);
  EXPECT_EQ(whole.consumed, packed.size());
  // Half a stream is not an error: what could be decoded is returned and must be a true prefix of
  // the text.
  Decoded cut = Decode(F::Flate, packed.substr(0, packed.size() / 2));
  ASSERT_GT(cut.result, 0);
  EXPECT_LT(cut.bytes.size(), plain.size());
  EXPECT_EQ(cut.bytes, plain.substr(0, cut.bytes.size()));
  EXPECT_EQ(Decode(F::Flate, "garbage!").result, ERR_DECOMPRESS_STREAM);
  // Two bytes are just the zlib header. No output can come from them, so this is an error, while
  // an empty input gives 0.
  EXPECT_EQ(Decode(F::Flate, packed.substr(0, 2)).result, ERR_DECOMPRESS_STREAM);
  EXPECT_EQ(Decode(F::Flate, "").result, 0);
  // Keep flag: the result stays in its first (larger) buffer but is the same.
  EXPECT_EQ(Decode(F::Flate, packed, 1, true).bytes, plain);
}

TEST(StreamFilters, FlateAndLZWStopAtTheOutputCeiling) {
  // A small input that expands a thousandfold: both filters keep exactly the
  // first maxOut bytes and report them as the result.
  std::string zeros(1 << 20, 'z');
  uLongf bound = compressBound(static_cast<uLong>(zeros.size()));
  std::string packed(bound, '\0');
  ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(&packed[0]), &bound,
                      reinterpret_cast<const Bytef*>(zeros.data()), zeros.size(), 9),
            Z_OK);
  packed.resize(bound);
  // Each code from 258 on is the entry being defined at that moment, so each is one z longer than
  // the one before. The output grows as 1 + 2 + 3 and so on; 91 codes after the clear code give
  // 4186 bytes, past the largest cap.
  std::vector<std::pair<int, int>> codes{{256, 9}, {'z', 9}};
  for (int code = 258; code < 511; ++code) codes.push_back({code, code + 1 >= 511 ? 10 : 9});
  std::string lzw = PackCodes(codes);
  for (std::uint32_t cap : {1u, 1000u, 4097u}) {
    for (F f : {F::Flate, F::LZW}) {
      const std::string& in = f == F::Flate ? packed : lzw;
      auto* data = static_cast<std::uint8_t*>(std::malloc(in.size()));
      std::memcpy(data, in.data(), in.size());
      std::uint32_t consumed = 0;
      auto n = static_cast<std::uint32_t>(in.size());
      // The last argument is the output ceiling, and the argument before it is the keep flag.
      std::int32_t r = f == F::Flate ? FlateDecode(data, n, 0, true, consumed, false, cap)
                                     : LZWDecodeFilter(data, n, 1, true, consumed, false, cap);
      ASSERT_EQ(r, static_cast<std::int32_t>(cap)) << "cap " << cap;
      EXPECT_EQ(std::string(reinterpret_cast<char*>(data), cap), std::string(cap, 'z'));
      // The terminator stands behind the ceiling, so the buffer must have room for cap + 1 bytes.
      EXPECT_EQ(data[cap], 0);
      std::free(data);
    }
  }
}

namespace {
// Returns the text as a complete zlib stream, header and checksum included, cut to its real size.
std::string Zlib(const std::string& plain, int level = 6) {
  uLongf bound = compressBound(static_cast<uLong>(plain.size()));
  std::string packed(bound, '\0');
  EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(&packed[0]), &bound,
                      reinterpret_cast<const Bytef*>(plain.data()), plain.size(), level),
            Z_OK);
  packed.resize(bound);
  return packed;
}

// FlateDecode with a decoded-size hint and a ceiling.
Decoded FlateWith(const std::string& in, std::uint32_t expected, std::uint32_t maxOut = 0) {
  // Unlike Decode, this leaves the pointer unchecked on failure and just reports the code. With
  // maxOut 0, even the sample of 3 MiB below comes out whole.
  auto* data = static_cast<std::uint8_t*>(std::malloc(in.size() + 1));
  std::memcpy(data, in.data(), in.size());
  Decoded d;
  d.result = FlateDecode(data, static_cast<std::uint32_t>(in.size()), expected, true, d.consumed, false, maxOut);
  if (d.result > 0) {
    EXPECT_EQ(data[d.result], 0) << "decoded bytes are terminated";
    d.bytes.assign(reinterpret_cast<char*>(data), static_cast<size_t>(d.result));
  }
  std::free(data);
  return d;
}

// What zlib's own incremental inflate makes of the data: the reference for
// damaged streams.
std::string ZlibPrefix(const std::string& in) {
  // The zeroed structure leaves the allocator fields null, which makes zlib use its own.
  z_stream zs{};
  EXPECT_EQ(inflateInit(&zs), Z_OK);
  // next_in may point to non-const bytes depending on how zlib is built, hence the cast; inflate
  // does not write to its input.
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  zs.avail_in = static_cast<uInt>(in.size());
  std::string out;
  char buf[4096];
  for (;;) {
    zs.next_out = reinterpret_cast<Bytef*>(buf);
    zs.avail_out = sizeof(buf);
    const int r = inflate(&zs, Z_NO_FLUSH);
    // Appended before the result is tested, so that bytes written ahead of an error are kept. They
    // are the prefix the tests compare with.
    out.append(buf, sizeof(buf) - zs.avail_out);
    // Empty input alone is no reason to stop: if the output buffer is full, inflate may still hold
    // bytes back, so the loop goes round again.
    if (r != Z_OK || (zs.avail_in == 0 && zs.avail_out != 0)) break;
  }
  inflateEnd(&zs);
  return out;
}
} // namespace

// Whole streams are decoded in one pass into a buffer sized from the hint
// or from a guess; a buffer that is too small is grown and the stream
// decoded again. Every hint, right or wrong, gives the same bytes.
TEST(StreamFilters, FlateDecodesWithAnySizeHint) {
  std::string text;
  for (int k = 0; k < 30000; ++k) text += std::to_string(k * 7919 % 10007) + " ";
  std::string noise(200000, '\0');
  std::uint32_t seed = 7;
  // Takes the top byte of the generator's state, because the low bits of such a generator repeat
  // after short periods and would compress.
  for (char& c : noise) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
  const std::string samples[] = {
      text,                       // about four to one
      std::string(3 << 20, 'z'),  // a thousand to one: several regrowths from the guess
      noise,                      // does not compress
      std::string(1, 'x'),
  };
  for (const std::string& plain : samples) {
    const std::string packed = Zlib(plain);
    const auto n = static_cast<std::uint32_t>(plain.size());
    // No hint, the exact size, one too small, one too large, and one byte. The + 1 keeps the third
    // from becoming 0 for the sample of one byte.
    for (std::uint32_t hint : {0u, n, n / 3 + 1, 3 * n, 1u}) {
      SCOPED_TRACE("size " + std::to_string(n) + " hint " + std::to_string(hint));
      Decoded d = FlateWith(packed, hint);
      ASSERT_EQ(d.result, static_cast<std::int32_t>(n));
      // Compared inside EXPECT_TRUE so that a failure does not print megabytes of data.
      EXPECT_TRUE(d.bytes == plain);
      EXPECT_EQ(d.consumed, packed.size());
    }
  }
  // Bytes after the end of the stream are not consumed.
  const std::string packed = Zlib(text);
  // consumed must stop at the end of the zlib stream, since that is how a caller learns where the
  // compressed data ended.
  Decoded tail = FlateWith(packed + "endstream garbage", 0);
  EXPECT_TRUE(tail.bytes == text);
  EXPECT_EQ(tail.consumed, packed.size());
  // A hint beyond the ceiling does not lift it.
  Decoded capped = FlateWith(packed, 10 * static_cast<std::uint32_t>(text.size()), 5000);
  ASSERT_EQ(capped.result, 5000);
  EXPECT_TRUE(capped.bytes == text.substr(0, 5000));
}

// Damaged streams decode exactly as far as zlib's incremental inflate gets.
TEST(StreamFilters, FlateDecodesDamagedStreamsAsFarAsZlib) {
  std::string text;
  for (int k = 0; k < 30000; ++k) text += std::to_string(k * 7919 % 10007) + " ";
  const std::string packed = Zlib(text, 9);
  std::string badSum = packed;
  // The last byte belongs to the Adler-32 checksum, so the compressed data before it is intact.
  badSum.back() = static_cast<char>(badSum.back() ^ 0x55);
  std::string badMiddle = packed;
  for (std::size_t i = packed.size() / 2; i < packed.size() / 2 + 8; ++i) badMiddle[i] = '\xFF';
  std::string badLate = packed;
  // Forty bytes from the end lies ahead of the four checksum bytes, so the damage is in the
  // compressed data.
  badLate[packed.size() - 40] = static_cast<char>(badLate[packed.size() - 40] ^ 0x21);
  std::string cut = packed.substr(0, packed.size() - 2);  // in the checksum
  int prefixes = 0;
  for (const std::string* damaged : {&badSum, &badMiddle, &badLate, &cut}) {
    const std::string expect = ZlibPrefix(*damaged);
    ASSERT_FALSE(expect.empty());
    // Runs each damaged stream without a hint and with the exact size, because the hint decides
    // how large the first buffer is and must not change the result.
    for (std::uint32_t hint : {0u, static_cast<std::uint32_t>(text.size())}) {
      Decoded d = FlateWith(*damaged, hint);
      ASSERT_EQ(d.result, static_cast<std::int32_t>(expect.size()));
      EXPECT_TRUE(d.bytes == expect);
    }
    // A damaged checksum can still leave the whole text decoded. At least one sample has to stop
    // short, or the comparison would never have covered a real prefix.
    if (expect.size() < text.size()) ++prefixes;
  }
  EXPECT_GE(prefixes, 1) << "a damage in the data stops decoding early";
}

TEST(StreamFilters, PredictorsDecodeRowsInPlace) {
  // Two rows of a tag and three bytes. Tag 1 adds the byte to the left, so 1 1 1 becomes 1 2 3;
  // tag 2 adds the byte above, which gives 2 3 4. The tags are dropped, so 8 bytes become 6.
  std::string png = Bytes({1, 1, 1, 1, 2, 1, 1, 1});
  std::string out = png;
  EXPECT_EQ(DecodePredictor(reinterpret_cast<std::uint8_t*>(&out[0]), 8, 15, 8, 1, 3), 6);
  EXPECT_EQ(out.substr(0, 6), Bytes({1, 2, 3, 2, 3, 4}));
  // 5 is no valid row tag. Bad row data has its own error code, different from the one for bad
  // parameters below.
  std::string bad = Bytes({5, 1, 1, 1});
  EXPECT_EQ(DecodePredictor(reinterpret_cast<std::uint8_t*>(&bad[0]), 4, 12, 8, 1, 3),
            ERR_INVALID_STREAM_VALUES);
  // Predictor 2 has no row tags, so the size stays 6. Each byte adds its left neighbour, starting
  // anew in each row: 20, 20 + 2, 22 + 2.
  std::string tiff = Bytes({10, 1, 1, 20, 2, 2});
  EXPECT_EQ(DecodePredictor(reinterpret_cast<std::uint8_t*>(&tiff[0]), 6, 2, 8, 1, 3), 6);
  EXPECT_EQ(tiff, Bytes({10, 11, 12, 20, 22, 24}));
  EXPECT_EQ(DecodePredictor(reinterpret_cast<std::uint8_t*>(&tiff[0]), 6, 2, 4, 1, 3),
            ERR_DECOMPRESS_STREAM);
  // 7 is no known predictor and is refused, while 1 in the next call means no prediction and
  // returns the full length.
  EXPECT_EQ(DecodePredictor(reinterpret_cast<std::uint8_t*>(&tiff[0]), 6, 7, 8, 1, 3),
            ERR_DECOMPRESS_STREAM);
  EXPECT_EQ(DecodePredictor(reinterpret_cast<std::uint8_t*>(&tiff[0]), 6, 1, 8, 1, 3), 6);
  // Absurd parameters are refused instead of overflowing the row size.
  EXPECT_EQ(DecodePredictor(reinterpret_cast<std::uint8_t*>(&tiff[0]), 6, 12, 8, -3, 3),
            ERR_DECOMPRESS_STREAM);
  // The row would be far longer than the data. What is there is still decoded as one incomplete
  // row, and tag 0 leaves its bytes unchanged.
  std::string wide = Bytes({0, 1, 2, 3, 4, 5});
  EXPECT_EQ(DecodePredictor(reinterpret_cast<std::uint8_t*>(&wide[0]), 6, 12, 8, 4, 0x7FFFFFFF),
            5);  // one incomplete row: the tag and five bytes
  EXPECT_EQ(wide.substr(0, 5), Bytes({1, 2, 3, 4, 5}));
}

// PNG rows of any depth and number of colours: row bytes and bytes per
// pixel are rounded up to whole bytes.
TEST(StreamFilters, PngPredictorTakesAnyDepthAndColours) {
  // Five columns of 3 bits are 15 bits, so a row has 2 bytes. Three colours of 5 bits take 2 bytes
  // per pixel, so the third byte adds the first: 1 + 1 = 2. With 12 bits the pixel also takes 2
  // bytes, and 7 + 5 gives 12.
  struct Case {
    const char* what;
    int bits, colors, columns;
    std::string in, out;
  };
  // Tag 0 starts the first row, whose 300 bytes wrap at 256. The second row has tag 2 and all
  // ones, so each of its bytes is the one above plus 1.
  std::string wideRows(1, '\0');
  std::string wideOut;
  for (int k = 0; k < 300; ++k) wideRows.push_back(static_cast<char>(k));
  wideRows.push_back(2);
  wideRows.append(300, '\1');
  for (int k = 0; k < 300; ++k) wideOut.push_back(static_cast<char>(k));
  for (int k = 0; k < 300; ++k) wideOut.push_back(static_cast<char>(k + 1));
  const Case cases[] = {
      {"3 bits", 3, 1, 5, Bytes({1, 0x10, 0x20}), Bytes({0x10, 0x30})},
      {"5 bits x 3", 5, 3, 2, Bytes({1, 1, 1, 1, 1}), Bytes({1, 1, 2, 2})},
      {"12 bits", 12, 1, 2, Bytes({1, 5, 6, 7}), Bytes({5, 6, 12})},
      {"300 colours", 8, 300, 1, wideRows, wideOut},
      {"sizes past 64 bits", 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, Bytes({2, 7, 8}), Bytes({7, 8})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The predictor works in place, so it gets a copy and the case stays unchanged.
    std::string data = c.in;
    EXPECT_EQ(DecodePredictor(reinterpret_cast<std::uint8_t*>(&data[0]), static_cast<std::uint32_t>(data.size()),
                              12, c.bits, c.colors, c.columns),
              static_cast<std::int32_t>(c.out.size()));
    EXPECT_EQ(data.substr(0, c.out.size()), c.out);
  }
}

namespace {
// object is the number of the stream object in the file, and chain lists its filters in the order
// in which they are undone.
struct CorpusCase {
  const char* file;  // below the data folder or the corpus
  bool inCorpus;
  int object;
  std::vector<Step> chain;
};

std::string CasePath(const CorpusCase& c) {
  return std::string(c.inCorpus ? TARVONI_CORPUS_DIR "/pdf/" : FOUNDATION_DATA_DIR "/") + c.file;
}
} // namespace

// Every stream is decoded with the engine's decoders and compared with the
// bytes qpdf decodes from the same stream.
TEST(StreamFilters, DecodesRealStreamsLikeQpdf) {
  const std::vector<CorpusCase> cases = {
      {"filters.pdf", false, 4, {{F::Hex}}},
      {"filters.pdf", false, 5, {{F::A85}}},
      {"filters.pdf", false, 6, {{F::A85}}},
      {"filters.pdf", false, 7, {{F::LZW}}},
      {"filters.pdf", false, 8, {{F::LZW, 1, 1, 8, 1, 0}}},
      {"filters.pdf", false, 9, {{F::RL}}},
      {"filters.pdf", false, 10, {{F::A85}, {F::Flate}}},
      {"filters.pdf", false, 11, {{F::Hex}, {F::LZW}}},
      {"filters.pdf", false, 12, {{F::Flate, 15, 3, 8, 61}}},
      {"filters.pdf", false, 13, {{F::LZW, 12, 3, 8, 61}}},
      {"filters.pdf", false, 14, {{F::Flate, 2, 3, 8, 61}}},
      {"filters.pdf", false, 15, {{F::Flate, 2, 2, 16, 33}}},
      {"filters.pdf", false, 16, {{F::Flate, 2, 1, 1, 72}}},
      {"valid/pdfjs-asciihexdecode.pdf", true, 4, {{F::Hex}}},
      {"valid/qpdf-good8.pdf", true, 4, {{F::Hex}}},
      {"valid/pdfium-matte.pdf", true, 5, {{F::Hex}, {F::Flate}}},
      {"valid/pdfium-tagged_table.pdf", true, 6, {{F::Hex}, {F::Flate}}},
      {"valid/qpdf-image-streams-small.pdf", true, 18, {{F::RL}}},
      {"valid/qpdf-image-streams-small.pdf", true, 24, {{F::RL}}},
      {"valid/qpdf-image-streams-small.pdf", true, 14, {{F::Flate}}},
      {"valid/qpdf-inline-images.pdf", true, 6, {{F::Flate, 15, 1, 8, 117}}},
      {"valid/qpdf-inline-images.pdf", true, 40, {{F::Flate, 15, 1, 8, 332}}},
      {"valid/pdfjs-smaskdim.pdf", true, 6, {{F::Flate, 12, 1, 8, 4}}},
      {"valid/pdfjs-smaskdim.pdf", true, 139, {{F::Flate}}},
      {"valid/pdfium-page_labels.pdf", true, 39, {{F::Flate}}},
  };
  const bool corpus = std::system("test -d '" TARVONI_CORPUS_DIR "/pdf'") == 0;
  int compared = 0;
  for (const CorpusCase& c : cases) {
    // Without the corpus folder its cases are passed over, and those from the data folder still
    // run.
    if (c.inCorpus && !corpus) continue;
    std::string path = CasePath(c);
    SCOPED_TRACE(path + " object " + std::to_string(c.object));
    bool ok = false;
    std::string expect = FilteredStream(path, c.object, &ok);
    ASSERT_TRUE(ok) << "qpdf could not decode the reference";
    // The raw bytes come from qpdf as well, so this test needs no PDF parser of its own and covers
    // just the decoders.
    std::string data = RawStream(path, c.object);
    ASSERT_FALSE(data.empty());
    ASSERT_GE(DecodeChain(c.chain, data), 0);
    EXPECT_EQ(data.size(), expect.size());
    EXPECT_TRUE(data == expect);
    ++compared;
  }
  // filters.pdf alone supplies 13 cases, so this holds without the corpus and fails if one of them
  // was not compared.
  EXPECT_GE(compared, 13);
  NEED_CORPUS(corpus);  // the files of this folder were compared all the same
}

TEST(StreamFilters, DamagedCorpusStreamsGiveAPrefixOrAClearError) {
  std::string path = TARVONI_CORPUS_DIR "/pdf/damaged/qpdf-broken-lzw.pdf";
  NEED_CORPUS(std::system(("test -f '" + path + "'").c_str()) == 0);
  std::string raw = RawStream(path, 4);
  ASSERT_FALSE(raw.empty());
  Decoded d = Decode(F::LZW, raw);
  // No ok flag is asked for, because qpdf may report a failure on a damaged stream; its output is
  // used as it comes.
  std::string expect = FilteredStream(path, 4);
  if (d.result >= 0) {
    // If more bytes were decoded than qpdf gives, substr returns the shorter text and the
    // comparison fails.
    EXPECT_EQ(d.bytes, expect.substr(0, d.bytes.size()));
  } else {
    EXPECT_EQ(d.result, ERR_DECOMPRESS_STREAM);
  }
}

TEST(StreamFilters, ASCIIHexThenLZWGivesTheJpxCodestream) {
  std::string path = TARVONI_CORPUS_DIR "/pdf/valid/pdfium-jpx_lzw.pdf";
  NEED_CORPUS(std::system(("test -f '" + path + "'").c_str()) == 0);
  std::string data = RawStream(path, 5);
  // More than 12 bytes are required because the signature compared below is 12 bytes long.
  ASSERT_GT(DecodeChain({{F::Hex}, {F::LZW}}, data), 12);
  // A JPEG 2000 file starts with its signature box, a bare codestream with SOC.
  bool jp2 = data.compare(0, 12, Bytes({0, 0, 0, 12, 'j', 'P', ' ', ' ', 13, 10, 0x87, 10})) == 0;
  bool soc = data.compare(0, 2, Bytes({0xFF, 0x4F})) == 0;
  EXPECT_TRUE(jp2 || soc);
}

}  // namespace stream_filters_test
