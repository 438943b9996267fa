// Typed access to parsed objects: key lookup, lazy resolution of indirect
// references, and getters that carry the reader's policy for wrong types.

#include <cmath>
#include <algorithm>
#include <cstring>
#include <new>

#include "tarvoni/reader/pdf_file_parser.h"
#include "tarvoni/reader/pdf_lexer_chars.h"
#include "tarvoni/reader/pdf_reader_guards.h"

namespace Tarvoni {

namespace {
// The node has no predecessor and no key, so it belongs to no dictionary or array chain. Storing
// it in Resolved lets the getters meet an ordinary potNull node instead of a null pointer.
CPDFParsedObj* NewDetachedNull(CPDFFileParser& parser) {
  const char* key = nullptr;
  std::uint32_t keyLen = 0;
  return parser.NewNull(nullptr, key, keyLen);
}

// Supplies the object number for log entries, -1 for a direct value. The node must not be null.
// After a redirection this is the number of the object reached, because ResolveObject rewrites
// ObjNum.
std::int64_t RefObjNum(CPDFParsedObj* node) {
  return node->Type() == potReference ? static_cast<std::int64_t>(static_cast<CPDFParsedRef*>(node)->ObjNum) : -1;
}

// Parsed values can nest references in arrays; walks through them end
// after this many steps so that self-referencing arrays cannot loop.
constexpr int kMaxValueHops = 32;
}  // namespace

// The length is compared before the bytes, so the key argument needs no terminator, and nodes
// without a key are passed over. Where a key occurs twice, the first one in the chain wins.
CPDFParsedObj* CPDFFileParser::FindKey(CPDFParsedObj* first, const char* key, std::uint32_t keyLen) {
  for (CPDFParsedObj* n = first; n != nullptr; n = n->Next) {
    if (n->KeyLength() == keyLen && n->Key != nullptr && std::memcmp(n->Key, key, keyLen) == 0) return n;
  }
  return nullptr;
}

CPDFParsedObj* CPDFFileParser::FindKeyStr(CPDFParsedObj* first, const char* key) {
  for (CPDFParsedObj* n = first; n != nullptr; n = n->Next) {
    if (n->Key != nullptr && std::strcmp(n->Key, key) == 0) return n;
  }
  return nullptr;
}

// Sections are asked one after another and the first hit hides the same key in the sections that
// follow. The flag therefore decides which trailer wins: it swaps the walk from the first section
// over Next for one from the last section over Link.
CPDFParsedObj* CPDFFileParser::FindTrailerKey(const char* key, std::uint32_t keyLen) {
  if ((m_Flags & FLAG_TRAILERS_REVERSED) != 0) {
    for (CPDFXRefSection* s = m_LastSection; s != nullptr; s = s->Link)
      if (CPDFParsedObj* n = FindKey(s->First, key, keyLen)) return n;
    return nullptr;
  }
  for (CPDFParsedObj* s = m_FirstSection; s != nullptr; s = s->Next)
    if (CPDFParsedObj* n = FindKey(static_cast<CPDFXRefSection*>(s)->First, key, keyLen)) return n;
  return nullptr;
}

// A negative result is an error. 1 means the value was settled without parsing (cached, null or
// cyclic), and 0 that it was parsed now or that the number lies beyond the table. Some error
// returns leave ref->Resolved as it was, so callers have to test the code as well as the pointer.
std::int32_t CPDFFileParser::ResolveObject(CPDFParsedRef* ref, bool checkObjNum) {
  CDepthGuard depth(m_ResolveDepth, MAX_RESOLVE_DEPTH);
  if (!depth.Ok()) {
    Log(__LINE__, "Object references nested too deeply!", ref->ObjNum, -1);
    ref->Resolved = NewDetachedNull(*this);
    return 1;
  }
  std::uint32_t n = ref->ObjNum;
  // PDF defines a reference to an undefined object as null, so this is no error. The test also has
  // to come before m_Entries is indexed with n.
  if (n >= EntryCount()) {
    ref->Resolved = NewDetachedNull(*this);
    return 0;
  }
  TXRefEntry& e = m_Entries[n];
  std::uint32_t kind = e.KindDetail & XREF_KIND_MASK;
  if (e.Busy != 0 && e.Parsed == nullptr) {
    // The object refers to itself while it is being parsed (for example a
    // stream whose /Length is its own object): a null value ends the cycle.
    ref->Resolved = NewDetachedNull(*this);
    return 1;
  }
  if (kind == XREF_IN_USE) {
    // Offsets of these entries count from the start of the file, while the reader may still be
    // standing in the data of an object stream.
    UseFileStream();
    if (e.Parsed != nullptr) {
      ref->Resolved = e.Parsed;
      ref->Imported = e.Imported;
      TakeRedirectedIdentity(n, ref);
      return 1;
    }
    if (e.Offset == 0) {
      ref->Resolved = NewDetachedNull(*this);
      return 1;
    }
    Seek(e.Offset);
    std::uint32_t hn = n, hg = 0;
    if (!ReadObjHeader(hn, hg, checkObjNum)) {
      Log(__LINE__, "Invalid object offset!", n, static_cast<std::int64_t>(CurrentPosition()));
      SkipWhiteSpace();
      // Where the second try fails too, the header is looked for elsewhere
      // before the object is given up: qpdf and mutool read such objects,
      // and failing them loses pages of files they open whole.
      if (!ReadObjHeader(hn, hg, false) && !RecoverObjectHeader(n, hn, hg)) return ERR_READ_FILE;
    }
    // Follows bodies that are themselves references. If object 5 holds "7 0 R", the first pass
    // reads m = 7 and the header of object 7, and the second finds no reference there and stops
    // with hn = 7. A cycle such as 5 to 7 to 5 ends at the 33rd reference, when hops reaches 32. A
    // target that is free or compressed also ends as null.
    for (int hops = 0;; ++hops) {
      std::uint32_t m = 0, mg = 0;
      if (!ReadRefToken(m, mg)) break;
      if (hops >= MAX_REDIRECTIONS || m == 0 || m_Entries[m].Offset == 0 ||
          (m_Entries[m].KindDetail & XREF_KIND_MASK) != XREF_IN_USE) {
        // The null is kept in the entry, so the next reference to n does not walk the chain again.
        m_Entries[n].Parsed = NewDetachedNull(*this);
        ref->Resolved = m_Entries[n].Parsed;
        return 1;
      }
      Seek(m_Entries[m].Offset);
      if (!ReadObjHeader(hn, hg, false)) return ERR_READ_OBJECT;
    }
    // The value is the object whose header was read last: the reference
    // takes its identity, which keys the decryption of its strings and
    // streams and the engine object made from it. A header numbered beyond
    // the entries reads as object 0, which would make unrelated objects one
    // engine object: such a reference keeps its own identity.
    if (hn != 0) {
      // Later references to n find the cached value without reading any header, and
      // TakeRedirectedIdentity then gives them the same identity from this record.
      if (hn != n) m_Redirections[n] = TObjIdent{hn, hg};
      ref->ObjNum = hn;
      ref->Gen = hg;
    }
    // The tree is cached under n, not under hn. With object 5 leading to 7, entry 5 keeps its own
    // tree of the value and a reference to 7 parses another, yet both carry identity 7.
    return ParseIndirectObject(n, ref, TObjIdent{hn, hg});
  }
  if (kind == XREF_COMPRESSED) {
    if (e.Parsed != nullptr) {
      ref->Resolved = e.Parsed;
      ref->Imported = e.Imported;
      // The mark has to be set on the cached path too, because this may be a different reference
      // from the one that caused the parse.
      ref->Gen |= GEN_IN_OBJSTREAM;
      return 1;
    }
    if (e.ObjNum < EntryCount()) {
      ref->Gen |= GEN_IN_OBJSTREAM;
      std::int32_t r = SeekCompressedObject(e, n);
      if (r == 0) return ParseIndirectObject(n, ref, TObjIdent{n, GEN_IN_OBJSTREAM});
      // Only a fatal error goes up to the caller. Any other failure turns the object into null,
      // and since that null is not stored in the entry, the next reference tries again.
      if (IsFatalError(r)) return r;
    }
    ref->Resolved = NewDetachedNull(*this);
    return 1;
  }
  // A free or unknown entry: one null node, shared by every reference to it.
  if (e.Parsed == nullptr) e.Parsed = NewDetachedNull(*this);
  ref->Resolved = e.Parsed;
  return 1;
}

// The lookup needs the number that was asked for, so ResolveObject passes n. Once rewritten, a
// reference asks for the object reached whenever it is resolved again.
void CPDFFileParser::TakeRedirectedIdentity(std::uint32_t objNum, CPDFParsedRef* ref) {
  if (m_Redirections.empty()) return;
  const auto found = m_Redirections.find(objNum);
  if (found == m_Redirections.end()) return;
  ref->ObjNum = found->second.ObjNum;
  ref->Gen = found->second.Gen;
}

std::int32_t CPDFFileParser::ParseIndirectObject(std::uint32_t entryIndex, CPDFParsedRef* ref) {
  return ParseIndirectObject(entryIndex, ref, TObjIdent{ref->ObjNum, ref->Gen});
}

// Parses the value at the cursor. entryIndex says which entry caches the result, while ident says
// whose strings and streams they are; the two differ after a redirection. The guard holds the
// entry busy until the return, which is how ResolveObject notices an object that refers to itself.
std::int32_t CPDFFileParser::ParseIndirectObject(std::uint32_t entryIndex, CPDFParsedRef* ref, const TObjIdent& ident) {
  CBusyEntryGuard busy(m_Entries, entryIndex);
  CPDFParsedObj* slot = nullptr;
  CPDFParsedObj* node = nullptr;
  std::int32_t r = 0;
  if (SkipWhiteSpace()) {
    const char* key = nullptr;
    std::uint32_t keyLen = 0;
    r = ParseValue(ident, slot, node, key, keyLen, false);
  }
  // Covers both an object with nothing after its header, where r stays 0, and a parse that failed
  // without producing a node.
  if (node == nullptr) node = NewDetachedNull(*this);
  // A fatal error leaves the entry uncached, so a later reference parses again. After any other
  // error the node is cached all the same: this caller gets the negative code, later ones get the
  // node with code 1.
  if (r < 0 && IsFatalError(r)) {
    ref->Resolved = nullptr;
    return r;
  }
  ref->Resolved = node;
  if (entryIndex < m_Entries.size()) m_Entries[entryIndex].Parsed = node;
  return r < 0 ? r : 0;
}

namespace {
// Whether the bytes before the "obj" at text[at] are a complete header
// "<number> <generation> " whose number is not objNum.
bool OtherObjectsHeaderBefore(const std::uint8_t* text, std::size_t at, std::uint32_t objNum) {
  // Reads backwards from "obj". For "12 0 obj" and objNum 5 it passes the blank, the generation 0
  // and the next blank, then builds 2 * 1 + 1 * 10 = 12, which differs from 5, so the answer is
  // true.
  std::size_t k = at;
  while (k > 0 && IsWhiteByte(text[k - 1])) --k;
  const std::size_t genEnd = k;
  while (k > 0 && IsDigit(text[k - 1])) --k;
  if (k == genEnd || k == 0 || !IsWhiteByte(text[k - 1])) return false;
  while (k > 0 && IsWhiteByte(text[k - 1])) --k;
  const std::size_t numEnd = k;
  std::uint64_t num = 0;
  std::uint64_t scale = 1;
  // Ten digits at most keep num and scale well within 64 bits. With an eleventh digit, the byte
  // before the number is neither white space nor a delimiter, and the test below rejects it.
  while (k > 0 && IsDigit(text[k - 1]) && numEnd - k < 10) {
    num += static_cast<std::uint64_t>(text[k - 1] - '0') * scale;
    scale *= 10;
    --k;
  }
  if (k == numEnd || (k > 0 && !IsWhiteByte(text[k - 1]) && !IsDelimiter(text[k - 1]))) return false;
  return num != objNum;
}
}  // namespace

bool CPDFFileParser::RecoverObjectHeader(std::uint32_t objNum, std::uint32_t& hn, std::uint32_t& hg) {
  TXRefEntry& e = m_Entries[objNum];
  // The object's header elsewhere in the file: the entry's offset is wrong.
  if (m_HeaderOffsets.empty()) IndexObjectHeaders();
  const auto found = m_HeaderOffsets.find(objNum);
  // An indexed header at the entry's own offset is no help, since reading there has just failed.
  if (found != m_HeaderOffsets.end() && found->second != e.Offset) {
    Seek(found->second);
    // The index was made from raw bytes, so the header is read again and its number compared
    // before it is trusted with the object.
    if (ReadObjHeader(hn, hg, false) && hn == objNum) {
      Log(__LINE__, "A cross-reference entry is wrong, the object is read where its header is!", objNum,
          static_cast<std::int64_t>(found->second));
      // Correcting the entry also helps redirection chains, which seek to m_Entries[m].Offset
      // directly.
      e.Offset = found->second;
      return true;
    }
  }
  // A damaged header at the right offset: the value after its "obj". An
  // "endobj" met first ends the damaged object: what follows it belongs to
  // another object.
  Seek(e.Offset);
  if (!EnsureBytes(3)) return false;
  // Looks at no more than 24 bytes, and at fewer where the window holds less: EnsureBytes has only
  // vouched for three.
  const std::size_t span = std::min<std::size_t>(static_cast<std::size_t>(m_End - m_Cur), 24);
  for (std::size_t i = 0; i + 3 <= span; ++i) {
    if (std::memcmp(m_Cur + i, "obj", 3) != 0 || (i + 3 < span && !IsDelimiter(m_Cur[i + 3]))) continue;
    if (i >= 3 && std::memcmp(m_Cur + i - 3, "end", 3) == 0) return false;
    // A whole header of another object ("1 0 obj" after the file header,
    // where an entry points at "%PDF-1.4") starts that object, not this one.
    if (OtherObjectsHeaderBefore(m_Cur, i, objNum)) return false;
    Log(__LINE__, "An object header is damaged, the object is read after it!", objNum, static_cast<std::int64_t>(e.Offset));
    m_Cur += i + 3;
    hn = objNum;
    // The number and generation cannot be taken from a damaged header, so they come from the
    // request and from the entry's detail bits.
    hg = e.KindDetail & XREF_DETAIL_MASK;
    SkipWhiteSpace();
    return true;
  }
  return false;
}

void CPDFFileParser::IndexObjectHeaders() {
  // One pass over the file: the last header of each object number wins,
  // as the newest definition of an object does. The window overlaps the
  // previous one so that a header across a border is seen whole.
  constexpr std::size_t kOverlap = 32;
  // Object 0 is never indexed below, so its key is free to serve as the mark. Without it, a file
  // with no usable header would leave the map empty and be scanned again for each object that
  // needs recovery.
  m_HeaderOffsets[0] = 0;  // marks the index as built
  std::uint64_t pos = 0;
  for (;;) {
    Seek(pos);
    if (!LoadAt(sizeof(m_Window))) break;
    const std::size_t n = static_cast<std::size_t>(m_End - m_Window);
    const bool last = n < sizeof(m_Window);
    // Consecutive windows test each position once. With full windows of 1,024 bytes the first
    // tests 0 to 1019; the next starts at 1024 - 32 = 992 and begins at index 28, which is
    // position 1020. Stopping four bytes early keeps the byte after "obj" in view.
    const std::size_t begin = pos == 0 ? 0 : kOverlap - 4;
    for (std::size_t i = begin; i + 3 <= n && (last || i < n - 4); ++i) {
      if (m_Window[i] != 'o' || std::memcmp(m_Window + i, "obj", 3) != 0) continue;
      if (i + 3 < n && !IsDelimiter(m_Window[i + 3])) continue;
      // Back over "<number> <generation> ".
      std::size_t k = i;
      while (k > 0 && IsWhiteByte(m_Window[k - 1]) && i - k < 4) --k;
      // The limits of the backward steps fit the overlap: at most 4 white bytes, then 12 bytes for
      // the generation and the blanks before it, then 10 digits. That makes 26 bytes, and later
      // windows have at least 28 in front of "obj".
      const std::size_t genEnd = k;
      while (k > 0 && IsDigit(m_Window[k - 1]) && genEnd - k < 5) --k;
      if (k == genEnd || k == 0 || !IsWhiteByte(m_Window[k - 1])) continue;
      --k;
      while (k > 0 && IsWhiteByte(m_Window[k - 1]) && genEnd - k < 12) --k;
      const std::size_t numEnd = k;
      while (k > 0 && IsDigit(m_Window[k - 1]) && numEnd - k < 10) --k;
      if (k == numEnd || (k > 0 && !IsWhiteByte(m_Window[k - 1]))) continue;
      std::uint64_t num = 0;
      for (std::size_t d = k; d < numEnd; ++d) num = num * 10 + (m_Window[d] - '0');
      // The range test comes before the cast to 32 bits, so a ten-digit number cannot wrap into a
      // valid one. The stored offset is that of the number's first digit, where ReadObjHeader has
      // to start.
      if (num > 0 && num < EntryCount()) m_HeaderOffsets[static_cast<std::uint32_t>(num)] = pos + k;
    }
    if (last) break;
    pos += n - kOverlap;
  }
}

std::int32_t CPDFFileParser::ResolveNoThrow(CPDFParsedRef* ref, bool checkObjNum) {
  try {
    return ResolveObject(ref, checkObjNum);
  } catch (const DOCDRV::CDrvException& e) {
    if (e.Code() == ERR_OUT_OF_MEMORY) throw;
    return e.Code();
  }
}

CPDFParsedObj* CPDFFileParser::Target(CPDFParsedObj* node, bool raise) {
  if (node == nullptr || node->Type() != potReference) return node;
  auto* ref = static_cast<CPDFParsedRef*>(node);
  std::int32_t r = ResolveNoThrow(ref, false);
  // A negative code counts as unresolved even if Resolved holds a partly parsed node.
  if (r < 0 || ref->Resolved == nullptr) {
    if (raise) Raise(r < 0 ? r : ERR_READ_OBJECT);
    return nullptr;
  }
  return ref->Resolved;
}

// Codes above zero, such as the 1 for a cached object, are reported as 0. After an error that is
// not fatal the result can be a partly parsed node, so a caller that needs the whole object has to
// test lastError too.
CPDFParsedObj* CPDFFileParser::GetObject(std::uint32_t objNum, std::int32_t* lastError) {
  const char* key = nullptr;
  std::uint32_t keyLen = 0;
  auto* ref = static_cast<CPDFParsedRef*>(NewReference(nullptr, key, keyLen, objNum, 0));
  std::int32_t r = ResolveNoThrow(ref, false);
  if (lastError != nullptr) *lastError = r < 0 ? r : 0;
  return ref->Resolved;
}

// An unresolvable reference reads as potNull here instead of raising, so a type can be asked for
// before choosing a getter.
std::uint32_t CPDFFileParser::GetObjType(CPDFParsedObj* node) {
  CPDFParsedObj* t = Target(node, false);
  return t == nullptr ? potNull : t->Type();
}

CPDFParsedString* CPDFFileParser::GetString(CPDFParsedObj* node, bool required) {
  // An unresolvable reference raises even when the string is optional; required only decides about
  // missing values, nulls and wrong types.
  CPDFParsedObj* t = Target(node, true);
  if (t != nullptr && t->Type() == potString) return static_cast<CPDFParsedString*>(t);
  if (t != nullptr && t->Type() != potNull) Log(__LINE__, "Expected a string object!", RefObjNum(node), -1);
  if (required) Raise(ERR_INVALID_VALUE);
  return nullptr;
}

// A string is accepted in place of a name, with a log entry. Callers must therefore check the type
// of the result before they cast it to CPDFParsedName.
CPDFParsedObj* CPDFFileParser::GetName(CPDFParsedObj* node, bool required) {
  CPDFParsedObj* t = Target(node, true);
  if (t != nullptr && t->Type() == potName) return t;
  if (t != nullptr && t->Type() == potString) {
    Log(__LINE__, "Expected a name object!", RefObjNum(node), -1);
    return t;
  }
  if (t != nullptr && t->Type() != potNull) Log(__LINE__, "Expected a name object!", RefObjNum(node), -1);
  if (required) Raise(ERR_INVALID_VALUE);
  return nullptr;
}

bool CPDFFileParser::IsName(CPDFParsedObj* node, const char* text) {
  CPDFParsedObj* n = GetName(node, false);
  if (n == nullptr) return false;
  if (n->Type() == potName) return std::strcmp(static_cast<CPDFParsedName*>(n)->Text, text) == 0;
  auto* s = static_cast<CPDFParsedString*>(n);
  // Name texts keep their leading slash, so a string matches such a text only if it contains the
  // slash as well.
  return std::strcmp(s->Data != nullptr ? reinterpret_cast<const char*>(s->Data) : "", text) == 0;
}

std::int32_t CPDFFileParser::GetIntValue(CPDFParsedObj* node, bool required) {
  CPDFParsedObj* t = Target(node, true);
  if (t != nullptr && t->Type() == potInteger) return static_cast<CPDFParsedInt*>(t)->Value;
  if (t != nullptr && t->Type() == potReal) {
    // Reals are cut towards zero, 2.9 to 2 and -2.9 to -2, and held at the 32-bit limits, so 3e9
    // gives 2147483647. The limits are tested before the cast because converting a value out of
    // range is undefined in C++.
    double v = std::trunc(static_cast<double>(static_cast<CPDFParsedReal*>(t)->Value));
    if (std::isnan(v)) return 0;
    if (v > 2147483647.0) return 2147483647;
    if (v < -2147483648.0) return -2147483647 - 1;
    return static_cast<std::int32_t>(v);
  }
  if (required) Raise(ERR_INVALID_VALUE);
  return 0;
}

std::int64_t CPDFFileParser::GetWrittenInt(CPDFParsedObj* node, bool required) {
  CPDFParsedObj* t = Target(node, true);
  // A whole number such as 3000000000 comes back unchanged from Written, where Value holds only
  // its 32-bit reading.
  if (t != nullptr && t->Type() == potInteger) return static_cast<CPDFParsedInt*>(t)->Written;
  if (t != nullptr && t->Type() == potReal) {
    const double v = std::trunc(static_cast<double>(static_cast<CPDFParsedReal*>(t)->Value));
    if (std::isnan(v)) return 0;
    // A float holds no whole number beyond 2^63 that an int64 holds.
    if (v >= 9223372036854775807.0) return INT64_MAX;
    if (v <= -9223372036854775808.0) return INT64_MIN;
    return static_cast<std::int64_t>(v);
  }
  if (required) Raise(ERR_INVALID_VALUE);
  return 0;
}

// True means that the key exists, not that its value is a number: another type gives true with out
// set to 0. A missing key leaves out untouched, so callers can preset a default.
bool CPDFFileParser::GetIntKey(CPDFParsedObj* first, const char* key, std::uint32_t keyLen, std::int32_t& out) {
  CPDFParsedObj* n = FindKey(first, key, keyLen);
  if (n == nullptr) return false;
  out = GetIntValue(n, false);
  return true;
}

// Made for values where 0 is an acceptable fallback: a missing, unresolvable or wrongly typed
// value gives 0 and does not raise, apart from exhausted memory.
float CPDFFileParser::GetNumber(CPDFParsedObj* node) {
  CPDFParsedObj* t = node;
  if (node != nullptr && node->Type() == potReference) {
    t = Target(node, false);
    if (t == nullptr) {
      Log(__LINE__, "Missing number object!", RefObjNum(node), static_cast<std::int64_t>(CurrentPosition()));
      return 0;
    }
  }
  if (t == nullptr) return 0;
  if (t->Type() == potInteger) return static_cast<float>(static_cast<CPDFParsedInt*>(t)->Written);
  if (t->Type() == potReal) return static_cast<CPDFParsedReal*>(t)->Value;
  Log(__LINE__, "Expected a number object!", RefObjNum(node), static_cast<std::int64_t>(CurrentPosition()));
  return 0;
}

// There is no default: a missing value, a null or another type raises.
bool CPDFFileParser::GetBool(CPDFParsedObj* node) {
  CPDFParsedObj* t = Target(node, true);
  if (t == nullptr || t->Type() != potBool) Raise(ERR_INVALID_VALUE);
  return static_cast<CPDFParsedBool*>(t)->Value != 0;
}

CPDFParsedArray* CPDFFileParser::GetArray(CPDFParsedObj* node, bool required) {
  if (node == nullptr) {
    if (required) Raise(ERR_INVALID_VALUE);
    return nullptr;
  }
  bool isRef = node->Type() == potReference;
  CPDFParsedObj* t = Target(node, true);
  // Only the general array type passes. Arrays held as potIntArray or potRealArray have to be read
  // through GetIntArray or the float getters.
  if (t->Type() == potArray) return static_cast<CPDFParsedArray*>(t);
  // For an optional array, a direct value of the wrong type raises, while the same value behind a
  // reference is only treated as missing.
  if (!isRef && t->Type() != potNull) Raise(ERR_INVALID_VALUE);
  if (required) Raise(ERR_INVALID_VALUE);
  return nullptr;
}

CPDFParsedDict* CPDFFileParser::GetDictObject(CPDFParsedObj* node, bool required) {
  if (node == nullptr) {
    if (required) Raise(ERR_INVALID_VALUE);
    return nullptr;
  }
  if (node->Type() == potReference) {
    auto* ref = static_cast<CPDFParsedRef*>(node);
    std::int32_t r = ResolveNoThrow(ref, false);
    if (r < 0 || ref->Resolved == nullptr) {
      // Unlike GetString and GetArray, an optional dictionary behind a broken reference is just
      // missing, unless the error is fatal.
      if (!required && !IsFatalError(r)) return nullptr;
      Raise(r < 0 ? r : ERR_READ_OBJECT);
    }
    CPDFParsedObj* t = ref->Resolved;
    if (IsDictLike(t->Type())) return static_cast<CPDFParsedDict*>(t);
    if (required) Raise(ERR_INVALID_VALUE);
    if (t->Type() != potNull)
      Log(__LINE__, "Invalid data or object type!", ref->ObjNum, static_cast<std::int64_t>(CurrentPosition()));
    return nullptr;
  }
  if (IsDictLike(node->Type())) return static_cast<CPDFParsedDict*>(node);
  if (required) Raise(ERR_INVALID_VALUE);
  return nullptr;
}

CPDFParsedDict* CPDFFileParser::GetDictionary(CPDFParsedObj* node, bool required, bool emptyIsMissing) {
  CPDFParsedDict* d = GetDictObject(node, required);
  // With emptyIsMissing, a dictionary without entries is treated like an absent one and so raises
  // when it is required.
  if (d != nullptr && emptyIsMissing && d->First == nullptr) d = nullptr;
  if (d == nullptr && required) Raise(ERR_INVALID_VALUE);
  return d;
}

CPDFParsedDict* CPDFFileParser::GetDictionaryStrict(CPDFParsedObj* node) {
  if (node == nullptr) Raise(ERR_INVALID_VALUE);
  CPDFParsedObj* t = node;
  if (node->Type() == potReference) {
    auto* ref = static_cast<CPDFParsedRef*>(node);
    // checkObjNum affects only the first header read of an object that is not cached yet;
    // ResolveObject's second attempt goes without it.
    std::int32_t r = ResolveNoThrow(ref, true);
    if (r < 0) Raise(r);
    t = ref->Resolved;
  }
  if (t == nullptr || !IsDictLike(t->Type())) Raise(ERR_INVALID_VALUE);
  return static_cast<CPDFParsedDict*>(t);
}

// Returns the number of values, 0 for none, or a fatal error code. data points into the parsed
// node and is not a copy, so the caller must neither free it nor use it after the nodes are gone.
std::int32_t CPDFFileParser::GetIntArray(CPDFParsedObj* node, const std::int32_t*& data) {
  data = nullptr;
  for (int hop = 0; node != nullptr && hop < kMaxValueHops; ++hop) {
    switch (node->Type()) {
      case potInteger:
        data = &static_cast<CPDFParsedInt*>(node)->Value;
        return 1;
      case potIntArray:
        data = static_cast<CPDFParsedIntArray*>(node)->Data;
        return static_cast<std::int32_t>(static_cast<CPDFParsedIntArray*>(node)->Count);
      case potArray:
        // A general array is entered through its first element only: [[1 2 3]] gives the three
        // inner values, whereas [5 (a)] gives just the 5.
        node = static_cast<CPDFParsedArray*>(node)->First;
        break;
      case potReference: {
        auto* ref = static_cast<CPDFParsedRef*>(node);
        std::int32_t r = ResolveNoThrow(ref, false);
        if (r < 0) return IsFatalError(r) ? r : 0;
        node = ref->Resolved;
        break;
      }
      default:
        return 0;
    }
  }
  return 0;
}

// The return value is the full count in the file, not the number written. An array of six with a
// maximum of 4 fills four floats and returns 6, so callers must limit their loops themselves. A
// null dest only measures.
std::int32_t CPDFFileParser::GetFloatArray(CPDFParsedObj* node, float* dest, std::int32_t maximum) {
  for (int hop = 0; node != nullptr && hop < kMaxValueHops; ++hop) {
    switch (node->Type()) {
      case potReal:
        // A single value is written only where the caller gave room for it.
        if (dest != nullptr && maximum > 0) dest[0] = static_cast<CPDFParsedReal*>(node)->Value;
        return 1;
      case potInteger:
        if (dest != nullptr && maximum > 0) dest[0] = static_cast<float>(static_cast<CPDFParsedInt*>(node)->Written);
        return 1;
      case potRealArray: {
        auto* a = static_cast<CPDFParsedRealArray*>(node);
        if (dest != nullptr && a->Data != nullptr)
          for (std::uint32_t i = 0; i < a->Count && static_cast<std::int32_t>(i) < maximum; ++i) dest[i] = a->Data[i];
        return static_cast<std::int32_t>(a->Count);
      }
      case potIntArray: {
        auto* a = static_cast<CPDFParsedIntArray*>(node);
        if (dest != nullptr && a->Data != nullptr)
          for (std::uint32_t i = 0; i < a->Count && static_cast<std::int32_t>(i) < maximum; ++i)
            dest[i] = static_cast<float>(a->Data[i]);
        return static_cast<std::int32_t>(a->Count);
      }
      case potArray:
        node = static_cast<CPDFParsedArray*>(node)->First;
        break;
      case potReference: {
        auto* ref = static_cast<CPDFParsedRef*>(node);
        // A failed reference counts as no values here, even for the fatal codes that GetIntArray
        // passes on.
        if (ResolveNoThrow(ref, false) < 0) return 0;
        node = ref->Resolved;
        break;
      }
      default:
        return 0;
    }
  }
  return 0;
}

std::int32_t CPDFFileParser::GetFloatList(CPDFParsedObj* node, std::vector<float>& list) {
  list.clear();
  // The first pass measures and the second one fills. The list is a copy, independent of the
  // parsed nodes.
  std::int32_t n = GetFloatArray(node, nullptr, 0);
  if (n <= 0) return 0;
  try {
    list.resize(static_cast<std::size_t>(n));
  } catch (const std::bad_alloc&) {
    // Turns the library's exception into the engine's own, the kind ResolveNoThrow lets through as
    // out of memory.
    Raise(ERR_OUT_OF_MEMORY);
  }
  GetFloatArray(node, list.data(), n);
  return n;
}

// Returns 2 for a page-tree node, 1 for a page and 0 for anything else. The finding is also
// recorded as the type of the dictionary node, which stays as it was when the result is 0.
std::int32_t CPDFFileParser::ClassifyPageNode(CPDFParsedObj* node) {
  CPDFParsedDict* d = GetDictObject(node, false);
  if (d == nullptr) return 0;
  CPDFParsedObj* type = FindKey(d->First, "/Type", 5);
  if (type == nullptr) return 0;
  CPDFParsedObj* t = Target(type, true);
  if (t->Type() != potName) return 0;
  const char* text = static_cast<CPDFParsedName*>(t)->Text;
  if (std::strcmp(text, "/Pages") == 0) {
    d->SetType(potPages);
    return 2;
  }
  if (std::strcmp(text, "/Page") == 0) {
    d->SetType(potPage);
    return 1;
  }
  return 0;
}

// Decides by the presence of /Count, not by /Type, and overwrites the type that ClassifyPageNode
// may have set. A node that is no dictionary counts as one page. The count is passed on as the
// file has it, so it can be zero or negative.
std::int32_t CPDFFileParser::GetNodeCount(CPDFParsedObj* node) {
  CPDFParsedDict* d = GetDictObject(node, false);
  if (d == nullptr) return 1;
  std::int32_t count = 0;
  if (GetIntKey(d->First, "/Count", 6, count)) {
    d->SetType(potPages);
    return count;
  }
  d->SetType(potPage);
  return 1;
}

std::int32_t CPDFFileParser::GetNodeCountEx(CPDFParsedObj* node, std::int32_t pagesBefore) {
  std::int32_t count = GetNodeCount(node);
  CPDFParsedDict* d = GetDictObject(node, false);
  // Relies on GetNodeCount having just set the type. For a page, StreamLength is reused to hold
  // the page number counted from 1: with four pages before it, the page gets 5.
  if (d != nullptr && d->Type() == potPage) d->StreamLength = static_cast<std::uint32_t>(pagesBefore + 1);
  return count;
}

namespace {
std::int32_t IndexOfName(CPDFFileParser& p, CPDFParsedObj* node, const char* const* names, int count, int missing) {
  CPDFParsedObj* n = p.GetName(node, false);
  // GetName may hand back a string; it is treated as missing here, even if its text matches.
  if (n == nullptr || n->Type() != potName) return missing;
  const char* text = static_cast<CPDFParsedName*>(n)->Text;
  for (int i = 0; i < count; ++i)
    if (std::strcmp(text, names[i]) == 0) return i;
  return missing;
}
}  // namespace

std::int32_t CPDFFileParser::GetPageMode(CPDFParsedObj* node) {
  // The position in the table is the returned value, so the order must not change. An absent or
  // unknown mode gives 0, the same as /UseNone.
  static const char* const kModes[] = {"/UseNone", "/UseOutlines", "/UseThumbs",
                                       "/FullScreen", "/UseOC", "/UseAttachments"};
  return IndexOfName(*this, node, kModes, 6, 0);
}

std::int32_t CPDFFileParser::GetPageLayout(CPDFParsedObj* node) {
  static const char* const kLayouts[] = {"/SinglePage", "/OneColumn", "/TwoColumnLeft",
                                         "/TwoColumnRight", "/TwoPageLeft", "/TwoPageRight"};
  // The fallback 6 lies one past the last index, so an absent or unknown layout can be told apart
  // from /SinglePage, which is 0. A name added to the table would need a new fallback.
  return IndexOfName(*this, node, kLayouts, 6, 6);
}

} // namespace Tarvoni
