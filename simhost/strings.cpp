// Host strings: records, encodings and the string entry points.
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "simhost/entry_table.h"
#include "simhost/object_state.h"
#include "simhost/runtime.h"

namespace simhost {

namespace {

// The UTF-16 and UTF-32 names fix the byte order, so iconv adds no byte-order mark of its own;
// Deliver adds one where a test asks for it. An encoding without a case, kUTF8 included, is read
// as UTF-8.
const char* CharsetOf(std::uint32_t encoding) {
  switch (encoding) {
    case encoding::kMacRoman: return "MACINTOSH";
    case encoding::kUTF16: return "UTF-16LE";
    case encoding::kLatin1: return "ISO-8859-1";
    case encoding::kWindowsLatin1: return "CP1252";
    case encoding::kASCII: return "ASCII";
    case encoding::kUTF32: return "UTF-32LE";
    case encoding::kNone: return "CP1252";  // bytes of no known code page
    default: return "UTF-8";
  }
}

// Converts in chunks of 256 characters. An encoding iconv can't open gives an empty text, the same
// as empty input.
std::u32string Decode(const std::string& bytes, std::uint32_t encoding) {
  std::u32string out;
  iconv_t cd = iconv_open("UTF-32LE", CharsetOf(encoding));
  if (cd == iconv_t(-1)) return out;
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  while (inLeft > 0) {
    char32_t buffer[256];
    char* outPtr = reinterpret_cast<char*>(buffer);
    std::size_t outLeft = sizeof buffer;
    std::size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    // Appended before the error test, so characters converted ahead of a bad byte keep their
    // place: UTF-8 bytes 41 FF 42 become A, U+FFFD, B.
    out.append(buffer, (sizeof buffer - outLeft) / sizeof(char32_t));
    // E2BIG means just that the buffer is full; the next pass goes on from where in now points.
    if (r == std::size_t(-1) && errno != E2BIG) {
      // An undecodable byte becomes the replacement character.
      out.push_back(U'\uFFFD');
      ++in;
      --inLeft;
    }
  }
  iconv_close(cd);
  return out;
}

std::string Encode(const std::u32string& text, std::uint32_t encoding) {
  std::string out;
  iconv_t cd = iconv_open(CharsetOf(encoding), "UTF-32LE");
  if (cd == iconv_t(-1)) return out;
  // Characters go through one at a time, so one the charset can't hold costs a single question
  // mark and leaves its neighbours intact.
  auto encodeOne = [&](char32_t c) {
    char* in = reinterpret_cast<char*>(&c);
    std::size_t inLeft = sizeof c;
    char buffer[16];
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    std::size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    if (r == std::size_t(-1)) {
      // Puts the descriptor back in its initial state, so the replacement character is not
      // affected by the failed one.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      return false;
    }
    out.append(buffer, sizeof buffer - outLeft);
    return true;
  };
  for (char32_t c : text)
    if (!encodeOne(c)) encodeOne(U'?');
  iconv_close(cd);
  return out;
}

// UTF-16 and UTF-32 data as the host hands it out, with the byte-order
// handling a test asked for.
std::string Deliver(std::string data, std::uint32_t encoding, Utf16Delivery delivery) {
  // The width of a code unit in bytes; 0 marks encodings without a byte order, whose data is
  // returned unchanged.
  std::size_t unit = encoding == encoding::kUTF16 ? 2 : encoding == encoding::kUTF32 ? 4 : 0;
  if (!unit || delivery == Utf16Delivery::Plain) return data;
  // The mark is made in the same little-endian form as the data, so swapping afterwards turns both
  // together. UTF-16 "A" goes from 41 00 to FF FE 41 00, and swapped to FE FF 00 41.
  std::string mark = Encode(std::u32string(1, U'\uFEFF'), encoding);
  data = mark + data;
  if (delivery == Utf16Delivery::Swapped)
    for (std::size_t i = 0; i + unit <= data.size(); i += unit) std::reverse(&data[i], &data[i] + unit);
  return data;
}

// Dereferences without a check: a Runtime must be current before an entry point is called.
Runtime& R() { return *Runtime::Current(); }

// --- entry points -------------------------------------------------------------

String* BuildString(const char* text, int length) {
  // Tested before the arguments, so a simulated allocation failure is thrown even for a null text.
  if (R().stringBuildsThrow()) throw std::bad_alloc();
  if (!text || length < 0) return nullptr;
  // Stored as kNone, which CharsetOf reads as CP1252 if the string is converted later.
  return R().NewString(text, std::size_t(length), encoding::kNone);
}
String* BuildStringWithEncoding(const char* text, int length, std::uint32_t enc) {
  if (R().stringBuildsThrow()) throw std::bad_alloc();
  if (!text || length < 0) return nullptr;
  return R().NewString(text, std::size_t(length), enc);
}
// Text from bytes in a charset named as the host's text builder knows them;
// null for a charset it does not know.
String* BuildText(const char* text, int length, const char* charset) {
  if (!text || length < 0 || !charset) return nullptr;
  static const std::pair<const char*, std::uint32_t> kCharsets[] = {
      {"macintosh", encoding::kMacRoman}, {"UTF-16", encoding::kUTF16},
      {"ISO-8859-1", encoding::kLatin1},  {"windows-1252", encoding::kWindowsLatin1},
      {"US-ASCII", encoding::kASCII},     {"UTF-8", encoding::kUTF8}};
  // The names are compared exactly, so "utf-8" in lower case finds no row and gives null.
  for (const auto& [name, enc] : kCharsets)
    if (std::strcmp(name, charset) == 0) return R().NewString(text, std::size_t(length), enc);
  return nullptr;
}
void LockString(String* s) { R().Lock(s); }
void UnlockString(String* s) { R().Unlock(s); }
std::uint32_t GetStringEncoding(String* s) { return s ? std::uint32_t(s->encoding) : encoding::kNone; }
// Changes the label and leaves the bytes alone; later conversions read the same bytes in the new
// encoding.
void SetStringEncoding(String* s, std::uint32_t enc) {
  if (s) s->encoding = Word(enc);
}
String* ConvertString(String* s, std::uint32_t enc) {
  if (!s) return nullptr;
  std::string data = Deliver(R().Convert(s, enc), enc, R().utf16Delivery());
  return R().NewString(data, enc);
}
unsigned char GetStringData(String* s, std::uint32_t enc, Word* record) {
  if (!s || !record) return 0;
  std::string data = Deliver(R().Convert(s, enc), enc, R().utf16Delivery());
  // The eight extra zero bytes end the text for one-, two- and four-byte units alike. The copy
  // belongs to the record until DisposeStringData frees it.
  char* copy = new char[data.size() + 8]();
  std::memcpy(copy, data.data(), data.size());
  if (R().unterminatedStringData()) copy[data.size()] = 'X';
  record[0] = reinterpret_cast<Word>(copy);
  record[1] = Word(data.size());
  record[2] = kStringMagic;
  R().CountStringData(1);
  return 1;
}
// Frees just what carries the magic GetStringData wrote. Clearing the words afterwards keeps the
// same copy from being freed twice.
void DisposeStringData(Word* record) {
  if (!record || record[2] != kStringMagic) return;
  delete[] reinterpret_cast<char*>(record[0]);
  record[0] = record[1] = record[2] = 0;
  R().CountStringData(-1);
}
// Equal encodings are kept and differing ones meet in UTF-8. A null operand adds no bytes and has
// no say in the encoding; two nulls give an empty UTF-8 string, not null.
String* AddString(String* a, String* b) {
  std::uint32_t enc = a ? std::uint32_t(a->encoding) : b ? std::uint32_t(b->encoding) : encoding::kUTF8;
  if (a && b && a->encoding != b->encoding) enc = encoding::kUTF8;
  return R().NewString(R().Convert(a, enc) + R().Convert(b, enc), enc);
}
// Compares UTF-8 bytes as unsigned values, which orders text by code point. Null equals an empty
// string.
int StringCompare(String* a, String* b) {
  int c = R().Convert(a, encoding::kUTF8).compare(R().Convert(b, encoding::kUTF8));
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}
std::int32_t LenB(String* s) { return s ? std::int32_t(s->length) : 0; }
const char* CString(String* s) { return s ? s->Text() : ""; }

}  // namespace

String* Runtime::NewString(const void* bytes, std::size_t length, std::uint32_t enc) {
  auto* s = new String{};
  s->refs = 1;
  // One length byte, the text and five zero bytes: "abc" takes 9 bytes, with 3 in byte 0 and the
  // text from byte 1. Byte 0 stops at 255, so longer strings rely on the length field.
  s->buffer = new char[length + 2 + 4]();
  s->buffer[0] = char(std::min<std::size_t>(length, 255));
  if (length) std::memcpy(s->buffer + 1, bytes, length);
  s->length = Word(length);
  s->encoding = Word(enc);
  s->state = kStringMagic;
  strings_.push_back(s);
  return s;
}

String* Runtime::NewString(const std::string& bytes, std::uint32_t enc) {
  return NewString(bytes.data(), bytes.size(), enc);
}

void Runtime::Lock(String* s) {
  if (!s) return;
  if (s->refs <= 0) {
    NoteError("lock of a released string");
    return;
  }
  ++s->refs;
}

void Runtime::Unlock(String* s) {
  if (!s) return;
  if (s->refs <= 0) {
    NoteError("unlock of a released string");
    return;
  }
  // Reaching zero doesn't free the record, so a later lock or unlock can still read refs and note
  // the error.
  --s->refs;
}

std::string Runtime::Bytes(const String* s) {
  return s ? std::string(s->Text(), std::size_t(s->length)) : std::string();
}

// With equal encodings the bytes pass through untouched, malformed ones too. Otherwise they go
// through UTF-32, where U+FFFD and question marks can replace what doesn't convert.
std::string Runtime::Convert(const String* s, std::uint32_t enc) const {
  if (!s) return {};
  std::uint32_t from = std::uint32_t(s->encoding);
  if (from == enc) return Bytes(s);
  return Encode(Decode(Bytes(s), from), enc);
}

void RegisterStringEntries(EntryTable& t) {
  t.Add("OMBRBuildString", &BuildString);
  t.Add("OMBRBuildStringWithEncoding", &BuildStringWithEncoding);
  t.Add("PluginBuildText", &BuildText);
  t.Add("OMBRLockString", &LockString);
  t.Add("OMBRUnlockString", &UnlockString);
  t.Add("OMBRGetStringEncoding", &GetStringEncoding);
  t.Add("OMBRSetStringEncoding", &SetStringEncoding);
  t.Add("OMBRConvertString", &ConvertString);
  t.Add("PluginGetStringData", &GetStringData);
  t.Add("PluginDisposeStringData", &DisposeStringData);
  t.Add("RuntimeAddString", &AddString);
  t.Add("RuntimeStringCompare", &StringCompare);
  t.Add("StringGetCString", &CString);
  R().DefineObjectMethod("LenB( s as string ) as integer", reinterpret_cast<void*>(&LenB));
}

}  // namespace simhost
