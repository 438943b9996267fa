// The XMP metadata packet the engine builds for every written document, the
// document dates it shares with the Info dictionary, and the document UUID.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/drv_codetables.h"
#include "foundation/drv_exception.h"
#include "foundation/drv_format.h"
#include "foundation/drv_utf8.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_md5.h"
#include "tarvoni/api/engine_version.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/engine_errors.h"

namespace Tarvoni {

namespace {
using Tarvoni::EngineFlags::kZUGFeRDMask;

// Appends a text value as XML character data in UTF-8: the five markup
// characters as entity references, control characters as blanks.
void AppendXMLChar(std::string& out, std::uint32_t c) {
  switch (c) {
    case '"': out += "&quot;"; return;
    case '&': out += "&amp;"; return;
    case '\'': out += "&apos;"; return;
    case '<': out += "&lt;"; return;
    case '>': out += "&gt;"; return;
    default: break;
  }
  // Tabs and line breaks are below 32 too, so a value comes out on a single line.
  if (c < 32) c = ' ';
  // Code points XML cannot carry become the replacement character.
  if ((c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF || c > 0x10FFFF) c = 0xFFFD;
  std::uint8_t bytes[8];
  // At this point c is at most 0x10FFFF, which takes no more than four bytes in UTF-8.
  const std::uint32_t n = DOCDRV::UTF8EncodeChar(bytes, c);
  out.append(reinterpret_cast<const char*>(bytes), n);
}

// The blanks that stand for control characters are written back into UTF-16
// and 8-bit values, so that the Info dictionary, written after the packet,
// says the same as the packet (PDF/A requires the two to agree). Values of
// another code page are read from an 8-bit copy and stay as they are.
void AppendXMLValue(std::string& out, DOCDRV::CString& value) {
  const std::uint32_t length = value.Length();
  // An empty value adds nothing, but the caller has already written the opening tag, so an empty
  // element results.
  if (length == 0 || !value.Data()) return;
  if (value.IsUnicode()) {
    auto* units = static_cast<std::uint16_t*>(value.Data());
    for (std::uint32_t i = 0; i < length; ++i) {
      if (units[i] < 32) units[i] = ' ';
      std::uint32_t c = units[i];
      // A high surrogate joins with the low one after it: 0xD83D and 0xDE00 give 0x10000 + 0xF400
      // + 0x200 = 0x1F600, and the extra step skips the second unit. A surrogate without its
      // partner goes on alone and becomes U+FFFD in AppendXMLChar. The bounds test keeps a high
      // surrogate at the end from reading past the value.
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00u);
        ++i;
      }
      AppendXMLChar(out, c);
    }
    return;
  }
  if (value.Class() == DOCDRV::CString::kWinAnsi) {
    auto* bytes = static_cast<std::uint8_t*>(value.Data());
    for (std::uint32_t i = 0; i < length; ++i) {
      if (bytes[i] < 32) bytes[i] = ' ';
      AppendXMLChar(out, DOCDRV::WinAnsiToUnicode[bytes[i]]);
    }
    return;
  }
  std::vector<char> copy(static_cast<std::size_t>(length) + 1);
  // Only the returned number of characters is read from the copy, since it may differ from the
  // length of the value.
  const std::uint32_t count = value.ToAnsiBuffer(copy.data(), length);
  for (std::uint32_t i = 0; i < count; ++i)
    AppendXMLChar(out, DOCDRV::WinAnsiToUnicode[static_cast<std::uint8_t>(copy[i])]);
}

void AppendF(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Formats into 256 bytes, so anything longer is cut to 255 characters; vsnprintf returns the full
// length, hence the clamp. A formatting error appends nothing. Use it for short pieces and append
// document text directly.
void AppendF(std::string& out, const char* format, ...) {
  char buffer[256];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  if (n > 0) out.append(buffer, static_cast<std::size_t>(n) < sizeof(buffer) ? static_cast<std::size_t>(n) : sizeof(buffer) - 1);
}

// The ZUGFeRD extension schema that PDF/A validators need to accept the zf
// properties of the invoice description.
void AppendZUGFeRDSchema(std::string& out) {
  out += "<pdfaExtension:schemas>\n<rdf:Bag>\n<rdf:li rdf:parseType=\"Resource\">\n"
         "<pdfaSchema:schema>ZUGFeRD PDFA Extension Schema</pdfaSchema:schema>\n"
         "<pdfaSchema:namespaceURI>urn:ferd:pdfa:CrossIndustryDocument:invoice:1p0#</pdfaSchema:namespaceURI>\n"
         "<pdfaSchema:prefix>zf</pdfaSchema:prefix>\n<pdfaSchema:property>\n<rdf:Seq>\n";
  // Each pair is a property name and its description. The names, the prefix and the namespace URI
  // must match the zf attributes that BuildMetadata writes at the end of the packet, or the schema
  // would describe other properties.
  static const char* const kProperties[4][2] = {
      {"DocumentFileName", "name of the embedded XML invoice file"},
      {"DocumentType", "INVOICE"},
      {"Version", "The actual version of the ZUGFeRD data"},
      {"ConformanceLevel", "The conformance level of the ZUGFeRD data"}};
  for (const auto& property : kProperties) {
    out += "<rdf:li rdf:parseType=\"Resource\">\n<pdfaProperty:name>";
    out += property[0];
    out += "</pdfaProperty:name>\n<pdfaProperty:valueType>Text</pdfaProperty:valueType>\n"
           "<pdfaProperty:category>external</pdfaProperty:category>\n<pdfaProperty:description>";
    out += property[1];
    out += "</pdfaProperty:description>\n</rdf:li>\n";
  }
  out += "</rdf:Seq>\n</pdfaSchema:property>\n</rdf:li>\n</rdf:Bag>\n</pdfaExtension:schemas>\n";
}

// Name-based UUID (version 3) of the file identifier in the DNS name space.
void DocumentUUID(const std::string& fileID, std::uint8_t uuid[16]) {
  static const std::uint8_t kDNSNamespace[16] = {0x6b, 0xa7, 0xb8, 0x10, 0x9d, 0xad, 0x11, 0xd1,
                                                 0x80, 0xb4, 0x00, 0xc0, 0x4f, 0xd4, 0x30, 0xc8};
  // The hashed input always has 48 bytes: 16 of the name space and 32 of the identifier, which is
  // padded with zeros or cut to fit. The same identifier therefore always gives the same UUID.
  std::uint8_t input[16 + 32] = {};
  std::memcpy(input, kDNSNamespace, 16);
  std::memcpy(input + 16, fileID.data(), fileID.size() < 32 ? fileID.size() : 32);
  EngineMD5(input, sizeof(input), uuid);
  // The high half of byte 6 becomes the version, so 0xA7 turns into 0x37. In byte 8 the top two
  // bits become 10, the variant, so 0xFF turns into 0xBF.
  uuid[6] = static_cast<std::uint8_t>((uuid[6] & 0x0F) | 0x30);
  uuid[8] = static_cast<std::uint8_t>((uuid[8] & 0x3F) | 0x80);
}
} // namespace

std::int32_t CPDF::FormatPDFDateText(const std::tm& time, std::int32_t utcOffset) {
  // The text lands in the member buffer, so the next call overwrites it.
  return static_cast<std::int32_t>(Tarvoni::FormatPDFDate(m_DateBuffer, time, utcOffset));
}

void CPDF::PrepareDocumentDates() {
  CPDFDocument& doc = Doc();
  // The current date has to be set first, because PDF/A output takes it over as the creation date.
  // BuildMetadata reads both dates and so has to run after this method.
  doc.DocInfo.SetCurrentDate();
  if (IsPDFAVersion(doc.Version)) doc.DocInfo.UseCurrentAsCreationDate();
  else doc.DocInfo.ResolveCreationDate();
}

void CPDF::BuildMetadata(bool regenerate) {
  // Builds the packet as one string and then stores it in the metadata stream. Namespaces are
  // declared in the opening rdf:Description before it is known what follows, so each condition
  // there has to cover the elements written later with that prefix; an undeclared prefix would
  // make the XML unusable.
  CPDFDocument& doc = Doc();
  // A packet the caller supplied is written as it is.
  if (!regenerate && doc.XMPStream && doc.XMPStream != m_OwnXMP) return;
  // With regenerate set even a caller's packet is replaced. The settings are copied before the
  // version is read from the document below.
  if (regenerate) CopySettingsToDocument();

  const std::int32_t v = doc.Version & 0xFFFF;
  // The flags come from the member, as SetPDFVersion passes only the low 16 bits on to the
  // document.
  const std::uint32_t version = static_cast<std::uint32_t>(m_PDFVersion);
  // The ZUGFeRD bits alone declare the invoice: the caller may embed it
  // at any time before the document is closed.
  const bool zugferd = (version & kZUGFeRDMask) != 0;
  // The two families interleave: 14 is PDF/A-1b and 15 is PDF/X-4, so neither can be tested as a
  // single range. They exclude each other.
  const bool pdfx = (v >= 9 && v <= 13) || v == 15;
  const bool pdfa = !pdfx && (v == 14 || v > 15);
  const CPDFDocInfo& info = doc.DocInfo;
  // The entries are written to (see AppendXMLValue).
  CPDFDocInfo::TEntry* author = info.FindEntry(diAuthor);
  // A null entry means the property is not set, and its element is left out.
  CPDFDocInfo::TEntry* creator = info.FindEntry(diCreator);
  CPDFDocInfo::TEntry* keywords = info.FindEntry(diKeywords);
  CPDFDocInfo::TEntry* producer = info.FindEntry(diProducer);
  CPDFDocInfo::TEntry* subject = info.FindEntry(diSubject);
  CPDFDocInfo::TEntry* title = info.FindEntry(diTitle);

  std::string x;
  x.reserve(4096);
  x += "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n";
  x += "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Tarvoni ";
  x += kEngineVersion;
  x += ", https://tarvoni.example\">\n";
  x += "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n";
  x += "<rdf:Description rdf:about=\"\"\n";
  const bool pdfSchema = keywords || producer || v > 8;
  if (pdfSchema) x += "\txmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\"\n";
  if (author || subject || title) x += "\txmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n";
  x += "\txmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n";
  // No line break ends this piece, because the branches below begin with one and the closing
  // bracket follows whichever was taken.
  x += "\txmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\"";
  if (pdfx) {
    if (v > 14) x += "\n\txmlns:pdfxid=\"http://www.npes.org/pdfx/ns/id/\"";
    else x += "\n\txmlns:pdfx=\"http://ns.adobe.com/pdfx/1.3/\"";
  } else if (pdfa) {
    x += "\n\txmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\"\n";
    if (zugferd) {
      x += "\txmlns:pdfaExtension=\"http://www.aiim.org/pdfa/ns/extension/\"\n"
           "\txmlns:pdfaField=\"http://www.aiim.org/pdfa/ns/field#\"\n"
           "\txmlns:pdfaProperty=\"http://www.aiim.org/pdfa/ns/property#\"\n"
           "\txmlns:pdfaType=\"http://www.aiim.org/pdfa/ns/type#\"\n";
    }
    x += "\txmlns:pdfaSchema=\"http://www.aiim.org/pdfa/ns/schema#\"";
  }
  x += ">\n";
  // The extension schema is only declared where its namespaces are.
  if (zugferd && pdfa) AppendZUGFeRDSchema(x);
  if (pdfSchema && (keywords || producer || v > 8)) {
    if (keywords) {
      x += "<pdf:Keywords>";
      AppendXMLValue(x, keywords->Value);
      x += "</pdf:Keywords>\n";
    }
    if (producer) {
      x += "<pdf:Producer>";
      AppendXMLValue(x, producer->Value);
      x += "</pdf:Producer>\n";
    }
    // PDF/A, code 14 and those above 15, gets no Trapped entry. Elsewhere it appears only after
    // SetTrapped was called, except that PDF/X-4 falls back to False.
    if (v != 14 && v <= 15) {
      if (m_Options & kOptTrappedSet)
        x += (m_Options & kOptTrapped) ? "<pdf:Trapped>True</pdf:Trapped>\n" : "<pdf:Trapped>False</pdf:Trapped>\n";
      else if (v == 15)
        x += "<pdf:Trapped>False</pdf:Trapped>\n";
    }
  }
  char date[32];
  DOCDRV::FormatXMPDate(info.CreationDate().Time, info.CreationDate().UTCOffset, date);
  AppendF(x, "<xmp:CreateDate>%s</xmp:CreateDate>\n", date);
  if (creator) {
    x += "<xmp:CreatorTool>";
    AppendXMLValue(x, creator->Value);
    x += "</xmp:CreatorTool>\n";
  }
  // The buffer is reused, which works because the creation date has already been appended.
  // Metadata and modification date share this one value.
  DOCDRV::FormatXMPDate(info.CurrentDate().Time, info.CurrentDate().UTCOffset, date);
  AppendF(x, "<xmp:MetadataDate>%s</xmp:MetadataDate>\n", date);
  AppendF(x, "<xmp:ModifyDate>%s</xmp:ModifyDate>\n", date);
  if (author) {
    x += "<dc:creator><rdf:Seq><rdf:li xml:lang=\"x-default\">";
    AppendXMLValue(x, author->Value);
    x += "</rdf:li></rdf:Seq></dc:creator>\n";
  }
  if (subject) {
    x += "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">";
    AppendXMLValue(x, subject->Value);
    x += "</rdf:li></rdf:Alt></dc:description>\n";
  }
  if (title) {
    x += "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">";
    AppendXMLValue(x, title->Value);
    x += "</rdf:li></rdf:Alt></dc:title>\n";
  }
  // -1 matches no case, so other documents write nothing here; neither does code 9, which counts
  // as PDF/X but has no case.
  switch (pdfx ? v : -1) {
    case 10:
      x += "<pdfx:GTS_PDFXVersion>PDF/X-1:2001</pdfx:GTS_PDFXVersion>\n"
           "<pdfx:GTS_PDFXConformance>PDF/X-1a:2001</pdfx:GTS_PDFXConformance>\n";
      break;
    case 11:
      x += "<pdfx:GTS_PDFXVersion>PDF/X-1:2003</pdfx:GTS_PDFXVersion>\n"
           "<pdfx:GTS_PDFXConformance>PDF/X-1a:2003</pdfx:GTS_PDFXConformance>\n";
      break;
    case 12: x += "<pdfx:GTS_PDFXVersion>PDF/X-3:2002</pdfx:GTS_PDFXVersion>\n"; break;
    case 13: x += "<pdfx:GTS_PDFXVersion>PDF/X-3:2003</pdfx:GTS_PDFXVersion>\n"; break;
    case 15: x += "<pdfxid:GTS_PDFXVersion>PDF/X-4</pdfxid:GTS_PDFXVersion>\n"; break;
    default: break;
  }
  if (pdfa) {
    // The starting values, part 1 and B, are the result for code 14. The others replace what
    // differs: 19 gives part 2 and U, 21 gives part 3 and keeps B.
    int part = 1;
    char letter = 'B';
    switch (v) {
      case 16: letter = 'A'; break;
      case 17: part = 2; letter = 'A'; break;
      case 18: part = 2; break;
      case 19: part = 2; letter = 'U'; break;
      case 20: part = 3; letter = 'A'; break;
      case 21: part = 3; break;
      case 22: part = 3; letter = 'U'; break;
      default: break;
    }
    AppendF(x, "<pdfaid:part>%d</pdfaid:part>\n<pdfaid:conformance>%c</pdfaid:conformance>\n", part, letter);
  }
  std::uint8_t uuid[16];
  // The UUID follows from DocID, so the identifier has to be in place before the packet is built.
  DocumentUUID(doc.DocID, uuid);
  // The first call ends after ten bytes with a hyphen and the second adds the last six, giving
  // groups of 8, 4, 4, 4 and 12 digits. The precision keeps leading zeros: 7 prints as 07.
  AppendF(x, "<xmpMM:DocumentID>uuid:%.2x%.2x%.2x%.2x-%.2x%.2x-%.2x%.2x-%.2x%.2x-", uuid[0], uuid[1], uuid[2],
          uuid[3], uuid[4], uuid[5], uuid[6], uuid[7], uuid[8], uuid[9]);
  AppendF(x, "%.2x%.2x%.2x%.2x%.2x%.2x</xmpMM:DocumentID>\n", uuid[10], uuid[11], uuid[12], uuid[13], uuid[14],
          uuid[15]);
  x += "<xmpMM:VersionID>1</xmpMM:VersionID>\n<xmpMM:RenditionClass>default</xmpMM:RenditionClass>\n"
       "</rdf:Description>\n";
  if (zugferd && pdfa) {
    x += "<rdf:Description rdf:about=\"\" xmlns:zf=\"urn:ferd:pdfa:CrossIndustryDocument:invoice:1p0#\" "
         "zf:ConformanceLevel=\"";
    // Unsigned subtraction tests a whole range in one comparison. 0x20015 leaves 0x15 and gives
    // COMFORT; 0x10015 wraps round to a huge number in both tests and ends as BASIC.
    if (version - 0x20000u < 0x10000u) x += "COMFORT\" ";
    else if (version - 0x40000u < 0x10000u) x += "EXTENDED\" ";
    else x += "BASIC\" ";
    x += "zf:DocumentFileName=\"ZUGFeRD-invoice.xml\" zf:DocumentType=\"INVOICE\" zf:Version=\"1.0\"/>\n";
  }
  x += "</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>";

  DOCDRV::CStreamObj* stream = doc.XMPStream;
  if (!stream) {
    stream = NewStreamObject(2048);
    if (!stream) throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
    stream->SetMetadata();
    doc.XMPStream = stream;
  } else {
    // The packet is written as plain text, so filters left on a reused stream would misdescribe
    // its data.
    stream->Filters().Clear();
  }
  // Emptying the stream first keeps the tail of a longer earlier packet from remaining behind the
  // new one.
  stream->SetSize(0);
  stream->SetPosition(0);
  const std::int32_t rc = stream->Write(x.data(), static_cast<std::uint32_t>(x.size()));
  if (rc < 0) throw DOCDRV::CDrvException(rc);
  // Remembering the stream lets a later call without regenerate recognise it as the engine's own
  // and rebuild it, instead of returning early as for a caller's packet.
  m_OwnXMP = stream;
  m_Options &= ~kOptCallerMetadata;
}

} // namespace Tarvoni
