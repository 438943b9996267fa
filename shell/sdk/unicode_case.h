// UTF-8 coding of single code points and Unicode case mapping of UTF-8 and
// UCS-2 text, built on one table of simple case pairs.
#pragma once

#include <cstddef>
#include <cstdint>

namespace shellsdk {

constexpr int kCasePairCount = 724;
extern const uint16_t kCaseUpper[kCasePairCount];
extern const uint16_t kCaseLower[kCasePairCount];

// Writes the UTF-8 bytes of cp and a zero byte to out (room for 5 bytes);
// answers the byte count, or 0 (and an empty text) above 0x1FFFFF.
int UTF8Encode(uint32_t cp, unsigned char* out);
// Decodes the sequence at p by its lead byte; continuation bytes are not
// checked and must be there.
uint32_t UTF8Decode(const unsigned char* p);
uint32_t UTF8DecodeAndAdvance(const unsigned char** cursor);
void AdvanceUTF8(const unsigned char** cursor, const unsigned char* end, int count);
void BackupUTF8(const unsigned char** cursor, const unsigned char* begin, int count);

uint32_t UnicodeCharToLower(uint32_t cp);
uint32_t UnicodeCharToUpper(uint32_t cp);
int UpperCaseIndex(uint32_t cp);
int LowerCaseIndex(uint32_t cp);

// UCS-2 arrays measured in bytes; results are new arrays (new[]) that the
// caller frees with delete[].
uint16_t* UCS2ToLower(const uint16_t* units, size_t bytes);
uint16_t* UCS2ToUpper(const uint16_t* units, size_t bytes);
uint16_t* UCS2Capitalize(const uint16_t* units, size_t bytes);
int UCS2StringCompare(const uint16_t* a, size_t aBytes, const uint16_t* b, size_t bBytes,
                      bool ignoreCase);

// UTF-8 texts measured in bytes. The result buffer (malloc) goes to *out, or
// is freed when out is null; nothing happens when both out pointers are null.
void UTF8ToLower(const unsigned char* text, size_t bytes, unsigned char** out, size_t* outBytes);
void UTF8ToUpper(const unsigned char* text, size_t bytes, unsigned char** out, size_t* outBytes);
void UTF8Capitalize(const unsigned char* text, size_t bytes, unsigned char** out,
                    size_t* outBytes);
int UTF8StringCompare(const unsigned char* a, size_t aBytes, const unsigned char* b,
                      size_t bBytes, bool ignoreCase);
bool UTF8IsCaseless(const unsigned char* text, size_t bytes);

}  // namespace shellsdk
