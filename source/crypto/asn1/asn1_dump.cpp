#include "crypto/asn1/asn1_dump.h"

#include <cstdarg>

#include "crypto/asn1/asn1_object.h"
#include "crypto/asn1/der.h"
#include "crypto/asn1/oid_table.h"

namespace DOCDRV {

namespace {

// One dump: the text so far and the nesting depth of the element printed.
class DerDumper {
 public:
  explicit DerDumper(const std::uint8_t* end) : m_End(end) {}

  // Each returns the octets the element took, 0 when the walk must stop.
  std::size_t Constructed(const std::uint8_t* p);
  std::size_t Primitive(const std::uint8_t* p);

  std::string text;

 private:
  void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void Indent() { text.append(static_cast<std::size_t>(2 * m_Depth), ' '); }
  // Prints the length octets after the identifier; false when they are
  // malformed or the element does not fit before the end. length receives
  // -1 for an indefinite length.
  bool Length(const std::uint8_t* p, std::int32_t* count, std::int32_t* length);
  std::size_t Value(const std::uint8_t* p, const char* label);
  std::size_t Integer(const std::uint8_t* p);
  std::size_t Object(const std::uint8_t* p);
  std::size_t EncodeError() {
    Print("ENCODE ERROR\n");
    return 0;
  }

