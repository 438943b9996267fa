// Stream objects, stream data of other objects and content streams.
#include "foundation/drv_exception.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_object_access.h"
#include "tarvoni/document/pdf_output.h"
#include "tarvoni/document/pdf_version.h"

namespace Tarvoni {

namespace {
constexpr std::uint32_t kFilterLZW = 8;

// Estimated decoded size of a content stream from its stored size.
std::uint64_t EstimateDecoded(DOCDRV::CStreamObj* stream) {
  const std::uint64_t s = stream->GetSize();
  if (!StreamIsEncoded(stream)) return s;
  if (s > 16384) return s * 10;
  if (s > 8192) return s * 8;
  if (s > 6144) return s * 7;
  if (s > 1024) return s * 5;
  if (s > 256) return s * 3;
  return s * 2;
}
} // namespace

// The end of a stream object for an unencrypted document: the filter entry
// of the compression done here, /Length, the data and the stream end. The
// stream's use count goes down and its data is released at zero.
void CPDF::WriteStreamEnd(DOCDRV::CStream& out, DOCDRV::CStreamObj* stream, std::int32_t level,
                          std::int32_t number, bool metadata) {
  // Data out of memory (an imported stream in its file, closed content in
  // the spill file) come back for the write and go again when it wrote them
  // unchanged: the stream may be written again later, but need not stay.
  const DOCDRV::CComprStream::TPlace place = stream->Place();
  bool compressed = false;
  // Compressing here makes other data than those out of memory.
  const bool recoded = level > 0 && stream->GetSize() > 0 && !StreamHasFilters(stream);
  if (recoded) {
    const std::int32_t result = stream->Compress(level, false);
    if (result < 0) throw DOCDRV::CDrvException(result);
    compressed = StreamHasFilter(stream, DOCDRV::dfFlateDecode);
  }
  // Content of a closed page that went to the spill file comes back for the write.
  if (const std::int32_t loaded = stream->LoadSpilled(); loaded < 0) throw DOCDRV::CDrvException(loaded);
  if (metadata) Put(out, "/Type/Metadata/Subtype/XML");
  // Metadata stays readable to search tools when the document says so; in
  // an encrypted document the Identity crypt filter says it is plain.
  const DOCDRV::CEncrypt& encryption = Doc().Encryption;
  const bool plainInEncrypted = metadata && encryption.IsActive() && encryption.MetadataPlain();
  if (plainInEncrypted && compressed) Put(out, "/Filter[/Crypt/FlateDecode]");
  else if (plainInEncrypted) Put(out, "/Filter[/Crypt]");
  else if (compressed) Put(out, "/Filter/FlateDecode");
  const std::uint32_t length = stream->GetSize();
  const std::int32_t result =
      encryption.WriteStreamData(out, static_cast<const std::uint8_t*>(stream->GetBuffer(0)), length, number, 0, false,
                                 metadata && encryption.MetadataPlain());
  if (result < 0) throw DOCDRV::CDrvException(result);
  Put(out, "\nendstream\r\nendobj\r");
  const std::int32_t uses = StreamUseCount(stream) - 1;
  SetStreamUseCount(stream, uses > 0 ? uses : 0);
  if (uses <= 0) stream->Close();
  else if (place.Store && !recoded && length == place.Size) stream->PlaceIn(*place.Store, place.Offset, place.Size);
}

void CPDF::WriteFilteredStream(DOCDRV::CStreamObj* stream, std::int32_t number, bool pdfaRecode) {
  DOCDRV::CStream& out = *m_Output;
  const std::int32_t level = CompressionLevel();
  const bool filtered = StreamIsEncoded(stream);
  const bool lzw = StreamHasFilter(stream, kFilterLZW);
  // Data the engine cannot decode is written as it is, under its filters.
  // With no compression asked for, data from an input file is decoded here
  // and written plain: the caller's level decides, not the filter the input
  // file happened to use, so the security handler never sees it still
  // encoded in the input file.
  if (filtered && !StreamIsOpaque(stream) && (level == 0 || (lzw && pdfaRecode))) {
    StreamDecompress(stream);
    WriteStreamEnd(out, stream, level, number, stream->IsMetadata());
  } else if (filtered) {
    StreamWriteFilters(stream, out);
    WriteStreamEnd(out, stream, 0, number, stream->IsMetadata());
  } else if (stream == XMPStream()) {
    // The XMP stream stays readable to tools that do not decompress.
    WriteStreamEnd(out, stream, 0, number, true);
  } else {
    WriteStreamEnd(out, stream, level, number, stream->IsMetadata());
  }
}

void CPDF::WriteStreamObject(DOCDRV::CStreamObj* stream) {
  if (!stream || stream->IsWritten() || !stream->IsUsed()) return;
  DOCDRV::CStream& out = *m_Output;
  stream->SetWritten();
  const std::int32_t number = stream->GetObjNum();
  WriteObjHeader(out, number, 0);
  WriteExtraKeys(stream, out, number);
  // A stream object compressed with LZW is always decoded and recompressed.
  WriteFilteredStream(stream, number, true);
  WriteReferencedObjects(out, stream);
}

void CPDF::WriteStreamData(DOCDRV::CStreamObj* stream, std::int32_t number, bool keepFilters) {
  DOCDRV::CStream& out = *m_Output;
  const std::int32_t level = CompressionLevel();
  if (!keepFilters && level == 0 && StreamIsEncoded(stream) && StreamHasNoImageFilter(stream) &&
      !StreamIsOpaque(stream)) {
    try {
      StreamDecompress(stream);
    } catch (const DOCDRV::CDrvException& e) {
      if (DOCDRV::ErrCategory(e.Code()) & DOCDRV::E_FATAL_ERROR) throw;
    }
  }
  const bool filtered = StreamIsEncoded(stream);
  if (!filtered) {
    WriteStreamEnd(out, stream, level, number, false);
  } else if (CheckImplLimits() && StreamHasFilter(stream, kFilterLZW) && !StreamIsOpaque(stream)) {
    StreamDecompress(stream);
    WriteStreamEnd(out, stream, level, number, false);
  } else if (level != 0 && StreamIsRunLengthOnly(stream)) {
    StreamDecompress(stream);
    WriteStreamEnd(out, stream, level, number, false);
  } else {
    StreamWriteFilters(stream, out);
    WriteStreamEnd(out, stream, 0, number, false);
  }
}

void CPDF::WriteContentStreams(const std::vector<DOCDRV::CStreamObj*>& streams, bool separate,
                               std::int32_t number) {
  DOCDRV::CStream& out = *m_Output;
  const bool pdfa = CheckImplLimits();
  // Content compressed when its page was closed is used as it is unless the
  // level was changed since.
  for (DOCDRV::CStreamObj* stream : streams) {
    if (stream->ClosedPageLevel == 0 || stream->ClosedPageLevel == CompressionLevel()) continue;
    if (StreamHasFilter(stream, DOCDRV::dfFlateDecode)) StreamDecompress(stream);
    stream->ClosedPageLevel = 0;
  }
  if (separate) {
    for (DOCDRV::CStreamObj* stream : streams) {
      if (stream->IsWritten()) continue;
      stream->SetWritten();
      const std::int32_t own = stream->GetObjNum();
      WriteObjHeader(out, own, 0);
      WriteExtraKeys(stream, out, own);
      WriteFilteredStream(stream, own, pdfa);
      WriteReferencedObjects(out, stream);
    }
    return;
  }
  if (streams.empty()) {
    Put(out, "/Length 0>>");
    Put(out, "stream\r\n");
    Put(out, "\nendstream\r\nendobj\r");
    return;
  }
  if (streams.size() == 1) {
    WriteFilteredStream(streams[0], number, pdfa);
    return;
  }
  // Several streams are joined into one buffer sized by an estimate of the
  // decoded data, so that decoding does not enlarge it again and again.
  std::uint64_t estimate = 0;
  std::uint64_t stored = 0;
  for (DOCDRV::CStreamObj* stream : streams) {
    estimate += EstimateDecoded(stream);
    stored += stream->GetSize();
  }
  if (estimate > 0x1FB00000u) estimate = 2 * stored;
  if (estimate > 0x80000001u) throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
  DOCDRV::CStreamObj joined(4096);
  if (estimate > 0 && joined.Reserve(static_cast<std::uint32_t>(estimate)) < 0)
    throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
  for (DOCDRV::CStreamObj* stream : streams) {
    if (stream->GetSize() == 0) continue;
    // A template is one stream: data of a filter no reader knows cannot be
    // joined into it, so it is lost, and the log says so.
    if (StreamIsOpaque(stream)) {
      ErrLog().AddMessage("CloseFile", -1, "A content stream cannot be decoded, it is left empty!", -1, -1);
      continue;
    }
    StreamDecodeJoined(stream, joined);
    if (joined.GetSize() >= estimate) joined.SetGrowBy(4096);
    if (StreamUseCount(stream) <= 1) stream->Close();
  }
  WriteStreamEnd(out, &joined, CompressionLevel(), number, false);
}

} // namespace Tarvoni
