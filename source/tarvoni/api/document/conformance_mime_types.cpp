// The MIME types that conversion gives embedded files without one, by the
// extension of the file name. The table is sorted by extension; "cdf" has
// two rows and the later one (NetCDF) is the answer.
#include <algorithm>
#include <cstring>
#include <string>

#include "tarvoni/api/document/conformance_checks.h"

namespace Tarvoni {
namespace conformance {

namespace {

// Answers a file name extension with a MIME type from a fixed table held in memory. The lookup
// folds the extension to lower case, runs a binary search for the first row that sorts after it,
// and then tests the row just before that point for an exact match. The order of the rows is
// therefore part of the logic: it makes the search work and decides which of two rows with the
// same extension wins. Nothing is written after start-up, so calls share no changing state.
struct TMimeRow {
  // Lower case and without a leading dot, since the lookup lowers its key but strips nothing from
  // it.
  const char* Extension;
  const char* Type;
};

// Rows must stay in strcmp order, where a prefix comes before the longer word: "c", "cat", "cc" or
// "tif", "tiff". Nothing checks this at compile time, and a row out of place can make the binary
// search miss it or its neighbours. For a repeated extension the order of its rows matters too, as
// the last of them is returned.
constexpr TMimeRow kMimeRows[] = {
    {"ai", "application/pdf"}, {"aif", "audio/x-aiff"}, {"aifc", "audio/x-aiff"}, {"aiff", "audio/x-aiff"},
    {"asf", "video/x-ms-asf"}, {"asr", "video/x-ms-asf"}, {"asx", "video/x-ms-asf"}, {"au", "audio/basic"},
    {"avi", "video/x-msvideo"}, {"axs", "application/olescript"}, {"bas", "text/plain"}, {"bmp", "image/bmp"},
    {"c", "text/plain"}, {"cat", "application/vnd.ms-pkiseccat"}, {"cc", "text/plain"}, {"cdf", "application/x-cdf"},
    {"cdf", "application/x-netcdf"}, {"cer", "application/x-x509-ca-cert"}, {"clp", "application/x-msclip"},
    {"cmx", "image/x-cmx"}, {"cod", "image/cis-cod"}, {"cpio", "application/x-cpio"}, {"cpp", "text/plain"},
    {"crd", "application/x-mscardfile"}, {"crl", "application/pkix-crl"}, {"crt", "application/x-x509-ca-cert"},
    {"csh", "application/x-csh"}, {"css", "text/css"}, {"dcr", "application/x-director"},
    {"der", "application/x-x509-ca-cert"}, {"dir", "application/x-director"}, {"dll", "application/x-msdownload"},
    {"doc", "application/msword"}, {"dot", "application/msword"}, {"dvi", "application/x-dvi"},
    {"dxr", "application/x-director"}, {"emf", "application/emf"}, {"eps", "application/postscript"},
    {"etx", "text/x-setext"}, {"evy", "application/envoy"}, {"fif", "application/fractals"},
    {"flr", "x-world/x-vrml"}, {"flv", "video/x-flv"}, {"gif", "image/gif"}, {"gtar", "application/x-gtar"},
    {"gz", "application/x-gzip"}, {"h", "text/plain"}, {"hdf", "application/x-hdf"}, {"hlp", "application/winhlp"},
    {"hpp", "text/plain"}, {"hqx", "application/mac-binhex40"}, {"hta", "application/hta"},
    {"htc", "text/x-component"}, {"htm", "text/html"}, {"html", "text/html"}, {"htt", "text/webviewhtml"},
    {"ico", "image/x-icon"}, {"ief", "image/ief"}, {"iii", "application/x-iphone"},
    {"ins", "application/x-internet-signup"}, {"isp", "application/x-internet-signup"}, {"jfif", "image/pipeg"},
    {"jp2", "image/jp2"}, {"jpe", "image/jpeg"}, {"jpeg", "image/jpeg"}, {"jpg", "image/jpeg"}, {"jpx", "image/jpx"},
    {"js", "application/x-javascript"}, {"latex", "application/x-latex"}, {"lsf", "video/x-la-asf"},
    {"lsx", "video/x-la-asf"}, {"m13", "application/x-msmediaview"}, {"m14", "application/x-msmediaview"},
    {"m3u", "audio/x-mpegurl"}, {"man", "application/x-troff-man"}, {"mdb", "application/x-msaccess"},
    {"me", "application/x-troff-me"}, {"mht", "message/rfc822"}, {"mhtml", "message/rfc822"}, {"mid", "audio/mid"},
    {"mny", "application/x-msmoney"}, {"mov", "video/quicktime"}, {"movie", "video/x-sgi-movie"},
    {"mp2", "video/mpeg"}, {"mp3", "audio/mpeg"}, {"mp4", "video/mp4"}, {"mpa", "video/mpeg"}, {"mpe", "video/mpeg"},
    {"mpeg", "video/mpeg"}, {"mpg", "video/mpeg"}, {"mpp", "application/vnd.ms-project"}, {"mpv2", "video/mpeg"},
    {"ms", "application/x-troff-ms"}, {"msg", "application/vnd.ms-outlook"}, {"mvb", "application/x-msmediaview"},
    {"nc", "application/x-netcdf"}, {"nws", "message/rfc822"}, {"oda", "application/oda"},
    {"p10", "application/pkcs10"}, {"p12", "application/x-pkcs12"}, {"p7b", "application/x-pkcs7-certificates"},
    {"p7c", "application/x-pkcs7-mime"}, {"p7m", "application/x-pkcs7-mime"},
    {"p7r", "application/x-pkcs7-certreqresp"}, {"p7s", "application/x-pkcs7-signature"},
    {"pbm", "image/x-portable-bitmap"}, {"pdf", "application/pdf"}, {"pfx", "application/x-pkcs12"},
    {"pgm", "image/x-portable-graymap"}, {"pko", "application/ynd.ms-pkipko"}, {"pma", "application/x-perfmon"},
    {"pmc", "application/x-perfmon"}, {"pml", "application/x-perfmon"}, {"pmr", "application/x-perfmon"},
    {"pmw", "application/x-perfmon"}, {"png", "image/png"}, {"pnm", "image/image/x-portable-anymap"},
    {"pot", "application/vnd.ms-powerpoint"}, {"ppd", "text/plain"}, {"ppm", "image/x-portable-pixmap"},
    {"pps", "application/vnd.ms-powerpoint"}, {"ppt", "application/vnd.ms-powerpoint"},
    {"prf", "application/pics-rules"}, {"ps", "application/postscript"}, {"pub", "application/x-mspublisher"},
    {"qt", "video/quicktime"}, {"ra", "audio/x-pn-realaudio"}, {"ram", "audio/x-pn-realaudio"},
    {"ras", "image/x-cmu-raster"}, {"rgb", "image/x-rgb"}, {"rmi", "audio/mid"}, {"roff", "application/x-troff"},
    {"rtf", "application/rtf"}, {"rtx", "text/richtext"}, {"scd", "application/x-msschedule"},
    {"sct", "text/scriptlet"}, {"sh", "application/x-sh"}, {"shar", "application/x-shar"},
    {"sit", "application/x-stuffit"}, {"snd", "audio/basic"}, {"spc", "application/x-pkcs7-certificates"},
    {"spl", "application/futuresplash"}, {"src", "application/x-wais-source"},
    {"sst", "application/vnd.ms-pkicertstore"}, {"stl", "application/vnd.ms-pkistl"}, {"stm", "text/html"},
    {"svg", "image/svg+xml"}, {"swf", "application/x-shockwave-flash"}, {"t", "application/x-troff"},
    {"tar", "application/x-tar"}, {"tcl", "application/x-tcl"}, {"tex", "application/x-tex"},
    {"texi", "application/x-texinfo"}, {"texinfo", "application/x-texinfo"}, {"tgz", "application/x-compressed"},
    {"tif", "image/tif"}, {"tiff", "image/tif"}, {"tr", "application/x-troff"}, {"trm", "application/x-msterminal"},
    {"tsv", "text/tab-separated-values"}, {"txt", "text/plain"}, {"uls", "text/iuls"},
    {"ustar", "application/x-ustar"}, {"vcf", "text/x-vcard"}, {"vrml", "x-world/x-vrml"}, {"wav", "audio/x-wav"},
    {"wcm", "application/vnd.ms-works"}, {"wdb", "application/vnd.ms-works"}, {"wks", "application/vnd.ms-works"},
    {"wmf", "application/x-msmetafile"}, {"wps", "application/vnd.ms-works"}, {"wri", "application/x-mswrite"},
    {"wrl", "x-world/x-vrml"}, {"wrz", "x-world/x-vrml"}, {"xaf", "x-world/x-vrml"}, {"xbm", "image/x-xbitmap"},
    {"xla", "application/vnd.ms-excel"}, {"xlc", "application/vnd.ms-excel"}, {"xlm", "application/vnd.ms-excel"},
    {"xls", "application/vnd.ms-excel"}, {"xlt", "application/vnd.ms-excel"}, {"xlw", "application/vnd.ms-excel"},
    {"xml", "text/xml"}, {"xof", "x-world/x-vrml"}, {"xpm", "image/x-xpixmap"}, {"xwd", "image/x-xwindowdump"},
    {"z", "application/x-compress"}, {"zip", "application/zip"},
};

} // namespace

// Returns the type for an extension given without its dot, in any mix of ASCII case, or null when
// no row matches, so callers must test the result. An empty string and ".pdf" both give null,
// because they sort before "ai", the first row. The pointer refers to a string literal: it stays
// valid for the whole run and must not be freed.
const char* MimeTypeOfExtension(const std::string& extension) {
  std::string lower = extension;
  // Folds A to Z by hand, so the result does not depend on the locale; digits and bytes outside
  // ASCII stay as they are. "PDF" becomes "pdf".
  for (char& ch : lower) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
  // Taken from the size of the array, so an added row is searched without a count to update.
  const auto* end = kMimeRows + sizeof(kMimeRows) / sizeof(kMimeRows[0]);
  // The last row of the extension, as a search over the whole table meets it.
  const auto* after = std::upper_bound(kMimeRows, end, lower, [](const std::string& key, const TMimeRow& row) {
    // upper_bound passes the key first and the row second. The strict comparison steps past equal
    // rows: for "cdf" the search stops at "cer", which leaves the second "cdf" row directly before
    // it.
    return std::strcmp(key.c_str(), row.Extension) < 0;
  });
  // The test against the first row must come first, as there is no row before it to read. The
  // search finds only a position, so the text is compared as well: "mpx" stops at "ms", the row
  // before is "mpv2", and the answer is null. A key past "zip" stops at the end of the table,
  // where the row before is still a valid one.
  if (after == kMimeRows || lower != (after - 1)->Extension) return nullptr;
  return (after - 1)->Type;
}

} // namespace conformance
} // namespace Tarvoni