  const std::uint8_t* m_End;
  int m_Depth = 0;
};

void DerDumper::Print(const char* format, ...) {
  char line[256];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(line, sizeof(line), format, args);
  va_end(args);
  if (n > 0) text.append(line, static_cast<std::size_t>(n) < sizeof(line) ? static_cast<std::size_t>(n) : sizeof(line) - 1);
}

bool DerDumper::Length(const std::uint8_t* p, std::int32_t* count, std::int32_t* length) {
  const std::uint8_t* at = p + 1;
  if (at >= m_End) return false;
  *count = 0;
  const std::int32_t value = Asn1GetLength(at, m_End, count);
  if (value < 0 || *count <= 0 || at + *count > m_End) return false;
  for (std::int32_t i = 0; i < *count; ++i) Print(" %.2x", at[i]);
  if (*at == 0x80) {
    *length = -1;
    return true;
  }
  *length = value;
  return m_End - (at + *count) >= value;
}

std::size_t DerDumper::Constructed(const std::uint8_t* p) {
  const std::uint8_t tag = *p;
  if (!(tag & 0x20)) return 1;
  if ((tag & 0x1F) == 0x1F || m_Depth >= kAsn1MaxDepth) return EncodeError();
  switch (tag & 0xC0) {
    case 0x40: Print("appl [%.2x", tag); break;
    case 0x80: Print("cont [%.2x", tag); break;
    case 0xC0: Print("priv [%.2x", tag); break;
    default: Print("%s [%.2x", (tag & 0x1F) == 17 ? "SET" : (tag & 0x1F) == 16 ? "SEQUENCE" : "construct", tag); break;
  }
  std::int32_t count = 0, length = 0;
  if (!Length(p, &count, &length)) {
    Print("]\n");
    return EncodeError();
  }
  if (length < 0)
    Print("] len=Indefinite\n");
  else
    Print("] len=%d\n", length);
  const std::uint8_t* child = p + 1 + count;
  const std::uint8_t* stop = length < 0 ? m_End : child + length;
  // A definite element takes its header and content whatever its children
  // show; an indefinite one ends with the end-of-contents octets, which
  // must be found.
  bool foundEnd = false;
  ++m_Depth;
  while (child < stop) {
    const std::size_t before = text.size();
    Indent();
    const bool endOfContents = child + 1 < m_End && child[0] == 0 && child[1] == 0;
    const std::size_t used = (*child & 0x20) ? Constructed(child) : Primitive(child);
    if (text.size() == before + static_cast<std::size_t>(2 * m_Depth)) text.resize(before);
    if (used == 0 || used > static_cast<std::size_t>(stop - child)) break;
    child += used;
    if (length < 0 && endOfContents) {
      foundEnd = true;
      break;
    }
  }
  --m_Depth;
  if (length >= 0) return static_cast<std::size_t>(1 + count + length);
  return foundEnd ? static_cast<std::size_t>(child - p) : 0;
}

std::size_t DerDumper::Value(const std::uint8_t* p, const char* label) {
  Print("%s [%.2x", label, *p);
  std::int32_t count = 0, length = 0;
  if (!Length(p, &count, &length) || length < 0) {
    Print("]\n");
    return EncodeError();
  }
  const std::uint8_t* content = p + 1 + count;
  const std::size_t total = static_cast<std::size_t>(1 + count + length);
  // Texts are shown whole, up to a zero byte as C text ends there; the
  // line buffer of Print would cut them, so they are appended directly.
  const std::string value(reinterpret_cast<const char*>(content), static_cast<std::size_t>(length));
  switch (*p) {
    case kTagUtf8String:
    case kTagPrintableString:
    case kTagT61String:
    case kTagIa5String:
      text += " ...] str=";
      text += value.c_str();
      text += '\n';
      break;
    case kTagUtcTime:
    case kTagGeneralizedTime:
      text += " ...] time=";
      text += value.c_str();
      text += '\n';
      break;
    default:
      // An empty value ends the line there and, having taken no octets,
      // ends the element that holds it.
      if (length == 0) return 0;
      Print(" ...] length=%d\n", length);
      break;
  }
  return total;
}

std::size_t DerDumper::Integer(const std::uint8_t* p) {
  Print("%s [%.2x", *p == kTagEnumerated ? "ENUMERATED" : "INTEGER", *p);
  std::int32_t count = 0, length = 0;
  if (!Length(p, &count, &length) || length < 0) {
    Print("]\n");
    return EncodeError();
  }
  const std::uint8_t* content = p + 1 + count;
  for (std::int32_t i = 0; i < length; ++i) Print(" %.2x", content[i]);
  std::int32_t size = 0;
  const std::uint32_t value = Asn1GetInt(p, m_End, &size, true);
  Print("] int=%d\n", static_cast<int>(value));
  return static_cast<std::size_t>(1 + count + length);
}

std::size_t DerDumper::Object(const std::uint8_t* p) {
  Print("OBJECT [%.2x", *p);
  std::int32_t count = 0, length = 0;
  if (!Length(p, &count, &length) || length < 0) {
    Print("]\n");
    return EncodeError();
  }
  const std::uint8_t* content = p + 1 + count;
  for (std::int32_t i = 0; i < length; ++i) Print(" %.2x", content[i]);
  const std::int32_t code = CryptoOidRead(p, m_End);
  // A known identifier shows its name from the table ("unknown" where the
  // table has none); one the decoder does not know, its dotted form.
  const std::string shown = code > 0 ? std::string(ObjectIdName(code))
                                     : OidContentToText(content, static_cast<std::size_t>(length)).substr(0, 62);
  Print("] : %s\n", shown.c_str());
  return static_cast<std::size_t>(1 + count + length);
}

std::size_t DerDumper::Primitive(const std::uint8_t* p) {
  const std::uint8_t tag = *p;
  if ((tag & 0x1F) == 0x1F) return EncodeError();
  switch (tag & 0xC0) {
    case 0x40: return Value(p, "appl");
    case 0x80: return Value(p, "cont");
    case 0xC0: return Value(p, "priv");
    default: break;
  }
  const bool hasNext = p + 1 < m_End;
  switch (tag & 0x1F) {
    case 0:
      if (!hasNext) return EncodeError();
      Print("END [%.2x %.2x]\n", p[0], p[1]);
      return 2;
    case 1:
      if (p + 2 >= m_End || p[1] != 1) return EncodeError();
      Print("BOOLEAN [%.2x %.2x %.2x]\n", p[0], p[1], p[2]);
      return 3;
    case 2:
    case 10: return Integer(p);
    case 3: return Value(p, "BIT STRING");
    case 4: return Value(p, "OCTET STRING");
    case 5:
      if (!hasNext || p[1] != 0) return EncodeError();
      Print("NULL [%.2x %.2x]\n", p[0], p[1]);
      return 2;
    case 6: return Object(p);
    case 7:
    case 8:
    case 9: return EncodeError();
    case 12: return Value(p, "UTF8STRING");
    case 19: return Value(p, "PRINTABLE");
    case 20: return Value(p, "T61STRING");
    case 22: return Value(p, "IA5STRING");
    case 16:
    case 17: return Constructed(p);
    case 23: return Value(p, "UTCTIME");
    case 24: return Value(p, "GENTIME");
    case 30: return Value(p, "BMP STRING");
    default: return 0;
  }
}

}  // namespace

std::string Asn1DumpText(const std::uint8_t* element, const std::uint8_t* end) {
  if (!element || element >= end) return {};
  // The dump starts at a constructed element; a primitive one at the top
  // prints nothing but the closing line.
  DerDumper dumper(end);
  dumper.Constructed(element);
  dumper.text += "end of ASN.1\n";
  return dumper.text;
}

void Asn1Dump(const std::uint8_t* element, const std::uint8_t* end, std::FILE* out) {
  const std::string text = Asn1DumpText(element, end);
  std::fwrite(text.data(), 1, text.size(), out);
}

}  // namespace DOCDRV
