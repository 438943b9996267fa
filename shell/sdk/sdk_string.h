// Reference-counted byte strings that remember their text encoding (a host
// encoding number), with cutting, joining, comparing and conversion between
// encodings through iconv. Not thread-safe: used on the host's thread only.
#pragma once

#include <cstddef>
#include <cstdint>

namespace shellsdk {

constexpr uint32_t kEncodingMacRoman = 0;
constexpr uint32_t kEncodingUTF16 = 0x0100;
constexpr uint32_t kEncodingASCII = 0x0600;
constexpr uint32_t kEncodingUnknown = 0xFFFF;
constexpr uint32_t kEncodingUTF8 = 0x08000100;
constexpr uint32_t kEncodingUTF32 = 0x0C000100;
constexpr uint32_t kEncodingUTF16BE = 0x10000100;
constexpr uint32_t kEncodingUTF16LE = 0x14000100;

extern const unsigned char kNullPString[256];
extern const uint32_t kNullWString;

// The shared record of a string: one heap block holding the counts and, at
// `text`, a length byte, the text bytes and four zero bytes. The first text
// byte lies at an even address so UTF-16 text can be read in 16-bit units.
struct stringStorage {
  int32_t refCount;
  unsigned char* text;
  uint32_t capacity;
  uint32_t length;
  uint32_t encoding;

  // A new record of n bytes (bytes not set, terminator set), one reference,
  // encoding unknown. Null when the allocation fails.
  static stringStorage* Allocate(size_t n);
  // Null-safe accessors and release.
  static uint32_t Length(const stringStorage* s) { return s ? s->length : 0; }
  static const char* CString(const stringStorage* s);
  static const unsigned char* PString(const stringStorage* s);
  static void RemoveReference(stringStorage* s);

  unsigned char* Bytes() { return text + 1; }
  const unsigned char* Bytes() const { return text + 1; }
};

class string {
 public:
  string() = default;
  string(const string& other);
  string(string&& other) noexcept;
  // Adopts a record that already carries the reference for this handle.
  explicit string(stringStorage* adopted) : mStorage(adopted) {}
  // A copy of a zero-terminated text, encoding unknown.
  explicit string(const char* text);
  ~string();

  string& operator=(const string& other);
  string& operator=(string&& other) noexcept;

  string& operator+=(const string& other);
  string& operator+=(const char* text);

  void AllocateBuffer(size_t n);
  void ConstructFromBuffer(const void* bytes, size_t n);
  void ConstructFromBuffer(const stringStorage* storage);
  void ConstructFromWString(const wchar_t* wide, size_t count);
  void ConstructFromUTF16String(const uint16_t* units, long count);

  stringStorage* Storage() const { return mStorage; }
  // The record with one more reference, or null.
  stringStorage* ExtractStringStorage() const;

  uint32_t Length() const { return stringStorage::Length(mStorage); }
  bool IsEmpty() const { return Length() == 0; }
  uint32_t Encoding() const { return mStorage ? mStorage->encoding : kEncodingASCII; }
  // Tags the text with an encoding; the empty string has none to tag.
  void SetEncoding(uint32_t encoding);

  const char* CString() const { return stringStorage::CString(mStorage); }
  const unsigned char* PString() const { return stringStorage::PString(mStorage); }
  operator const char*() const { return CString(); }
  // The length-prefixed form. Read-only, as the text conversion: the
  // record may be shared and the empty text is a constant, so bytes are
  // changed only through MutableChar, which unshares the record first.
  operator const unsigned char*() const { return PString(); }
  const wchar_t* WString() const;
  // The text bytes whatever the encoding. Not offered as an implicit
  // conversion: the bytes lie at an even, not a 4-byte, boundary, and only
  // text of a multiple of four bytes ends in a whole zero wchar_t, so the
  // pointer must not be taken for a wide C text by accident.
  const wchar_t* WideBytes() const;

  unsigned char operator[](int index) const;
  unsigned char& MutableChar(int index);

  int Compare(const string& other) const;
  int CompareWithCase(const string& other) const;
  int CompareWithCase(const char* text) const;
  bool ContainsOnlyASCII() const;

  string GetUTF8String() const;
  string GetUTF16String() const;

 private:
  void Release();
  stringStorage* mStorage = nullptr;
};

// A string of n bytes copied from a buffer, tagged with an encoding.
string MakeString(const void* bytes, size_t n, uint32_t encoding);

string operator+(const string& a, const string& b);
string operator+(const string& s, char c);

string left(const string& s, long n);
string right(const string& s, long n);
string mid(const string& s, long start);
string mid(const string& s, long start, long count);
string ltrim(const string& s);
string rtrim(const string& s);
string trim(const string& s);

string UnicodeChar(uint32_t cp, uint32_t encoding);

void GetEncodingAttributes(uint32_t encoding, uint32_t* base, uint32_t* variant,
                           uint32_t* format);
uint32_t CommonEncoding(uint32_t a, uint32_t b, bool force);
// Whether US-ASCII text is also text of this encoding with the very same
// bytes: not so for the 16- and 32-bit Unicode forms and for EBCDIC.
bool SpellsAsciiAsIs(uint32_t encoding);
const char* IconvNameForEncoding(uint32_t encoding);
// Converts a record's bytes; a new record with one reference, or null.
stringStorage* ConvertTextUnix(const stringStorage* source, uint32_t from, uint32_t to);
string ConvertEncoding(const string& s, uint32_t target);
uint32_t ConvertToSameEncoding(string* a, string* b);
string ConvertToSystemEncoding(const string& s);
uint32_t GetSystemEncoding();
uint32_t GetKeyboardEncoding();
uint32_t GetEncodingFromFont(const char* fontName);
string ConvertUsc2ByteSwapped(const stringStorage* storage);

void InitializeStringCriticalSection();
void deleteStringCriticalSection();

}  // namespace shellsdk
