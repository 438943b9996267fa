/*
 * Keeps an embedded file's bytes in one of three states and writes them as a stream object: plain,
 * Flate-compressed by the engine, or stored under filters that came with an imported file. SetData
 * and SetStoredData choose the state, and the flags they set decide whether Decompress may work
 * and which filter and parameter entries WriteObject puts out. Size and checksum describe the
 * file's own content, not the packed bytes. The MIME lookup beside it is a separate service: it
 * maps a name's extension to a type through a sorted table and does not touch the stream's
 * Subtype.
 */
#include "tarvoni/navigation/pdf_embedded_file.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>

#include "foundation/drv_exception.h"
#include "foundation/drv_flate_compress.h"
#include "foundation/drv_format.h"
#include "tarvoni/api/engine_md5.h"
#include "tarvoni/document/pdf_doc_info.h"
#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_output.h"
#include "tarvoni/document/engine_errors.h"

namespace Tarvoni {

namespace {

using Tarvoni::EngineErr::kOutOfMemory;
// Reports both stored data, which is refused outright, and data whose inflation failed or gave the
// wrong length; a caller that must tell them apart asks IsStored first.
constexpr std::int32_t kDecodeFailed = DOCDRV::MakeErrCode(DOCDRV::E_FATAL_ERROR, 105);
constexpr const char* kDefaultType = "application/octet-stream";

// Extensions must be lower case, since the comparison folds only the name searched for. The order
// is by byte, so digits come before letters ("m3u" before "man") and a word comes before its
// longer forms ("c" before "cat"); an entry out of order can be missed by the search.
struct TMimeEntry {
  const char* Extension;
  const char* Type;
};

// Sorted by extension for the binary search.
constexpr TMimeEntry kMimeTypes[] = {
    {"ai", "application/pdf"}, {"aif", "audio/x-aiff"}, {"aifc", "audio/x-aiff"}, {"aiff", "audio/x-aiff"},
    {"asf", "video/x-ms-asf"}, {"asr", "video/x-ms-asf"}, {"asx", "video/x-ms-asf"}, {"au", "audio/basic"},
    {"avi", "video/x-msvideo"}, {"axs", "application/olescript"}, {"bas", "text/plain"}, {"bmp", "image/bmp"},
    {"c", "text/plain"}, {"cat", "application/vnd.ms-pkiseccat"}, {"cc", "text/plain"},
    {"cdf", "application/x-netcdf"}, {"cer", "application/x-x509-ca-cert"}, {"clp", "application/x-msclip"},
    {"cmx", "image/x-cmx"}, {"cod", "image/cis-cod"}, {"cpio", "application/x-cpio"}, {"cpp", "text/plain"},
    {"crd", "application/x-mscardfile"}, {"crl", "application/pkix-crl"},
    {"crt", "application/x-x509-ca-cert"}, {"csh", "application/x-csh"}, {"css", "text/css"},
    {"dcr", "application/x-director"}, {"der", "application/x-x509-ca-cert"},
    {"dir", "application/x-director"}, {"dll", "application/x-msdownload"}, {"doc", "application/msword"},
    {"dot", "application/msword"}, {"dvi", "application/x-dvi"}, {"dxr", "application/x-director"},
    {"emf", "application/emf"}, {"eps", "application/postscript"}, {"etx", "text/x-setext"},
    {"evy", "application/envoy"}, {"fif", "application/fractals"}, {"flr", "x-world/x-vrml"},
    {"flv", "video/x-flv"}, {"gif", "image/gif"}, {"gtar", "application/x-gtar"},
    {"gz", "application/x-gzip"}, {"h", "text/plain"}, {"hdf", "application/x-hdf"},
    {"hlp", "application/winhlp"}, {"hpp", "text/plain"}, {"hqx", "application/mac-binhex40"},
    {"hta", "application/hta"}, {"htc", "text/x-component"}, {"htm", "text/html"}, {"html", "text/html"},
    {"htt", "text/webviewhtml"}, {"ico", "image/x-icon"}, {"ief", "image/ief"},
    {"iii", "application/x-iphone"}, {"ins", "application/x-internet-signup"},
    {"isp", "application/x-internet-signup"}, {"jfif", "image/pipeg"}, {"jp2", "image/jp2"},
    {"jpe", "image/jpeg"}, {"jpeg", "image/jpeg"}, {"jpg", "image/jpeg"}, {"jpx", "image/jpx"},
    {"js", "application/x-javascript"}, {"latex", "application/x-latex"}, {"lsf", "video/x-la-asf"},
    {"lsx", "video/x-la-asf"}, {"m13", "application/x-msmediaview"}, {"m14", "application/x-msmediaview"},
    {"m3u", "audio/x-mpegurl"}, {"man", "application/x-troff-man"}, {"mdb", "application/x-msaccess"},
    {"me", "application/x-troff-me"}, {"mht", "message/rfc822"}, {"mhtml", "message/rfc822"},
    {"mid", "audio/mid"}, {"mny", "application/x-msmoney"}, {"mov", "video/quicktime"},
    {"movie", "video/x-sgi-movie"}, {"mp2", "video/mpeg"}, {"mp3", "audio/mpeg"}, {"mp4", "video/mp4"},
    {"mpa", "video/mpeg"}, {"mpe", "video/mpeg"}, {"mpeg", "video/mpeg"}, {"mpg", "video/mpeg"},
    {"mpp", "application/vnd.ms-project"}, {"mpv2", "video/mpeg"}, {"ms", "application/x-troff-ms"},
    {"msg", "application/vnd.ms-outlook"}, {"mvb", "application/x-msmediaview"},
    {"nc", "application/x-netcdf"}, {"nws", "message/rfc822"}, {"oda", "application/oda"},
    {"p10", "application/pkcs10"}, {"p12", "application/x-pkcs12"},
    {"p7b", "application/x-pkcs7-certificates"}, {"p7c", "application/x-pkcs7-mime"},
    {"p7m", "application/x-pkcs7-mime"}, {"p7r", "application/x-pkcs7-certreqresp"},
    {"p7s", "application/x-pkcs7-signature"}, {"pbm", "image/x-portable-bitmap"}, {"pdf", "application/pdf"},
    {"pfx", "application/x-pkcs12"}, {"pgm", "image/x-portable-graymap"},
    {"pko", "application/vnd.ms-pkipko"}, {"pma", "application/x-perfmon"}, {"pmc", "application/x-perfmon"},
    {"pml", "application/x-perfmon"}, {"pmr", "application/x-perfmon"}, {"pmw", "application/x-perfmon"},
    {"png", "image/png"}, {"pnm", "image/x-portable-anymap"}, {"pot", "application/vnd.ms-powerpoint"},
    {"ppd", "text/plain"}, {"ppm", "image/x-portable-pixmap"}, {"pps", "application/vnd.ms-powerpoint"},
    {"ppt", "application/vnd.ms-powerpoint"}, {"prf", "application/pics-rules"},
    {"ps", "application/postscript"}, {"pub", "application/x-mspublisher"}, {"qt", "video/quicktime"},
    {"ra", "audio/x-pn-realaudio"}, {"ram", "audio/x-pn-realaudio"}, {"ras", "image/x-cmu-raster"},
    {"rgb", "image/x-rgb"}, {"rmi", "audio/mid"}, {"roff", "application/x-troff"}, {"rtf", "application/rtf"},
    {"rtx", "text/richtext"}, {"scd", "application/x-msschedule"}, {"sct", "text/scriptlet"},
    {"sh", "application/x-sh"}, {"shar", "application/x-shar"}, {"sit", "application/x-stuffit"},
    {"snd", "audio/basic"}, {"spc", "application/x-pkcs7-certificates"}, {"spl", "application/futuresplash"},
    {"src", "application/x-wais-source"}, {"sst", "application/vnd.ms-pkicertstore"},
    {"stl", "application/vnd.ms-pkistl"}, {"stm", "text/html"}, {"svg", "image/svg+xml"},
    {"swf", "application/x-shockwave-flash"}, {"t", "application/x-troff"}, {"tar", "application/x-tar"},
    {"tcl", "application/x-tcl"}, {"tex", "application/x-tex"}, {"texi", "application/x-texinfo"},
    {"texinfo", "application/x-texinfo"}, {"tgz", "application/x-compressed"}, {"tif", "image/tif"},
    {"tiff", "image/tif"}, {"tr", "application/x-troff"}, {"trm", "application/x-msterminal"},
    {"tsv", "text/tab-separated-values"}, {"txt", "text/plain"}, {"uls", "text/iuls"},
    {"ustar", "application/x-ustar"}, {"vcf", "text/x-vcard"}, {"vrml", "x-world/x-vrml"},
    {"wav", "audio/x-wav"}, {"wcm", "application/vnd.ms-works"}, {"wdb", "application/vnd.ms-works"},
    {"wks", "application/vnd.ms-works"}, {"wmf", "application/x-msmetafile"},
    {"wps", "application/vnd.ms-works"}, {"wri", "application/x-mswrite"}, {"wrl", "x-world/x-vrml"},
    {"wrz", "x-world/x-vrml"}, {"xaf", "x-world/x-vrml"}, {"xbm", "image/x-xbitmap"},
    {"xla", "application/vnd.ms-excel"}, {"xlc", "application/vnd.ms-excel"},
    {"xlm", "application/vnd.ms-excel"}, {"xls", "application/vnd.ms-excel"},
    {"xlt", "application/vnd.ms-excel"}, {"xlw", "application/vnd.ms-excel"}, {"xml", "text/xml"},
    {"xof", "x-world/x-vrml"}, {"xpm", "image/x-xpixmap"}, {"xwd", "image/x-xwindowdump"},
    {"z", "application/x-compress"}, {"zip", "application/zip"},
};

// The sign tells where the table's word lies relative to the name's extension: -1 before it, 1
// after it, 0 equal. For "jpe" against "JPEG" three letters agree after folding, the table's word
// ends at i = 3 while the length is 4, and the result is -1, so the search moves on to "jpeg".
int CompareExtension(const char* ext, const std::uint16_t* name, std::uint32_t length) {
  std::uint32_t i = 0;
  for (; ext[i] && i < length; ++i) {
    std::uint32_t c = name[i];
    // Only ASCII capitals are folded. Other 16-bit units are compared by value, so a unit above
    // 0x7F sorts after the table's ASCII letters and matches none of them.
    if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
    const std::uint32_t e = static_cast<std::uint8_t>(ext[i]);
    if (e != c) return e < c ? -1 : 1;
  }
  // Here one word is a prefix of the other. Letters left in the table's word make it the longer
  // and later one: "html" against "htm" gives 1.
  if (ext[i]) return 1;
  return i < length ? -1 : 0;
}

// The candidates are the half-open range from first up to but not including last. Each step drops
// mid as well, so the range shrinks until it is empty, and an unknown extension falls through to
// the default.
const char* LookUpExtension(const std::uint16_t* ext, std::uint32_t length) {
  const TMimeEntry* first = std::begin(kMimeTypes);
  const TMimeEntry* last = std::end(kMimeTypes);
  while (first < last) {
    const TMimeEntry* mid = first + (last - first) / 2;
    const int c = CompareExtension(mid->Extension, ext, length);
    if (c == 0) return mid->Type;
    if (c < 0) first = mid + 1;
    else last = mid;
  }
  return kDefaultType;
}

// Walks back to the last dot and looks up what follows it, so "a.tar.gz" is judged by "gz" alone.
// One body serves byte names and 16-bit names.
template <class Char>
const char* MimeTypeOf(const Char* name, std::uint32_t length) {
  // The length test also keeps length - 1 below from wrapping around for an empty name.
  if (!name || length <= 2) return kDefaultType;
  // Stops at index 1 because the character before the dot is read, and because an unsigned i could
  // never fail a test against 0. A dot at index 0 is therefore not seen: ".profile" gets the
  // default type.
  for (std::uint32_t i = length - 1; i >= 1; --i) {
    if (name[i] != '.') continue;
    const Char before = name[i - 1];
    if (before == '.' || before == '/' || before == ':' || before == '\\') return kDefaultType;
    // Extensions in the table are short ASCII words.
    std::uint16_t ext[16];
    // For "a.PNG" the length is 5 and the dot is at 1, which leaves n = 3. A dot in a folder name
    // may be found too: "x.y/file" yields "y/file", which is not in the table and so gets the
    // default.
    const std::uint32_t n = length - i - 1;
    // A name ending in a dot gives 0. The upper limit keeps the copy inside ext and loses nothing,
    // as the longest extension in the table, "texinfo", has 7 letters.
    if (n == 0 || n > 15) return kDefaultType;
    for (std::uint32_t k = 0; k < n; ++k) ext[k] = static_cast<std::uint16_t>(name[i + 1 + k]);
    return LookUpExtension(ext, n);
  }
  return kDefaultType;
}

// Gives an empty text when the time cannot be converted to local time; WriteObject then leaves the
// date's key out.
std::string DateText(std::int64_t seconds) {
  std::tm local{};
  std::int32_t offset = 0;
  if (!DOCDRV::GetLocalTime(&local, static_cast<std::time_t>(seconds), offset)) return std::string();
  char buffer[48];
  const std::uint32_t n = FormatPDFDate(buffer, local, offset);
  return std::string(buffer, n);
}

} // namespace

// Read as unsigned, bytes above 0x7F keep their value when widened to 16 bits. Where char is
// signed, 0xE9 would otherwise become 0xFFE9.
const char* MimeTypeOfName(const char* name, std::uint32_t length) {
  return MimeTypeOf(reinterpret_cast<const unsigned char*>(name), length);
}

const char* MimeTypeOfName(const std::uint16_t* name, std::uint32_t length) { return MimeTypeOf(name, length); }

void CPDFEmbFile::SetData(std::vector<std::uint8_t>&& bytes, bool compress, std::int32_t levelIndex) {
  m_OriginalSize = static_cast<std::uint32_t>(bytes.size());
  // Size and digest must be taken before the bytes are moved away and packed: both describe the
  // plain file, and Decompress relies on the size to check its result.
  EngineMD5(bytes.data(), bytes.size(), m_CheckSum);
  m_Data.Assign(std::move(bytes));
  // The flags describe plain data until the packed bytes are in place; m_Compressed is set only at
  // the very end, after the last step that can throw.
  m_Compressed = false;
  m_Stored = false;
  m_SizeKnown = m_CheckSumKnown = true;
  std::vector<std::uint8_t>& data = m_Data.Bytes();
  // An empty file stays uncompressed even when compression was asked for.
  if (!compress || data.empty()) return;
  std::uint8_t* packed = nullptr;
  std::uint32_t packedSize = 0, capacity = 0;
  const std::int32_t rc = DOCDRV::FlateCompressBuffer(data.data(), m_OriginalSize, levelIndex, &packed, &packedSize, &capacity);
  if (rc < 0) throw DOCDRV::CDrvException(rc);
  // The packed buffer belongs to this method and is released with free on both paths, as copying
  // it into the vector may throw.
  try {
    data.assign(packed, packed + packedSize);
  } catch (...) {
    std::free(packed);
    throw;
  }
  std::free(packed);
  m_Compressed = true;
}

void CPDFEmbFile::SetTimes(std::int64_t created, std::int64_t modified) {
  // Cleared first, so that a later call with a creation time of 0 also removes dates set earlier.
  m_CreationDate.clear();
  m_ModDate.clear();
  if (created == 0) return;
  m_CreationDate = DateText(created);
  m_ModDate = DateText(modified != 0 ? modified : created);
}

void CPDFEmbFile::SetStoredData(std::vector<std::uint8_t>&& bytes, std::int64_t size, const std::uint8_t* checkSum) {
  m_Data.Assign(std::move(bytes));
  // Both flags are set: IsCompressed then reports the bytes as packed, while m_Stored keeps
  // Decompress and the filter step of WriteObject away from them.
  m_Compressed = true;
  m_Stored = true;
  // A size that does not fit 32 bits counts as unknown. 4294967296 would otherwise be cut to 0 and
  // written as a false /Size.
  m_SizeKnown = size >= 0 && size <= 0xFFFFFFFFll;
  m_OriginalSize = m_SizeKnown ? static_cast<std::uint32_t>(size) : 0;
  m_CheckSumKnown = checkSum != nullptr;
  // Without a checksum the field is zeroed, so no digest of earlier data stays behind;
  // m_CheckSumKnown keeps the zeros from being written.
  if (checkSum) std::memcpy(m_CheckSum, checkSum, sizeof m_CheckSum);
  else std::memset(m_CheckSum, 0, sizeof m_CheckSum);
}

std::int32_t CPDFEmbFile::Decompress() {
  // Must come before the next test, because stored data are flagged as compressed too.
  if (m_Stored) return kDecodeFailed;
  if (!m_Compressed) return 0;
  // Bytes that were moved out are brought back first; Load gives a code for a failure that Bytes
  // would show only as empty data.
  if (const std::int32_t rc = m_Data.Load(); rc < 0) return rc;
  std::vector<std::uint8_t>& data = m_Data.Bytes();
  std::vector<std::uint8_t> plain;
  try {
    plain.resize(m_OriginalSize);
  } catch (...) {
    return kOutOfMemory;
  }
  // The original size bounds the output: a stream that inflates to more or
  // fewer bytes is damaged.
  uLongf size = m_OriginalSize;
  // With an original size of 1000, a stream of 1200 bytes overruns the buffer and zlib returns an
  // error, while one of 900 bytes returns Z_OK with size 900 and is caught by the second test.
  if (::uncompress(plain.data(), &size, data.data(), static_cast<uLong>(data.size())) != Z_OK ||
      size != m_OriginalSize)
    return kDecodeFailed;
  // Data and flag change only now, so a failed return above leaves the compressed bytes usable as
  // they were.
  data = std::move(plain);
  m_Compressed = false;
  return 0;
}

// Several file specification entries may lead to the same stream; the written mark lets the first
// call put it out and makes later ones return at once.
void CPDFEmbFile::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (IsWritten() || !IsUsed() || GetObjNum() <= 0) return;
  // Bytes out of memory are read for the write and stay where they are.
  std::vector<std::uint8_t> scratch;
  // Comes before SetWritten and the header: if the bytes cannot be read, the exception leaves
  // neither a mark nor half an object. The reference may point into scratch, which must live until
  // the stream bytes are written.
  const std::vector<std::uint8_t>& data = m_Data.ForWrite(scratch);
  SetWritten();
  const std::int32_t number = GetObjNum();
  pdf.WriteObjHeader(out, number, 0);
  Put(out, "/Type/EmbeddedFile");
  // Stored data carry their filters among the extra entries.
  pdf.WriteExtraKeys(this, out, number);
  // The MIME type is optional; an imported file may have none.
  if (!Subtype.empty()) {
    Put(out, "/Subtype");
    PutName(out, Subtype.data(), static_cast<std::uint32_t>(Subtype.size()));
  }
  Put(out, "/Params<<");
  // The length is passed explicitly because a binary digest may contain zero bytes.
  if (m_CheckSumKnown)
    pdf.WriteLiteralKey(out, "/CheckSum", reinterpret_cast<const char*>(m_CheckSum), 16, number);
  if (!m_CreationDate.empty())
    pdf.WriteLiteralKey(out, "/CreationDate", m_CreationDate.data(), static_cast<std::uint32_t>(m_CreationDate.size()), number);
  if (!m_ModDate.empty())
    pdf.WriteLiteralKey(out, "/ModDate", m_ModDate.data(), static_cast<std::uint32_t>(m_ModDate.size()), number);
  // This is the plain length, not that of the stream: 1000 bytes packed to 400 give /Size 1000.
  // The flag is needed because 0 is a valid size, that of an empty file.
  if (m_SizeKnown) PutF(out, "/Size %u", m_OriginalSize);
  Put(out, ">>");
  // Stored data have named their filters through the extra keys already; a second filter entry
  // would contradict them.
  if (!m_Stored) pdf.WriteEmbeddedFileFilter(out, m_Compressed);
  pdf.WriteStreamBytes(out, data.empty() ? nullptr : data.data(), static_cast<std::uint32_t>(data.size()), number,
                       TStreamUse::EmbeddedFile);
  Put(out, "\nendstream\r\nendobj\r");
}

} // namespace Tarvoni
