/*
 * Maps the filter names of inline image dictionaries to decoder codes and reads the decode
 * parameters of one filter into an object of the matching kind. The reader's m_P is a reference to
 * the caller's own pointer, so each read moves the caller on to whatever follows the value.
 * Unknown keys and unexpected values are stepped over, which keeps the position right when the
 * dictionary is damaged.
 */
#include "tarvoni/interpreter/inline_image_dict.h"

#include "foundation/drv_compr_stream.h"
#include "foundation/drv_decode_params.h"

namespace Tarvoni {

namespace {

struct TFilterName {
  const char* Name;
  std::int32_t Code;
};

// Names carry their slash because CInlineDictReader::Name keeps it. The comparison is exact,
// including case.
constexpr TFilterName kFilters[] = {
    {"/A85", DOCDRV::dfASCII85Decode},  {"/ASCII85Decode", DOCDRV::dfASCII85Decode},
    {"/AHx", DOCDRV::dfASCIIHexDecode}, {"/ASCIIHexDecode", DOCDRV::dfASCIIHexDecode},
    {"/CCF", DOCDRV::dfCCITTFaxDecode}, {"/CCITTFaxDecode", DOCDRV::dfCCITTFaxDecode},
    {"/DCT", DOCDRV::dfDCTDecode},      {"/DCTDecode", DOCDRV::dfDCTDecode},
    {"/Fl", DOCDRV::dfFlateDecode},     {"/FlateDecode", DOCDRV::dfFlateDecode},
    {"/JBIG2Decode", DOCDRV::dfJBIG2Decode}, {"/JPXDecode", DOCDRV::dfJPXDecode},
    {"/LZW", DOCDRV::dfLZWDecode},      {"/LZWDecode", DOCDRV::dfLZWDecode},
    {"/RL", DOCDRV::dfRunLengthDecode}, {"/RunLengthDecode", DOCDRV::dfRunLengthDecode},
};

} // namespace

std::int32_t InlineFilterCode(const std::string& name) {
  for (const TFilterName& f : kFilters)
    if (name == f.Name) return f.Code;
  return -1;
}

// Word needs a delimiter or the end after the word, so "trueish" is skipped as a whole and gives
// false.
bool ReadInlineBool(CInlineDictReader& r) {
  r.SkipSpace();
  const bool value = r.Word("true");
  if (!value) r.SkipValue();
  return value;
}

// Reads a parameter dictionary for one filter.
std::unique_ptr<DOCDRV::CBaseDecodeParams> ReadInlineDecodeParams(CInlineDictReader& r, std::uint32_t code) {
  r.SkipSpace();
  std::unique_ptr<DOCDRV::CBaseDecodeParams> params;
  if (!(r.m_P + 1 < r.m_E && r.m_P[0] == '<' && r.m_P[1] == '<')) {
    r.SkipValue();  // null or anything else: the filter has no parameters
    return params;
  }
  // For other filters no object is made, but the dictionary is still read through so that the
  // position ends behind its ">>".
  if (code == DOCDRV::dfFlateDecode || code == DOCDRV::dfLZWDecode) params.reset(new DOCDRV::CFlateDecodeParams());
  else if (code == DOCDRV::dfCCITTFaxDecode) params.reset(new DOCDRV::CCCITTDecodeParams());
  else if (code == DOCDRV::dfDCTDecode) {
    // Inside content the transform is "not given" (255) until the
    // dictionary names one; the decoder then follows the JPEG's own markers.
    auto* dct = new DOCDRV::CDCTDecodeParams();
    dct->ColorTransform = 255;
    params.reset(dct);
  }
  r.m_P += 2;
  for (;;) {
    r.SkipSpace();
    // Data that ends without ">>" still returns the parameters read so far.
    if (r.m_P >= r.m_E) break;
    if (r.m_P + 1 < r.m_E && r.m_P[0] == '>' && r.m_P[1] == '>') {
      r.m_P += 2;
      break;
    }
    // A value where a key should stand is dropped. SkipValue moves at least one byte here, so the
    // loop always comes to an end.
    if (*r.m_P != '/') {
      r.SkipValue();
      continue;
    }
    const std::string key = r.Name();
    double v = 0;
    auto number = [&](std::int32_t& out) {
      // Negative numbers become 0 except for /K, whose sign selects the CCITT coding scheme:
      // /Columns -5 gives 0, /K -1 stays -1. The upper limit keeps the cast within 32 bits, so
      // 5000000000 gives 1000000000. A value that is not a number is skipped and the default
      // stays.
      if (r.Number(v)) out = static_cast<std::int32_t>(v < 0 ? (key == "/K" ? v : 0) : (v > 1e9 ? 1e9 : v));
      else r.SkipValue();
    };
    auto flag = [&](std::uint8_t& out) { out = ReadInlineBool(r) ? 1 : 0; };
    // The kind of object made above decides which keys count; a null object fails all three casts
    // and ends in the last branch. Every branch must consume the key's value, or the next round
    // would meet it as a stray one.
    if (auto* f = dynamic_cast<DOCDRV::CFlateDecodeParams*>(params.get())) {
      if (key == "/BitsPerComponent") number(f->BitsPerComponent);
      else if (key == "/Colors") number(f->Colors);
      else if (key == "/Columns") number(f->Columns);
      else if (key == "/EarlyChange") number(f->EarlyChange);
      else if (key == "/Predictor") number(f->Predictor);
      else r.SkipValue();
    } else if (auto* c = dynamic_cast<DOCDRV::CCCITTDecodeParams*>(params.get())) {
      if (key == "/BlackIs1") flag(c->BlackIs1);
      else if (key == "/Columns") number(c->Columns);
      else if (key == "/DamagedRowsBeforeError") number(c->DamagedRowsBeforeError);
      else if (key == "/EncodedByteAlign") flag(c->EncodedByteAlign);
      else if (key == "/EndOfBlock") flag(c->EndOfBlock);
      else if (key == "/EndOfLine") flag(c->EndOfLine);
      else if (key == "/K") number(c->K);
      else if (key == "/Rows") number(c->Rows);
      else r.SkipValue();
    } else if (auto* d = dynamic_cast<DOCDRV::CDCTDecodeParams*>(params.get())) {
      if (key == "/ColorTransform") number(d->ColorTransform);
      else r.SkipValue();
    } else {
      r.SkipValue();
    }
  }
  return params;
}

} // namespace Tarvoni
