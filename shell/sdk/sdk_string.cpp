/*
 * Keeps text in shared, counted records: copies of a string share one heap block, and text is
 * copied when a new value is built or a shared one is about to be written through MutableChar. A
 * null record stands for the empty text, so the accessors fall back to static zero bytes, and an
 * allocation that fails while a value is built leaves an empty string. Cutting and joining return
 * a source that needs no change and otherwise build a freshly tagged record. Joining and comparing
 * may first bring copies of both operands to one encoding, which leaves the operands as they were.
 */
#include "shell/sdk/sdk_string.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "shell/sdk/byte_utils.h"
#include "shell/sdk/unicode_case.h"

namespace shellsdk {

// The first zero byte serves both readings of the empty text: it is the terminator of a C string
// and the length 0 of a length-prefixed one.
const unsigned char kNullPString[256] = {};
const uint32_t kNullWString = 0;

namespace {
// Two separate bytes, so that a write through MutableChar on an empty string lands in gStaticByte
// and cannot change the zero that operator[] reports.
unsigned char gStaticZero = 0;
unsigned char gStaticByte = 0;
}  // namespace

// ---- stringStorage -------------------------------------------------------

stringStorage* stringStorage::Allocate(size_t n) {
  // Header, one pad byte, the length byte, the text and four zero bytes; the
  // header size is a multiple of 8, so the text starts at an even address.
  static_assert(sizeof(stringStorage) % 2 == 0, "text alignment");
  // Keeps n + 5 within the 32-bit capacity field.
  if (n > 0xFFFFFFF0u) return nullptr;
  void* block = std::malloc(sizeof(stringStorage) + 2 + n + 4);
  if (!block) return nullptr;
  stringStorage* s = static_cast<stringStorage*>(block);
  s->refCount = 1;
  s->text = reinterpret_cast<unsigned char*>(s + 1) + 1;
  s->capacity = static_cast<uint32_t>(n + 5);
  s->length = static_cast<uint32_t>(n);
  s->encoding = kEncodingUnknown;
  // One byte cannot hold a greater length, so a text of 300 bytes gets 255 here; the length field
  // has the true count.
  s->text[0] = static_cast<unsigned char>(n >= 255 ? 255 : n);
  std::memset(s->text + 1 + n, 0, 4);
  return s;
}

const char* stringStorage::CString(const stringStorage* s) {
  return s ? reinterpret_cast<const char*>(s->text + 1) : reinterpret_cast<const char*>(kNullPString);
}

const unsigned char* stringStorage::PString(const stringStorage* s) {
  return s ? s->text : kNullPString;
}

void stringStorage::RemoveReference(stringStorage* s) {
  if (s && --s->refCount == 0) std::free(s);
}

// ---- string: life cycle -------------------------------------------------

string::string(const string& other) : mStorage(other.mStorage) {
  if (mStorage) ++mStorage->refCount;
}

string::string(string&& other) noexcept : mStorage(other.mStorage) { other.mStorage = nullptr; }

string::string(const char* text) {
  if (text) ConstructFromBuffer(text, std::strlen(text));
}

string::~string() { Release(); }

void string::Release() {
  stringStorage::RemoveReference(mStorage);
  mStorage = nullptr;
}

string& string::operator=(const string& other) {
  if (mStorage == other.mStorage) return *this;
  if (other.mStorage) ++other.mStorage->refCount;
  Release();
  mStorage = other.mStorage;
  return *this;
}

string& string::operator=(string&& other) noexcept {
  // Without this test a self-move would release the text and leave the string empty.
  if (this != &other) {
    Release();
    mStorage = other.mStorage;
    other.mStorage = nullptr;
  }
  return *this;
}

// The caller owns the added reference and has to give it back through RemoveReference or hand it
// to the adopting constructor.
stringStorage* string::ExtractStringStorage() const {
  if (mStorage) ++mStorage->refCount;
  return mStorage;
}

// The tag lives in the shared record, so it changes for every string sharing it. The functions
// here set it on records they have just built.
void string::SetEncoding(uint32_t encoding) {
  if (mStorage) mStorage->encoding = encoding;
}

// ---- string: construction -----------------------------------------------

void string::AllocateBuffer(size_t n) {
  Release();
  if (n > 0) mStorage = stringStorage::Allocate(n);
}

// The new record's encoding is unknown. With null bytes and n above 0 the room is reserved but its
// content is not set.
void string::ConstructFromBuffer(const void* bytes, size_t n) {
  // The source may live in this string's own record: keep it until copied.
  stringStorage* old = mStorage;
  mStorage = nullptr;
  if (n > 0) {
    mStorage = stringStorage::Allocate(n);
    if (mStorage && bytes) std::memcpy(mStorage->Bytes(), bytes, n);
  }
  stringStorage::RemoveReference(old);
}

// Copies the text instead of sharing the record, and does not take over the encoding tag.
void string::ConstructFromBuffer(const stringStorage* storage) {
  if (!storage)
    Release();
  else
    ConstructFromBuffer(storage->Bytes(), storage->length);
}

// Keeps the low 16 bits of each wide character. Unlike ConstructFromBuffer it releases the old
// record first, so the source must not lie in this string's own text.
void string::ConstructFromWString(const wchar_t* wide, size_t count) {
  Release();
  if (count == 0) return;
  mStorage = stringStorage::Allocate(4 * count);
  if (!mStorage) return;
  mStorage->length = static_cast<uint32_t>(2 * count);
  mStorage->text[0] = static_cast<unsigned char>((2 * count) & 0xFF);
  uint16_t* units = reinterpret_cast<uint16_t*>(mStorage->Bytes());
  for (size_t i = 0; i < count; ++i) units[i] = static_cast<uint16_t>(wide[i] & 0xFFFF);
  // Allocate put its zeros after 4 * count bytes, but the text ends at 2 * count. For 3 characters
  // there is room for 12 bytes, the length is 6 and these zeros fill bytes 6 to 9.
  std::memset(mStorage->Bytes() + 2 * count, 0, 4);
  mStorage->encoding = kEncodingUTF16;
}

void string::ConstructFromUTF16String(const uint16_t* units, long count) {
  Release();
  if (count < 1) return;
  const size_t n = 2 * static_cast<size_t>(count);
  mStorage = stringStorage::Allocate(n);
  if (!mStorage) return;
  if (units) std::memcpy(mStorage->Bytes(), units, n);
  mStorage->text[0] = static_cast<unsigned char>(n & 0xFF);
  mStorage->encoding = kEncodingUTF16;
}

string MakeString(const void* bytes, size_t n, uint32_t encoding) {
  string s;
  s.ConstructFromBuffer(bytes, n);
  s.SetEncoding(encoding);
  return s;
}

// ---- string: access -----------------------------------------------------

const wchar_t* string::WString() const {
  // Text in another encoding reads as empty here instead of being taken for 16-bit units;
  // WideBytes skips this test.
  if (mStorage && mStorage->encoding == kEncodingUTF16)
    return reinterpret_cast<const wchar_t*>(mStorage->Bytes());
  return reinterpret_cast<const wchar_t*>(&kNullWString);
}

const wchar_t* string::WideBytes() const {
  if (mStorage) return reinterpret_cast<const wchar_t*>(mStorage->Bytes());
  return reinterpret_cast<const wchar_t*>(&kNullWString);
}

unsigned char string::operator[](int index) const {
  if (!mStorage) return gStaticZero;
  return mStorage->Bytes()[index];
}

// Gives the string a record of its own before handing out a byte, so other holders keep the old
// text. Use the reference at once: a later copy would share the byte again, and an assignment may
// free it.
unsigned char& string::MutableChar(int index) {
  if (!mStorage) return gStaticByte;
  if (mStorage->refCount > 1) {
    stringStorage* copy = stringStorage::Allocate(mStorage->length);
    if (!copy) return gStaticByte;
    std::memcpy(copy->Bytes(), mStorage->Bytes(), mStorage->length);
    copy->encoding = mStorage->encoding;
    Release();
    mStorage = copy;
  }
  return mStorage->Bytes()[index];
}

// ---- cutting ------------------------------------------------------------

namespace {
// Reads the record without a null test, so a nonzero count requires a non-empty source. The
// callers have already clipped the range.
string Slice(const string& s, size_t start, size_t count) {
  if (count == 0) return string();
  return MakeString(s.Storage()->Bytes() + start, count, s.Storage()->encoding);
}

bool IsBlank(unsigned char c) { return c == 0x20 || c == 0x09; }
}  // namespace

// Counts bytes, not characters, as right and mid do. A request for the whole text or more shares
// the record.
string left(const string& s, long n) {
  if (n < 1) return string();
  if (static_cast<unsigned long>(n) >= s.Length()) return s;
  return Slice(s, 0, static_cast<size_t>(n));
}

string right(const string& s, long n) {
  if (n < 1) return string();
  if (static_cast<unsigned long>(n) >= s.Length()) return s;
  return Slice(s, s.Length() - static_cast<size_t>(n), static_cast<size_t>(n));
}

string mid(const string& s, long start) {
  if (start <= 0) return s;
  if (static_cast<unsigned long>(start) >= s.Length()) return string();
  return Slice(s, static_cast<size_t>(start), s.Length() - static_cast<size_t>(start));
}

string mid(const string& s, long start, long count) {
  // Cuts off the part of the range that lies before the text: start -2 with count 5 becomes start
  // 0 with count 3.
  if (start < 0) {
    count += start;
    start = 0;
  }
  const unsigned long length = s.Length();
  if (count < 1 || length == 0 || static_cast<unsigned long>(start) >= length) return string();
  if (start == 0 && static_cast<unsigned long>(count) == length) return s;
  // Comparing count with what remains avoids the sum of start and count, which could overflow.
  // With length 10, start 7 and count 5, 3 bytes remain and 3 are taken.
  const unsigned long remaining = length - static_cast<unsigned long>(start);
  const unsigned long take =
      static_cast<unsigned long>(count) < remaining ? static_cast<unsigned long>(count) : remaining;
  return Slice(s, static_cast<size_t>(start), take);
}

string ltrim(const string& s) {
  const uint32_t n = s.Length();
  uint32_t i = 0;
  while (i < n && IsBlank(s[static_cast<int>(i)])) ++i;
  return i == 0 ? s : Slice(s, i, n - i);
}

string rtrim(const string& s) {
  const uint32_t n = s.Length();
  uint32_t e = n;
  while (e > 0 && IsBlank(s[static_cast<int>(e - 1)])) --e;
  return e == n ? s : Slice(s, 0, e);
}

string trim(const string& s) { return ltrim(rtrim(s)); }

// ---- joining ------------------------------------------------------------

namespace {
// The result is a separate record, so a caller can assign it over a or b. Nothing is converted:
// the bytes must already fit the encoding passed.
string JoinBytes(const string& a, const string& b, uint32_t encoding) {
  string r;
  r.AllocateBuffer(static_cast<size_t>(a.Length()) + b.Length());
  if (!r.Storage()) return r;
  std::memcpy(r.Storage()->Bytes(), a.CString(), a.Length());
  std::memcpy(r.Storage()->Bytes() + a.Length(), b.CString(), b.Length());
  r.SetEncoding(encoding);
  return r;
}
}  // namespace

string operator+(const string& a, const string& b) {
  if (a.IsEmpty()) return b;
  if (b.IsEmpty()) return a;
  if (a.Encoding() == b.Encoding())
    return JoinBytes(a, b, CommonEncoding(a.Encoding(), b.Encoding(), false));
  string ca = a, cb = b;
  const uint32_t encoding = ConvertToSameEncoding(&ca, &cb);
  return JoinBytes(ca, cb, encoding);
}

string& string::operator+=(const string& other) {
  if (other.IsEmpty()) return *this;
  if (!IsEmpty() && Encoding() != other.Encoding()) {
    *this = *this + other;
    return *this;
  }
  if (IsEmpty()) {
    *this = other;
    return *this;
  }
  *this = JoinBytes(*this, other, Encoding());
  return *this;
}

string& string::operator+=(const char* text) {
  if (!text || !*text) return *this;
  if (IsEmpty()) {
    ConstructFromBuffer(text, std::strlen(text));
    return *this;
  }
  // The added text is taken to be in this string's encoding already; its bytes are not converted.
  const uint32_t encoding = Encoding();
  string tail = MakeString(text, std::strlen(text), encoding);
  *this = JoinBytes(*this, tail, encoding);
  return *this;
}

string operator+(const string& s, char c) {
  const unsigned char byte = static_cast<unsigned char>(c);
  string r;
  r.AllocateBuffer(static_cast<size_t>(s.Length()) + 1);
  if (!r.Storage()) return r;
  if (!s.IsEmpty()) std::memcpy(r.Storage()->Bytes(), s.Storage()->Bytes(), s.Length());
  r.Storage()->Bytes()[s.Length()] = byte;
  // A byte below 0x80 counts as ASCII. A higher one does not tell which encoding it belongs to, so
  // the whole result becomes unknown.
  if (byte < 0x80)
    r.SetEncoding(s.IsEmpty() ? kEncodingASCII : CommonEncoding(s.Encoding(), kEncodingASCII, false));
  else
    r.SetEncoding(kEncodingUnknown);
  return r;
}

// ---- comparing ----------------------------------------------------------

namespace {
int CompareBytes(const string& a, const string& b, bool ignoreCase) {
  const char* pa = a.CString();
  const char* pb = b.CString();
  return ignoreCase ? ustrcmpi(pa, a.Length(), pb, b.Length())
                    : ustrcmp(pa, a.Length(), pb, b.Length());
}

int CompareStrings(const string& a, const string& b, bool ignoreCase) {
  if (a.Storage() == b.Storage()) return 0;
  // An unknown encoding gives a conversion nothing to start from, so such bytes are compared as
  // they stand.
  const uint32_t ea = a.Encoding(), eb = b.Encoding();
  if (ea == eb || ea == kEncodingUnknown || eb == kEncodingUnknown)
    return CompareBytes(a, b, ignoreCase);
  string ca = a, cb = b;
  ConvertToSameEncoding(&ca, &cb);
  return CompareBytes(ca, cb, ignoreCase);
}
}  // namespace

int string::Compare(const string& other) const { return CompareStrings(*this, other, true); }

int string::CompareWithCase(const string& other) const {
  return CompareStrings(*this, other, false);
}

int string::CompareWithCase(const char* text) const { return ustrcmp(CString(), text ? text : ""); }

bool string::ContainsOnlyASCII() const {
  if (IsEmpty()) return true;
  // Low bytes alone prove nothing in UTF-16: U+0141 is stored as the bytes 41 and 01, both below
  // 0x80.
  if (!SpellsAsciiAsIs(Encoding())) return false;
  return VectorStuff()->ContainsOnlyLowBytes(mStorage->Bytes(), mStorage->length);
}

// ---- code points --------------------------------------------------------

string UnicodeChar(uint32_t cp, uint32_t encoding) {
  if (encoding == kEncodingUTF16) {
    const uint16_t unit = static_cast<uint16_t>(cp & 0xFFFF);
    return MakeString(&unit, 2, kEncodingUTF16);
  }
  // Room for four bytes and the closing zero. Above 0x1FFFFF UTF8Encode returns 0 and the UTF-8
  // string is empty.
  unsigned char bytes[5];
  const int n = UTF8Encode(cp, bytes);
  string utf8 = MakeString(bytes, static_cast<size_t>(n), kEncodingUTF8);
  if (encoding == kEncodingUTF8) return utf8;
  return ConvertEncoding(utf8, encoding);
}

void InitializeStringCriticalSection() {}
void deleteStringCriticalSection() {}

}  // namespace shellsdk
