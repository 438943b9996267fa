// Byte order, number and text conversions, memory and C-string functions
// with their own comparison rules, rectangle tests, index sorting and the
// byte scanner used by the string library.
#pragma once

#include <cstddef>
#include <cstdint>

#include "shell/sdk/host_types.h"
#include "shell/sdk/sdk_string.h"

namespace shellsdk {

// Upper-case form of each byte in the Mac OS Roman character set.
extern const unsigned char kMacRomanUpper[256];

// Byte order (the processor is little-endian: reversing converts to and
// from big-endian).
void swapBytes(void* bytes, size_t n);
uint32_t uhtonl(uint32_t v);
int32_t SwapEndianLong(int32_t v);
uint32_t SwapEndianULong(uint32_t v);
uint16_t uhtons(uint16_t v);
int16_t SwapEndianShort(int16_t v);
int64_t SwapEndianLongLong(int64_t v);
double SwapEndianDouble(double d);
double uhtond(double d);
void nstorebytes(void* dst, const void* src, size_t n);
void nstorelong(void* dst, uint32_t v);
void nstoreshort(void* dst, uint16_t v);
uint32_t nloadlong(const void* p);
void nloadlong(uint32_t* out, const void* p);
uint16_t nloadshort(const void* p);
void nloadshort(uint16_t* out, const void* p);
void hstoredouble8(void* p, double d);
double hloaddouble8(const void* p);
uint32_t ReadLongAsBits(const void* p);
uint32_t ReadShortAsBits(const void* p);
string WriteLongAsBits(uint32_t v);
string WriteShortAsBits(uint16_t v);
uint32_t StringToFourCharCode(const string& s);
string FourCharCodeToString(uint32_t v);

// Numbers to text, tagged US-ASCII.
string ultoa(int32_t v);
string uulltoa(uint64_t v);
string ulltoa(int64_t v);
string ultohexa(uint32_t v);
string udtoa(double d, bool exponentForm);

// Text to numbers.
int64_t uatoll(const char* text);
int32_t uatol(const char* text);
int32_t uatol(const char* text, size_t n);
double uatod(const char* text);

// Memory and C strings.
void umemcpy(void* dst, const void* src, size_t n);
void umemset(void* p, int c, size_t n);
void umemzero(void* p, size_t n);
void pstrcpy(unsigned char* dst, const unsigned char* src);
long umemcmp(const void* haystack, const void* needle, size_t needleLength,
             size_t haystackLength);
size_t ustrlen(const char* s);
char* ustrcpy(char* dst, const char* src);
int ustrcmp(const char* a, const char* b);
void ustrcat(char** dst, const char* src);
int ustrcmp(const char* a, size_t aLength, const char* b, size_t bLength);
int ustrcmpi(const char* a, const char* b);
int ustrcmpi(const char* a, size_t aLength, const char* b, size_t bLength);
unsigned char utoupper(unsigned char byte);

// Rectangles.
bool InRect(const ZJ::Rect& a, const ZJ::Rect& b);
bool SmallerRect(const ZJ::Rect& a, const ZJ::Rect& b);

// Sorting by index through callbacks; pending ranges live on a heap stack,
// so deep inputs cannot exhaust the call stack.
class sorterDelegate {
 public:
  virtual bool less(long i, long j) = 0;
  virtual void swap(long i, long j) = 0;
  virtual ~sorterDelegate() = default;
};
void sorter(long count, sorterDelegate* delegate);

typedef long sortDirection;
typedef int (*orderCompare)(long i, long j, sortDirection direction);
typedef void (*orderSwap)(long i, long j, sortDirection direction);
void orderSorter(long first, long end, orderCompare compare, orderSwap swap,
                 sortDirection direction);

// Byte scanning.
class VectorStuffImp {
 public:
  virtual bool ContainsOnlyLowBytes(const unsigned char* bytes, size_t count) const = 0;
  virtual ~VectorStuffImp() = default;
};
class VectorStuffScalarImp : public VectorStuffImp {
 public:
  bool ContainsOnlyLowBytes(const unsigned char* bytes, size_t count) const override;
};
const VectorStuffImp* VectorStuff();

}  // namespace shellsdk
