// Text encodings of strings: common encodings, the iconv names of host
// encoding numbers and conversion between them.
#include <iconv.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "shell/sdk/sdk_string.h"

namespace shellsdk {
namespace {

// The last conversion, kept because the same text is often converted to the
// same target several times in a row.
string gConvertSource;
// Belongs to gConvertSource; the two are only meaningful together. No lock guards them, so callers
// must not convert on two threads at once.
string gConvertResult;
// Unknown here means not determined yet; GetSystemEncoding and GetKeyboardEncoding fill these two
// on their first call.
uint32_t gSystemEncoding = kEncodingUnknown;
uint32_t gKeyboardEncoding = kEncodingUnknown;
uint32_t gLastFontEncoding = kEncodingASCII;

bool IsAsciiOrUTF8(uint32_t e) { return e == kEncodingASCII || e == kEncodingUTF8; }

// iconv's names for the ISO and code page encodings counted from a base.
const char* const kIsoNames[] = {"ISO_8859-1", "ISO_8859-2", "ISO_8859-3",
                                 "ISO_8859-4", "ISO_8859-5", "ISO_8859-6",
                                 "ISO_8859-7", "ISO_8859-8", "ISO_8859-9"};
// The name tables are indexed without a bounds check, so their sizes must match the ranges in
// IconvNameForEncoding: seven names here for 1045 to 1051, six below for 1283 to 1288.
const char* const kCP860Names[] = {"CP860", "CP861", "CP862", "CP863", "CP864", "CP865", "CP866"};
const char* const kCP1253Names[] = {"CP1253", "CP1254", "CP1255", "CP1256", "CP1257", "CP1258"};

// Closes the descriptor on every way out of ConvertTextUnix. iconv_open reports failure as -1, not
// null, and that value must not reach iconv_close. A copy of this object would close the same
// descriptor twice.
struct IconvHandle {
  iconv_t cd;
  explicit IconvHandle(iconv_t c) : cd(c) {}
  ~IconvHandle() {
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  }
  bool ok() const { return cd != reinterpret_cast<iconv_t>(-1); }
};

// Grows a record to hold at least `need` bytes; keeps what is written.
stringStorage* Grow(stringStorage* s, size_t used, size_t need) {
  stringStorage* bigger = stringStorage::Allocate(need);
  if (!bigger) return nullptr;
  std::memcpy(bigger->Bytes(), s->Bytes(), used);
  // The old reference is dropped only after its bytes are copied. Pointers into the old record are
  // then stale, which is why ConvertTextUnix recomputes its output pointer on each pass.
  stringStorage::RemoveReference(s);
  return bigger;
}

}  // namespace

// True means ASCII bytes are already valid text in e, so a change of tag can replace a conversion.
// Unlisted encodings answer true, so a new one with wider units or a different ASCII layout has to
// be added to the switch.
bool SpellsAsciiAsIs(uint32_t e) {
  if (e >= 256 && e <= 511) return false;  // UTF-16
  switch (e) {
    case kEncodingUTF32:
    case 0x0D000100:  // UTF-32LE
    case 0x0E000100:  // UTF-32BE
    case kEncodingUTF16BE:
    case kEncodingUTF16LE:
    case 3073:  // EBCDIC
    case 3074:
      return false;
    default:
      return true;
  }
}

// Splits an encoding number into parts. The six listed numbers share base 256 and differ in
// format: 0x08000100 gives base 256, format 2. Any other number is its own base with format 0, as
// 1536 is. Null output pointers are skipped.
void GetEncodingAttributes(uint32_t encoding, uint32_t* base, uint32_t* variant,
                           uint32_t* format) {
  uint32_t b = 256, f;
  switch (encoding) {
    case 0x08000100: f = 2; break;
    case 0x0C000100:
    case 0x0E000100: f = 6; break;
    case 0x0D000100: f = 7; break;
    case 0x10000100: f = 4; break;
    case 0x14000100: f = 5; break;
    default:
      b = encoding;
      f = 0;
  }
  if (base) *base = b;
  if (variant) *variant = 0;
  if (format) *format = f;
}

// Without force, names an encoding that fits both texts as they stand, or Unknown when one would
// need converting: ASCII with 1280 gives 1280, UTF-8 with 1280 gives Unknown. With force there is
// always a target, such as UTF-8 for 1280 with 1281.
uint32_t CommonEncoding(uint32_t a, uint32_t b, bool force) {
  if (a == b) return b;
  if (IsAsciiOrUTF8(a)) {
    if (IsAsciiOrUTF8(b)) return kEncodingUTF8;
    if (a == kEncodingASCII && SpellsAsciiAsIs(b)) return b;
  } else if (b == kEncodingASCII && SpellsAsciiAsIs(a)) {
    return a;
  }
  if (!force) return kEncodingUnknown;
  if (a == kEncodingUTF16 || b == kEncodingUTF16)
    return (a == kEncodingUTF8 || b == kEncodingUTF8) ? kEncodingUTF8 : kEncodingUTF16;
  return kEncodingUTF8;
}

// Null means the number has no iconv name here, and ConvertTextUnix then fails the conversion.
const char* IconvNameForEncoding(uint32_t e) {
  switch (e) {
    case 0: return "MAC";
    case 7: return "MACCYRILLIC";
    case 29: return "MACUK";
    case 256:
    case 0x10000100: return "UTF-16BE";
    case 0x14000100: return "UTF-16LE";
    case 0x08000100: return "UTF-8";
    case 0x0C000100: return "UTF-32";
    case 0x0D000100: return "UTF-32LE";
    case 0x0E000100: return "UTF-32BE";
    case 527: return "ISO_8859-15:1998";
    case 1024: return "CP437";
    case 1029: return "CP737";
    case 1030: return "CP775";
    case 1040: return "CP850";
    case 1041: return "CP851";
    case 1042: return "CP852";
    case 1043: return "CP855";
    case 1044: return "CP857";
    case 1052: return "CP869";
    case 1053: return "CP874";
    case 1056:
    case 2561: return "CP932";
    case 1057:
    case 1585: return "CP936";
    case 1058: return "CP949";
    case 1059: return "CP950";
    case 1280: return "CP1252";
    case 1281: return "CP1250";
    case 1282: return "CP1251";
    case 1296: return "CP1361";
    case 1536: return "US-ASCII";
    case 2080: return "ISO-2022-JP";
    case 2336: return "EUCJP";
    // The iconv name is spelt with a hyphen; "KOI8_R" is unknown to the C
    // library, and every conversion of this encoding would fail.
    case 2562: return "KOI8-R";
    case 3073:
    case 3074: return "CP037";
    // Stands for the system encoding, which GetSystemEncoding resolves to a concrete number, so
    // the recursion ends after one step.
    case 0xFFFF: return IconvNameForEncoding(GetSystemEncoding());
    default: break;
  }
  if (e >= 513 && e <= 521) return kIsoNames[e - 513];
  // 1045 maps to index 0, "CP860", and 1051 to index 6, "CP866".
  if (e >= 1045 && e <= 1051) return kCP860Names[e - 1045];
  if (e >= 1283 && e <= 1288) return kCP1253Names[e - 1283];
  return nullptr;
}

// Answers a newly allocated record tagged with the target encoding. Null covers an encoding
// without a name, a failed conversion and also an empty source, so null alone does not prove an
// error.
stringStorage* ConvertTextUnix(const stringStorage* source, uint32_t from, uint32_t to) {
  const char* fromName = IconvNameForEncoding(from);
  const char* toName = IconvNameForEncoding(to);
  if (!fromName || !toName || !source || source->length == 0) return nullptr;
  IconvHandle handle(iconv_open(toName, fromName));
  if (!handle.ok()) return nullptr;

  // Four output bytes per input byte is a first estimate. One byte converted to UTF-32 with a
  // byte-order mark needs 8 against a capacity of 4; the E2BIG branch then grows it to 4 * 2 + 16
  // = 24.
  size_t capacity = 4 * static_cast<size_t>(source->length);
  stringStorage* out = stringStorage::Allocate(capacity);
  if (!out) return nullptr;
  size_t used = 0;
  char* in = const_cast<char*>(reinterpret_cast<const char*>(source->Bytes()));
  size_t inLeft = source->length;
  for (;;) {
    char* dst = reinterpret_cast<char*>(out->Bytes()) + used;
    size_t dstLeft = capacity - used;
    // With the input used up, one more call writes what a stateful encoding
    // needs to return to its initial state.
    const bool flushing = inLeft == 0;
    const size_t rc = flushing ? iconv(handle.cd, nullptr, nullptr, &dst, &dstLeft)
                               : iconv(handle.cd, &in, &inLeft, &dst, &dstLeft);
    // Saved at once, before later calls such as an allocation can change errno. It has meaning
    // only when rc is -1.
    const int err = errno;
    // Updated before the result is examined, because iconv may have written output before it
    // stopped, and Grow must carry those bytes over.
    used = capacity - dstLeft;
    if (rc != static_cast<size_t>(-1)) {
      // Success with input means all of it was consumed, so the next pass flushes; success while
      // flushing ends the loop.
      if (flushing) break;
      continue;
    }
    if (err == E2BIG) {
      // The output is larger than foreseen (a byte-order mark, a long
      // sequence): make room rather than fail.
      const size_t bigger = capacity * 2 + 16;
      out = Grow(out, used, bigger);
      if (!out) return nullptr;
      capacity = bigger;
      continue;
    }
    if (!flushing && (err == EILSEQ || err == EINVAL)) {
      // An offending byte is skipped and shown as "?", except the very last
      // byte, which fails the conversion.
      if (inLeft == 1) {
        stringStorage::RemoveReference(out);
        return nullptr;
      }
      // From US-ASCII to UTF-8, the bytes 'a' 0xE9 'b' become "a?b", while 'a' 0xE9 fails because
      // the bad byte is the last one.
      ++in;
      --inLeft;
      // The mark is stored directly, not by iconv, so no E2BIG would report a full buffer; room
      // has to be checked here.
      if (used == capacity) {
        const size_t bigger = capacity * 2 + 16;
        out = Grow(out, used, bigger);
        if (!out) return nullptr;
        capacity = bigger;
      }
      out->Bytes()[used++] = '?';
      continue;
    }
    stringStorage::RemoveReference(out);
    return nullptr;
  }
  out->length = static_cast<uint32_t>(used);
  // The leading length byte cannot exceed 255, so 300 bytes store 255 there while the length field
  // keeps 300.
  out->text[0] = static_cast<unsigned char>(used >= 255 ? 255 : used);
  // Four zero bytes terminate the text even in 32-bit units. used may equal capacity, so a record
  // must have four bytes beyond the size asked for.
  std::memset(out->Bytes() + used, 0, 4);
  out->encoding = to;
  return out;
}

// Text comes back unchanged when either encoding is unknown or both are the same. A failed
// conversion gives an empty string, which ConvertToSameEncoding relies on to detect failure.
string ConvertEncoding(const string& s, uint32_t target) {
  if (target == kEncodingUnknown) return s;
  if (s.IsEmpty()) return string();
  const uint32_t from = s.Encoding();
  if (from == kEncodingUnknown || from == target) return s;
  // Compares storage pointers, not text, so a hit costs nothing. The result must have storage, so
  // a failed conversion is tried again instead of being answered from the cache.
  if (gConvertSource.Storage() == s.Storage() && gConvertResult.Storage() &&
      gConvertResult.Encoding() == target)
    return gConvertResult;
  gConvertSource = s;
  // ASCII text going to a compatible encoding is copied and retagged without iconv. 1280 takes
  // this path; 3073 does not, because its letters have other codes.
  if (from == kEncodingASCII && SpellsAsciiAsIs(target) &&
      (target == kEncodingUTF8 || target < 256 || (target >= 513 && target <= 0xFFFF))) {
    gConvertResult = MakeString(s.CString(), s.Length(), target);
  } else {
    gConvertResult = string(ConvertTextUnix(s.Storage(), from, target));
  }
  return gConvertResult;
}

// Finds one encoding for both texts and converts them only if they cannot be combined as they are.
// An empty side has no say; two empty sides give ASCII.
uint32_t ConvertToSameEncoding(string* a, string* b) {
  if (a->IsEmpty()) return b->IsEmpty() ? kEncodingASCII : b->Encoding();
  if (b->IsEmpty()) return a->Encoding();
  const uint32_t ea = a->Encoding(), eb = b->Encoding();
  if (ea == eb) return ea;
  if (ea == kEncodingUnknown || eb == kEncodingUnknown) return kEncodingUnknown;
  const uint32_t common = CommonEncoding(ea, eb, false);
  if (common != kEncodingUnknown) return common;
  // Reached only when conversion is needed. UTF-16 is kept unless the other side is UTF-8, so
  // UTF-16 with 1280 converts just the second text.
  uint32_t target = kEncodingUTF8;
  if ((ea == kEncodingUTF16 || eb == kEncodingUTF16) && ea != kEncodingUTF8 && eb != kEncodingUTF8)
    target = kEncodingUTF16;
  for (string* side : {a, b}) {
    if (side->Encoding() == target) continue;
    string converted = ConvertEncoding(*side, target);
    if (converted.IsEmpty()) return kEncodingUnknown;
    *side = converted;
  }
  return target;
}

uint32_t GetEncodingFromFont(const char* fontName) {
  // Any non-empty name selects UTF-8, and the answer then stays UTF-8 for later calls, including
  // those with a null or empty name.
  if (fontName && *fontName) gLastFontEncoding = kEncodingUTF8;
  return gLastFontEncoding;
}

uint32_t GetSystemEncoding() {
  if (gSystemEncoding == kEncodingUnknown) gSystemEncoding = GetEncodingFromFont("System");
  return gSystemEncoding;
}

uint32_t GetKeyboardEncoding() {
  if (gKeyboardEncoding == kEncodingUnknown) gKeyboardEncoding = GetSystemEncoding();
  return gKeyboardEncoding;
}

string ConvertToSystemEncoding(const string& s) {
  static const uint32_t systemEncoding = GetEncodingFromFont("System");
  return ConvertEncoding(s, systemEncoding);
}

string string::GetUTF8String() const {
  if (IsEmpty() || Encoding() == kEncodingUTF8) return *this;
  // Text of unknown encoding comes back as it is, because ConvertEncoding does not convert from
  // Unknown.
  return ConvertEncoding(*this, kEncodingUTF8);
}

string string::GetUTF16String() const {
  if (IsEmpty() || Encoding() == kEncodingUTF16) return *this;
  if (Encoding() == kEncodingUnknown) {
    // Text of unknown encoding is read as the system's; the tag is put back
    // so the record keeps saying what it knows.
    mStorage->encoding = GetSystemEncoding();
    // Needs the temporary tag: with Unknown still set, ConvertEncoding would hand the text back
    // unconverted.
    string converted = ConvertEncoding(*this, kEncodingUTF16);
    mStorage->encoding = kEncodingUnknown;
    return converted;
  }
  return ConvertEncoding(*this, kEncodingUTF16);
}

string ConvertUsc2ByteSwapped(const stringStorage* storage) {
  if (!storage) return string();
  string r;
  r.AllocateBuffer(storage->length);
  if (!r.Storage()) return r;
  const unsigned char* src = storage->Bytes();
  unsigned char* dst = r.Storage()->Bytes();
  const uint32_t n = storage->length;
  // Swaps pairs, so 00 41 00 42 becomes 41 00 42 00. The bound i + 1 < n keeps the last pair
  // inside the text; an odd final byte is copied unswapped below.
  for (uint32_t i = 0; i + 1 < n; i += 2) {
    dst[i] = src[i + 1];
    dst[i + 1] = src[i];
  }
  if (n % 2) dst[n - 1] = src[n - 1];
  return r;
}

}  // namespace shellsdk
