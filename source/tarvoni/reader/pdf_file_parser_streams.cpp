// Stream data: raw bytes from the file, then the general-purpose filters of
// the /Filter chain with their /DecodeParms. Image filters are left to the
// image side.

#include <cstdlib>
#include <cstring>
#include <new>

#include "tarvoni/reader/pdf_file_parser.h"
#include "foundation/drv_stream_filters.h"

namespace Tarvoni {

namespace {
// Runs one of the foundation's decoders, called as
// decoder(buffer, length, owned, consumed, keep), over the bytes of data.
// The decoders only read their input, so they read it where it is.
template <typename Decoder>
std::int64_t RunDecoder(std::vector<std::uint8_t>& data, Decoder decoder) {
  if (data.size() > 0xFFFFFFF0u) return ERR_OUT_OF_MEMORY;
  std::uint8_t empty = 0;
  std::uint8_t* const input = data.empty() ? &empty : data.data();
  std::uint8_t* buf = input;
  std::uint32_t consumed = 0;
  std::int32_t r = decoder(buf, static_cast<std::uint32_t>(data.size()), false, consumed, true);
  if (buf == input) buf = nullptr;  // not the decoder's: nothing decoded
  if (r < 0 || buf == nullptr) {
    std::free(buf);
    data.clear();
    return r < 0 ? r : 0;
  }
  data.assign(buf, buf + r);
  std::free(buf);
  return r;
}

bool NameIs(const char* text, std::uint32_t len, const char* a, const char* b) {
  return (std::strlen(a) == len && std::memcmp(text, a, len) == 0) ||
         (b != nullptr && std::strlen(b) == len && std::memcmp(text, b, len) == 0);
}
}  // namespace

std::int64_t CPDFFileParser::GetStreamData(const TObjIdent& ident, CPDFParsedDict* stream,
                                           std::vector<std::uint8_t>& out) {
  out.clear();
  std::uint32_t length = stream->StreamLength;
  if (length == 0) return 0;
  std::uint64_t offset = stream->StreamOffset;
  // A file cut short inside the data yields the bytes that are there.
  std::uint64_t avail = offset < m_SourceSize ? m_SourceSize - offset : 0;
  std::uint64_t n = length < avail ? length : avail;
  try {
    out.resize(static_cast<std::size_t>(n));
  } catch (const std::bad_alloc&) {
    return ERR_OUT_OF_MEMORY;
  }
  UseFileStream();
  m_File.Seek(offset);
  std::size_t got = 0;
  while (got < out.size()) {
    std::uint32_t r = m_File.Read(out.data() + got, static_cast<std::uint32_t>(out.size() - got));
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  out.resize(got);
  // The window no longer matches the stream position.
  m_Cur = m_End = m_Window;
  m_WindowEndOffset = offset + got;
  m_WindowStream = &m_File;

  CPDFParsedObj* filter = FindKey(stream->First, "/Filter", 7);
  CPDFParsedObj* parms = FindKey(stream->First, "/DecodeParms", 12);
  DecryptStreamData(ident, stream, out);
  if (filter == nullptr) return static_cast<std::int64_t>(out.size());
  // /DL, the decoded size, sizes the last filter's output; a wrong one only
  // costs a second pass. Only a direct number is used: following a
  // reference here would parse another object in the middle of this one.
  std::uint32_t decodedSize = 0;
  if (CPDFParsedObj* dl = FindKey(stream->First, "/DL", 3); dl != nullptr && dl->Type() == potInteger) {
    const std::int32_t v = static_cast<CPDFParsedInt*>(dl)->Value;
    if (v > 0) decodedSize = static_cast<std::uint32_t>(v);
  }
  CPDFParsedObj* f = Target(filter, true);
  CPDFParsedObj* p = parms != nullptr ? Target(parms, false) : nullptr;
  std::int64_t size = static_cast<std::int64_t>(out.size());
  if (f->Type() == potNull) return size;
  // A lone /Crypt filter belongs to decryption.
  if (f->Type() == potName && std::strcmp(static_cast<CPDFParsedName*>(f)->Text, "/Crypt") == 0) return size;
  if (f->Type() == potName || f->Type() == potReference) {
    size = ApplyFilter(out, f, p, false, decodedSize);
  } else if (f->Type() == potArray) {
    CPDFParsedObj* pe = (p != nullptr && p->Type() == potArray) ? static_cast<CPDFParsedArray*>(p)->First : nullptr;
    bool first = true;
    for (CPDFParsedObj* e = static_cast<CPDFParsedArray*>(f)->First; e != nullptr; e = e->Next) {
      CPDFParsedObj* name = e;
      // A leading /Crypt filter belongs to decryption.
      if (first && name->Type() == potName && std::strcmp(static_cast<CPDFParsedName*>(name)->Text, "/Crypt") == 0) {
        first = false;
        if (pe != nullptr) pe = pe->Next;
        continue;
      }
      first = false;
      size = ApplyFilter(out, e, pe, false, e->Next == nullptr ? decodedSize : 0);
      if (size <= 0) break;
      if (pe != nullptr) pe = pe->Next;
    }
  } else {
    size = ERR_UNSUPPORTED_FILTER;
  }
  if (size <= 0) out.clear();
  return size;
}

void CPDFFileParser::ReadFlateParams(CPDFParsedObj* node, DOCDRV::CFlateDecodeParams& params) {
  CPDFParsedDict* d = GetDictObject(node, false);
  if (d == nullptr) return;
  for (CPDFParsedObj* e = d->First; e != nullptr; e = e->Next) {
    const char* k = e->Key;
    std::uint32_t kl = e->KeyLength();
    if (k == nullptr) continue;
    if (NameIs(k, kl, "/BitsPerComponent", nullptr))
      params.BitsPerComponent = GetIntValue(e, true);
    else if (NameIs(k, kl, "/Colors", nullptr))
      params.Colors = GetIntValue(e, true);
    else if (NameIs(k, kl, "/Columns", nullptr))
      params.Columns = GetIntValue(e, true);
    else if (NameIs(k, kl, "/EarlyChange", nullptr))
      params.EarlyChange = GetIntValue(e, true);
    else if (NameIs(k, kl, "/Predictor", nullptr))
      params.Predictor = GetIntValue(e, true);
  }
}

std::int32_t CPDFFileParser::GetFlateDecodeParams(CPDFParsedObj* node,
                                                 std::unique_ptr<DOCDRV::CFlateDecodeParams>& slot) {
  CPDFParsedDict* d = GetDictObject(node, false);
  if (d == nullptr || d->First == nullptr) return 0;
  if (!slot) {
    try {
      slot = std::make_unique<DOCDRV::CFlateDecodeParams>();
    } catch (const std::bad_alloc&) {
      Raise(ERR_OUT_OF_MEMORY);
    }
  }
  ReadFlateParams(d, *slot);
  if (slot->Predictor == 1) slot.reset();
  return 0;
}

std::int64_t CPDFFileParser::ApplyFilter(std::vector<std::uint8_t>& data, CPDFParsedObj* filterName,
                                         CPDFParsedObj* decodeParams, bool strict, std::uint32_t decodedSize) {
  CPDFParsedObj* n = GetName(filterName, false);
  if (n == nullptr) return 0;
  const char* text;
  std::uint32_t len;
  if (n->Type() == potName) {
    text = static_cast<CPDFParsedName*>(n)->Text;
    len = static_cast<CPDFParsedName*>(n)->Length;
  } else {
    auto* s = static_cast<CPDFParsedString*>(n);
    text = s->Data != nullptr ? reinterpret_cast<const char*>(s->Data) : "";
    len = s->Length;
  }
  auto withPredictor = [&](std::int64_t size) -> std::int64_t {
    if (size <= 0 || decodeParams == nullptr) return size;
    DOCDRV::CFlateDecodeParams p;
    ReadFlateParams(decodeParams, p);
    if (p.Predictor == 1) return size;
    if (data.size() > 0xFFFFFFF0u) return ERR_OUT_OF_MEMORY;
    std::int32_t rows = DOCDRV::DecodePredictor(data.data(), static_cast<std::uint32_t>(data.size()), p.Predictor,
                                                p.BitsPerComponent, p.Colors, p.Columns);
    if (rows < 0) return rows;
    data.resize(static_cast<std::size_t>(rows));
    return rows;
  };
  // Flate and LZW can expand a few bytes into gigabytes: they stop at the
  // reader's ceiling and keep what was decoded up to there.
  const std::uint32_t maxOut = static_cast<std::uint32_t>(
      m_MaxDecodedSize == 0 ? 1 : (m_MaxDecodedSize > 0x7FFFFFFEu ? 0x7FFFFFFEu : m_MaxDecodedSize));
  auto flate = [&]() {
    std::uint32_t expected = decodedSize;
    if (expected != 0 && decodeParams != nullptr) {
      // PNG predictors put a tag byte before each row of the decoded data.
      DOCDRV::CFlateDecodeParams p;
      ReadFlateParams(decodeParams, p);
      if (p.Predictor >= 10) {
        const bool sane = p.Colors > 0 && p.Colors <= 64 && p.BitsPerComponent > 0 && p.BitsPerComponent <= 32 &&
                          p.Columns > 0;
        const std::uint64_t rowBytes =
            sane ? (static_cast<std::uint64_t>(p.Colors) * static_cast<std::uint64_t>(p.BitsPerComponent) *
                        static_cast<std::uint64_t>(p.Columns) + 7) / 8
                 : 0;
        const std::uint64_t withTags = rowBytes == 0 ? 0 : expected + (expected + rowBytes - 1) / rowBytes;
        expected = withTags > 0x7FFFFFFEu ? 0 : static_cast<std::uint32_t>(withTags);
      }
    }
    return RunDecoder(data, [maxOut, expected](std::uint8_t*& buf, std::uint32_t count, bool owned,
                                               std::uint32_t& consumed, bool keep) {
      return DOCDRV::FlateDecode(buf, count, expected, owned, consumed, keep, maxOut);
    });
  };
  if (NameIs(text, len, "/A85", "/ASCII85Decode")) return RunDecoder(data, DOCDRV::ASCII85DecodeFilter);
  if (NameIs(text, len, "/AHx", "/ASCIIHexDecode")) return RunDecoder(data, DOCDRV::ASCIIHexDecodeFilter);
  if (NameIs(text, len, "/Fl", "/FlateDecode")) return withPredictor(flate());
  if (NameIs(text, len, "/LZW", "/LZWDecode")) {
    DOCDRV::CFlateDecodeParams p;
    if (decodeParams != nullptr) ReadFlateParams(decodeParams, p);
    const std::int32_t early = p.EarlyChange == 0 ? 0 : 1;
    return withPredictor(RunDecoder(data, [early, maxOut](std::uint8_t*& buf, std::uint32_t count, bool owned,
                                                          std::uint32_t& consumed, bool keep) {
      return DOCDRV::LZWDecodeFilter(buf, count, early, owned, consumed, keep, maxOut);
    }));
  }
  if (NameIs(text, len, "/RL", "/RunLengthDecode")) return RunDecoder(data, DOCDRV::RunLengthDecodeFilter);
  if (strict) return ERR_UNSUPPORTED_FILTER;
  Log(__LINE__, "Invalid compression filter!", -1, -1);
  if (len > 3 && std::memcmp(text, "/Fl", 3) == 0) return withPredictor(flate());
  return ERR_UNSUPPORTED_FILTER;
}

} // namespace Tarvoni
