/*
 * Connects libjpeg to the program's byte sources and sinks and turns its fatal errors into a
 * longjmp. Callers install the error manager, call setjmp, create the libjpeg object and then
 * attach a source or destination, whose state is allocated in the object's own memory pool. From
 * there the library drives the callbacks: input is handed over in one piece, output leaves in
 * fixed blocks. Two further checks bound the work a small input can cause, and a pair of helpers
 * carries markers from one JPEG to another.
 */
#include "image/jpeg_glue.h"

#include <cstring>

#include "image/byte_sink.h"
#include "image/byte_source.h"

namespace DOCDRV {

namespace {

// Replaces the default output to stderr. Fatal errors still reach the caller through the jump,
// while the text of warnings is lost.
void JpegSilentOutput(j_common_ptr) {}

struct JpegStreamSource {
  // Must stay the first member: the callbacks cast the library's pointer to this field back to the
  // whole struct.
  jpeg_source_mgr pub;
  CByteSource* source;
  bool startOfFile;
};

const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

void SourceInit(j_decompress_ptr cinfo) {
  JpegStreamSource* src = reinterpret_cast<JpegStreamSource*>(cinfo->src);
  src->startOfFile = true;
}

// The whole remaining range is handed over at the first fill; later fills
// mean the data has ended.
boolean SourceFill(j_decompress_ptr cinfo) {
  JpegStreamSource* src = reinterpret_cast<JpegStreamSource*>(cinfo->src);
  // Starts at the source's current position and leaves the source at its end, wherever the image
  // itself stopped. A second read needs the position set back first.
  const std::size_t n = src->source->Remaining();
  if (n) {
    src->pub.next_input_byte = src->source->Current();
    src->pub.bytes_in_buffer = n;
    src->source->Seek(src->source->GetLength());
  } else {
    if (src->startOfFile) ERREXIT(cinfo, JERR_INPUT_EMPTY);
    // Truncated data is a warning, not an error: a made-up end marker lets the library finish with
    // what it has. Input that is empty from the start is fatal instead.
    WARNMS(cinfo, JWRN_JPEG_EOF);
    src->pub.next_input_byte = kEndOfImage;
    src->pub.bytes_in_buffer = 2;
  }
  src->startOfFile = false;
  return TRUE;
}

void SourceSkip(j_decompress_ptr cinfo, long count) {
  JpegStreamSource* src = reinterpret_cast<JpegStreamSource*>(cinfo->src);
  if (count <= 0) return;
  std::size_t n = static_cast<std::size_t>(count);
  // A skip may run past the end of the data. Each fill supplies at least one byte, so the loop
  // ends.
  while (n > src->pub.bytes_in_buffer) {
    n -= src->pub.bytes_in_buffer;
    SourceFill(cinfo);
  }
  src->pub.next_input_byte += n;
  src->pub.bytes_in_buffer -= n;
}

void SourceTerm(j_decompress_ptr) {}

constexpr std::size_t kDestBufferSize = 4096;

struct JpegStreamDest {
  jpeg_destination_mgr pub;
  IByteSink* sink;
  JOCTET* buffer;
};

void DestInit(j_compress_ptr cinfo) {
  JpegStreamDest* dest = reinterpret_cast<JpegStreamDest*>(cinfo->dest);
  // Taken from the image pool, so each compression gets a new buffer, released when it finishes or
  // is aborted.
  dest->buffer = static_cast<JOCTET*>(
      (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, kDestBufferSize));
  dest->pub.next_output_byte = dest->buffer;
  dest->pub.free_in_buffer = kDestBufferSize;
}

boolean DestEmpty(j_compress_ptr cinfo) {
  JpegStreamDest* dest = reinterpret_cast<JpegStreamDest*>(cinfo->dest);
  // The library calls this with the buffer full and may not have updated free_in_buffer, so the
  // full size is written whatever the fields say.
  if (dest->sink->Write(dest->buffer, kDestBufferSize) != kDestBufferSize)
    ERREXIT(cinfo, JERR_FILE_WRITE);
  dest->pub.next_output_byte = dest->buffer;
  dest->pub.free_in_buffer = kDestBufferSize;
  return TRUE;
}

void DestTerm(j_compress_ptr cinfo) {
  JpegStreamDest* dest = reinterpret_cast<JpegStreamDest*>(cinfo->dest);
  // The part still pending: with 1000 bytes free, 3096 are written.
  const std::uint32_t n = static_cast<std::uint32_t>(kDestBufferSize - dest->pub.free_in_buffer);
  if (n && dest->sink->Write(dest->buffer, n) != n) ERREXIT(cinfo, JERR_FILE_WRITE);
}

void ScanLimit(j_common_ptr cinfo) {
  if (!cinfo->is_decompressor) return;
  j_decompress_ptr d = reinterpret_cast<j_decompress_ptr>(cinfo);
  // Each scan of a progressive file can pass over the whole picture, so their number is bounded.
  // The message code has no effect on the caller, who sees only the jump.
  if (d->input_scan_number > kJpegMaxScans) ERREXIT(cinfo, JERR_NOT_COMPILED);
}

} // namespace

void JpegErrorExit(j_common_ptr cinfo) {
  JpegErrorJump* err = reinterpret_cast<JpegErrorJump*>(cinfo->err);
  (*cinfo->err->output_message)(cinfo);
  // The jump skips C++ destructors, so code between setjmp and the library call must not hold
  // locals that need one. The frame that called setjmp must still be active.
  std::longjmp(err->jump, 1);
}

// The result points into err, which therefore has to outlive the libjpeg object using it.
jpeg_error_mgr* JpegSetErrorJump(JpegErrorJump& err) {
  jpeg_std_error(&err.pub);
  err.pub.error_exit = JpegErrorExit;
  err.pub.output_message = JpegSilentOutput;
  return &err.pub;
}

void JpegSetStreamSource(j_decompress_ptr cinfo, CByteSource& source) {
  // Needs a created object, as the memory comes from its permanent pool. A source already present
  // is reused and must be one installed here.
  if (!cinfo->src) {
    cinfo->src = static_cast<jpeg_source_mgr*>((*cinfo->mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(JpegStreamSource)));
  }
  JpegStreamSource* src = reinterpret_cast<JpegStreamSource*>(cinfo->src);
  src->pub.init_source = SourceInit;
  src->pub.fill_input_buffer = SourceFill;
  src->pub.skip_input_data = SourceSkip;
  src->pub.resync_to_restart = jpeg_resync_to_restart;
  src->pub.term_source = SourceTerm;
  src->pub.bytes_in_buffer = 0;
  src->pub.next_input_byte = nullptr;
  src->source = &source;
  src->startOfFile = true;
}

void JpegSetStreamDest(j_compress_ptr cinfo, IByteSink& sink) {
  if (!cinfo->dest) {
    cinfo->dest = static_cast<jpeg_destination_mgr*>((*cinfo->mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(JpegStreamDest)));
  }
  JpegStreamDest* dest = reinterpret_cast<JpegStreamDest*>(cinfo->dest);
  dest->pub.init_destination = DestInit;
  dest->pub.empty_output_buffer = DestEmpty;
  dest->pub.term_destination = DestTerm;
  dest->sink = &sink;
  dest->buffer = nullptr;
}

void JpegLimitScans(j_decompress_ptr cinfo, jpeg_progress_mgr& progress) {
  progress.progress_monitor = ScanLimit;
  // Only the pointer is stored, so progress must live as long as the object.
  cinfo->progress = &progress;
}

bool JpegDataCanHoldImage(const jpeg_decompress_struct& cinfo, std::uint64_t dataSize) {
  constexpr std::uint64_t kFreePixels = 1u << 24;
  constexpr std::uint64_t kMaxPixelsPerByte = 4096;
  const std::uint64_t pixels = static_cast<std::uint64_t>(cinfo.image_width) * cinfo.image_height;
  // Up to 16777216 pixels pass with data of any size. Beyond that a byte may stand for at most
  // 4096 pixels: 20000 x 20000 needs 97656 bytes.
  return pixels <= kFreePixels || pixels / kMaxPixelsPerByte <= dataSize;
}

// Takes effect only for markers read afterwards, so it belongs before jpeg_read_header. Mode 1
// keeps comments, 2 and above also the application markers.
void JpegSaveMarkers(j_decompress_ptr cinfo, int mode) {
  if (mode <= 0) return;
  jpeg_save_markers(cinfo, JPEG_COM, 0xFFFF);
  if (mode >= 2)
    for (int m = 0; m < 16; ++m) jpeg_save_markers(cinfo, JPEG_APP0 + m, 0xFFFF);
}

// Belongs after the compression has started and before its image data is written. JFIF and Adobe
// markers are left out when the library writes its own, which would otherwise appear twice.
void JpegCopyMarkers(j_decompress_ptr src, j_compress_ptr dst) {
  for (jpeg_saved_marker_ptr m = src->marker_list; m; m = m->next) {
    if (dst->write_JFIF_header && m->marker == JPEG_APP0 && m->data_length >= 5 &&
        std::memcmp(m->data, "JFIF", 5) == 0)
      continue;
    if (dst->write_Adobe_marker && m->marker == JPEG_APP0 + 14 && m->data_length >= 5 &&
        std::memcmp(m->data, "Adobe", 5) == 0)
      continue;
    jpeg_write_marker(dst, m->marker, m->data, m->data_length);
  }
}

} // namespace DOCDRV
