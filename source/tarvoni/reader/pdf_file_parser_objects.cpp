// The object parser: values, dictionaries with their stream data, arrays
// with packed number runs, indirect references and object headers.

#include <cmath>
#include <cstring>

#include "tarvoni/reader/pdf_file_parser.h"
#include "tarvoni/reader/pdf_lexer_chars.h"
#include "tarvoni/reader/pdf_reader_guards.h"

namespace Tarvoni {

namespace {
// An object or generation number that no 32-bit value holds reads as the
// nearest one, which no file has.
std::uint32_t RefNumber(bool isInt, std::int64_t iv, float fv) {
  if (isInt) return static_cast<std::uint32_t>(WholeToInt32(iv));
  double t = std::trunc(static_cast<double>(fv));
  if (t < 0 || t > 4294967295.0) return 0;
  return static_cast<std::uint32_t>(t);
}
// A run of numbers packs whole numbers as 32-bit integers only when every
// one fits; otherwise the run is packed as reals, the nearest values there
// are, instead of numbers of the other sign.
bool Fits32(std::int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }
// An object or generation number of a run: held within 32 bits unsigned.
std::uint32_t RunNumber(double v) { return static_cast<std::uint32_t>(v < 0 ? 0 : v > 4294967295.0 ? 4294967295.0 : v); }
}  // namespace

std::int32_t CPDFFileParser::ParseValue(const TObjIdent& ident, CPDFParsedObj*& prevSlot, CPDFParsedObj*& outNode,
                                        const char*& key, std::uint32_t& keyLen, bool arrayContext) {
  auto take = [&](CPDFParsedObj* node) {
    prevSlot = node;
    outNode = node;
  };
  auto unknown = [&]() {
    Log(__LINE__, arrayContext ? "Unknown Array value!" : "Unknown Dictionary value!", ident.ObjNum,
        static_cast<std::int64_t>(CurrentPosition()));
  };
  int c = PeekByte();
  if (c == '%') {
    if (!SkipComments()) return ERR_READ_DICTIONARY;
    c = PeekByte();
  }
  if (c < 0) return ERR_READ_DICTIONARY;

  if (CanStartNumber(c)) {
    bool isInt = false;
    std::int64_t iv = 0;
    float fv = 0;
    if (!ReadNumber(isInt, iv, fv)) return ERR_READ_DICTIONARY;
    if (!SkipWhiteSpace()) {
      take(NewNumber(prevSlot, key, keyLen, isInt, iv, fv));
      return 0;
    }
    std::uint64_t mark = CurrentPosition();
    if (!EnsureBytes(1)) return ERR_READ_DICTIONARY;
    if (CanStartNumber(*m_Cur)) {
      bool isInt2 = false;
      std::int64_t iv2 = 0;
      float fv2 = 0;
      if (!ReadNumber(isInt2, iv2, fv2)) return ERR_READ_DICTIONARY;
      bool more = SkipWhiteSpace();
      if (more && *m_Cur == 'R') {
        ++m_Cur;
        if (!isInt) Log(__LINE__, "Invalid object reference number format!", ident.ObjNum, static_cast<std::int64_t>(CurrentPosition()));
        if (!isInt2) Log(__LINE__, "Invalid object reference number format!", ident.ObjNum, static_cast<std::int64_t>(CurrentPosition()));
        take(NewReference(prevSlot, key, keyLen, RefNumber(isInt, iv, fv), RefNumber(isInt2, iv2, fv2)));
        return 0;
      }
      if (arrayContext) {
        return ReadNumberArray(ident, prevSlot, outNode, key, keyLen, isInt ? static_cast<double>(iv) : fv,
                               isInt2 ? static_cast<double>(iv2) : fv2,
                               isInt && isInt2 && Fits32(iv) && Fits32(iv2));
      }
      Seek(mark);
    }
    take(NewNumber(prevSlot, key, keyLen, isInt, iv, fv));
    return 0;
  }

  switch (c) {
    case '/': {
      const char* text = nullptr;
      std::uint32_t len = 0;
      ReadName(text, len);
      if (len == 1) Log(__LINE__, "Null Name object!", ident.ObjNum, static_cast<std::int64_t>(CurrentPosition()));
      take(NewName(prevSlot, key, keyLen, text, len));
      return 0;
    }
    case '<': {
      if (!EnsureBytes(2)) return ERR_READ_DICTIONARY;
      if (m_Cur[1] == '<') {
        CDepthGuard depth(m_Nesting, MAX_NESTING);
        auto* dict = static_cast<CPDFParsedDict*>(NewDictionary(prevSlot, key, keyLen));
        take(dict);
        if (!depth.Ok()) {
          Log(__LINE__, "Objects nested too deeply!", ident.ObjNum, static_cast<std::int64_t>(CurrentPosition()));
          return ERR_READ_OBJECT;
        }
        std::int32_t r = ParseDictionary(ident, dict);
        return r > 0 ? 0 : r;
      }
      [[fallthrough]];
    }
    case '(': {
      std::uint8_t* data = nullptr;
      std::uint32_t len = 0;
      ReadString(ident, data, len, !arrayContext);
      take(NewString(prevSlot, key, keyLen, data, len));
      return 0;
    }
    case '[': {
      CDepthGuard depth(m_Nesting, MAX_NESTING);
      auto* array = static_cast<CPDFParsedArray*>(NewArray(prevSlot, key, keyLen));
      take(array);
      if (!depth.Ok()) {
        Log(__LINE__, "Objects nested too deeply!", ident.ObjNum, static_cast<std::int64_t>(CurrentPosition()));
        return ERR_READ_OBJECT;
      }
      std::int32_t r = ParseArray(ident, array);
      return r > 0 ? 0 : r;
    }
    // The keywords are taken whole even as the very last bytes of the data
    // (the last object of an object stream may well be "true"): counting a
    // few bytes beyond them first would refuse a valid value. Only a word
    // that is none of them and that the data end cuts short is refused as
    // such.
    case 'e':
      if (AtKeyword("endobj", 6)) return 0;
      if (!EnsureBytes(7)) return ERR_READ_DICTIONARY;
      unknown();
      take(NewNull(prevSlot, key, keyLen));
      return ERR_READ_OBJECT;
    case 'f':
    case 'n':
    case 't': {
      if (AtKeyword("false", 5)) {
        m_Cur += 5;
        take(NewBool(prevSlot, key, keyLen, false));
      } else if (AtKeyword("true", 4)) {
        m_Cur += 4;
        take(NewBool(prevSlot, key, keyLen, true));
      } else if (AtKeyword("null", 4)) {
        m_Cur += 4;
        take(NewNull(prevSlot, key, keyLen));
      } else if (!EnsureBytes(c == 'f' ? 6 : 5)) {
        return ERR_READ_DICTIONARY;
      } else {
        SkipToken();
        unknown();
        take(NewNull(prevSlot, key, keyLen));
      }
      return 0;
    }
    default:
      // A byte that starts no value (a stray delimiter, a key without a
      // value before ">>") fails the object: the enclosing containers end
      // with the code, and what was built is still cached for a repair.
      unknown();
      take(NewNull(prevSlot, key, keyLen));
      return ERR_READ_OBJECT;
  }
}

std::int32_t CPDFFileParser::ParseDictionary(const TObjIdent& ident, CPDFParsedDict* dict) {
  if (!EnsureBytes(2) || m_Cur[0] != '<' || m_Cur[1] != '<') return ERR_READ_DICTIONARY;
  m_Cur += 2;
  int brackets = 2;
  // Entries are linked behind a local head so that the first node built,
  // whichever value built it, becomes the first entry.
  CPDFParsedObj head{};
  head.Next = dict->First;
  CPDFParsedObj* prev = &head;
  while (prev->Next != nullptr) prev = prev->Next;
  CPDFParsedObj* heldContents = nullptr;  // a /Contents string not yet decrypted
  CPDFParsedObj* heldID = nullptr;        // an /ID value whose strings are not yet decrypted
  // Strings held back are decrypted once the dictionary turns out to be one
  // whose strings are encrypted.
  auto decryptHeld = [&]() {
    if (heldContents && !IsSignatureDictionary(dict->First)) DecryptHeldString(ident, heldContents);
    if (heldID && !IsCrossReferenceStream(dict->First)) {
      if (heldID->Type() == potString) DecryptHeldString(ident, heldID);
      else if (heldID->Type() == potArray)
        for (CPDFParsedObj* s = static_cast<CPDFParsedArray*>(heldID)->First; s; s = s->Next)
          if (s->Type() == potString) DecryptHeldString(ident, s);
    }
  };
  for (;;) {
    // Key finder: move to the next key or to the end of the dictionary.
    bool haveKey = false;
    for (;;) {
      if (!SkipWhiteSpace()) break;
      std::uint8_t c = *m_Cur;
      if (c == '%') {
        if (!SkipComments()) break;
        continue;
      }
      if (c == '/') {
        haveKey = true;
        break;
      }
      if (c == '>') {
        ++m_Cur;
        if (--brackets <= 0) break;
        continue;
      }
      if (c == '<') {
        ++m_Cur;
        ++brackets;
        continue;
      }
      Log(__LINE__, "Unknown token in Dictionary!", -1, static_cast<std::int64_t>(CurrentPosition()));
      bool ended = true;
      for (int step = 0; step < 258; ++step) {
        if (!EnsureBytes(1)) break;
        if (EnsureBytes(2) && m_Cur[0] == '>' && m_Cur[1] == '>') {
          m_Cur += 2;
          brackets -= 2;
          if (brackets <= 0) break;
          continue;
        }
        if (*m_Cur == 'e' && AtKeyword("endobj", 6)) {
          Log(__LINE__, "Missing dictionary terminator!", -1, static_cast<std::int64_t>(CurrentPosition()));
          m_Cur += 6;
          break;
        }
        if (*m_Cur == '/' && m_End - m_Cur >= 2 && !IsDelimiter(m_Cur[1])) {
          ended = false;
          break;
        }
        ++m_Cur;
      }
      if (!ended) haveKey = true;
      break;
    }
    if (!haveKey) break;

    const char* key = nullptr;
    std::uint32_t keyLen = 0;
    ReadName(key, keyLen);
    if (keyLen == 1) Log(__LINE__, "Null Name object!", ident.ObjNum, static_cast<std::int64_t>(CurrentPosition()));
    if (!SkipWhiteSpace()) return ERR_READ_DICTIONARY;
    CPDFParsedObj* node = nullptr;
    const bool contentsString = m_Decrypting && m_Stream == &m_File && ident.ObjNum != m_EncryptObjNum &&
                                keyLen == 9 && std::memcmp(key, "/Contents", 9) == 0 && EnsureBytes(2) &&
                                (m_Cur[0] == '(' || (m_Cur[0] == '<' && m_Cur[1] != '<'));
    // The file identifier of a cross-reference stream is never encrypted.
    const bool idValue = m_Decrypting && m_Stream == &m_File && ident.ObjNum != m_EncryptObjNum && keyLen == 3 &&
                         std::memcmp(key, "/ID", 3) == 0;
    std::int32_t r;
    {
      // The hold lasts for this value only, also when parsing it raises: a
      // damaged value must not leave the strings read later undecrypted.
      CRestoreOnExit<bool> holdNext(m_HoldNextString, contentsString);
      CRestoreOnExit<bool> holdAll(m_HoldStrings, idValue);
      r = ParseValue(ident, prev, node, key, keyLen, false);
    }
    dict->First = head.Next;
    if (contentsString && node && node->Type() == potString) heldContents = node;
    if (idValue && node) heldID = node;
    if (r < 0) {
      decryptHeld();
      return r;
    }
    // An "endobj" in place of a value builds nothing and stays where it is:
    // the key finder meets it next and ends the dictionary with its log entries.
  }
  decryptHeld();

  std::uint32_t type = dict->Type();
  if (type == potPage || type == potPages || type == potStream) return 0;
  if (!SkipWhiteSpace() || !AtKeyword("stream", 6)) return 0;
  m_Cur += 6;
  for (;;) {
    int c = PeekByte();
    if (c < 0) return ERR_STREAM_SHORT;
    if (c != ' ') break;
    ++m_Cur;
  }
  if (!EnsureBytes(2)) return 0;
  if (*m_Cur == '\r') {
    ++m_Cur;
    if (PeekByte() == '\n') ++m_Cur;
  } else if (*m_Cur == '\n') {
    ++m_Cur;
  }
  dict->StreamOffset = CurrentPosition();
  std::int32_t length = 0;
  TSavedPosition saved;
  SavePosition(saved);
  try {
    if (!GetIntKey(dict->First, "/Length", 7, length)) {
      Log(__LINE__, "Stream contains no length key!", ident.ObjNum, static_cast<std::int64_t>(dict->StreamOffset));
      length = 0;
    }
  } catch (const DOCDRV::CDrvException& e) {
    if (IsFatalError(e.Code())) throw;
    length = 0;
  }
  RestorePosition(saved);
  if (length < 0) length = 0;
  if ((ident.Gen & GEN_IN_OBJSTREAM) != 0)
    Log(__LINE__, "Stream objects must not be stored in object streams!", ident.ObjNum,
        static_cast<std::int64_t>(dict->StreamOffset));
  else
    UseFileStream();
  if (type != potXRefSection) dict->SetType(potStream);
  dict->StreamLength = static_cast<std::uint32_t>(length);
  FixStreamLength(ident, dict);
  return 0;
}

bool CPDFFileParser::IsSignatureDictionary(CPDFParsedObj* first) {
  // /Type is optional in a signature dictionary; /ByteRange then tells it.
  if (CPDFParsedObj* type = FindKey(first, "/Type", 5)) {
    if (type->Type() != potName) return false;
    const auto* name = static_cast<CPDFParsedName*>(type);
    const std::string text(name->Text, name->Length);
    return text == "/Sig" || text == "/DocTimeStamp";
  }
  return FindKey(first, "/ByteRange", 10) != nullptr;
}

bool CPDFFileParser::IsCrossReferenceStream(CPDFParsedObj* first) {
  CPDFParsedObj* type = FindKey(first, "/Type", 5);
  if (!type || type->Type() != potName) return false;
  const auto* name = static_cast<CPDFParsedName*>(type);
  return name->Length == 5 && std::memcmp(name->Text, "/XRef", 5) == 0;
}

void CPDFFileParser::DecryptHeldString(const TObjIdent& ident, CPDFParsedObj* node) {
  auto* string = static_cast<CPDFParsedString*>(node);
  if (!string->Data || string->Length == 0) return;
  // The pool gave the string one byte more than its length: room for the
  // zero the AES unpadding writes.
  std::uint32_t plain = string->Length;
  m_Security.DecryptString(string->Data, plain, static_cast<std::int32_t>(ident.ObjNum), static_cast<std::int32_t>(ident.Gen));
  string->Length = plain;
  if (plain == 0) string->Data = nullptr;
  else string->Data[plain] = 0;
}

void CPDFFileParser::FixStreamLength(const TObjIdent& ident, CPDFParsedDict* dict) {
  std::uint64_t off = dict->StreamOffset;
  std::uint32_t len = dict->StreamLength;
  Seek(off + len);
  EnsureBytes(14);
  for (int i = 0; i < 4; ++i) {
    if (m_End - m_Cur >= i + 9 && std::memcmp(m_Cur + i, "endstream", 9) == 0) {
      m_Cur += i + 9;
      return;
    }
  }
  Log(__LINE__, "Invalid stream length!", ident.ObjNum, static_cast<std::int64_t>(off));
  // The data end at the first "endstream" after them, whatever they hold
  // before it: data may well contain "endobj" or "1 0 obj".
  const std::int64_t endstream = FindEndstream(off);
  if (endstream >= 0) {
    // The distance is counted from the data offset, so that data beginning
    // with bytes below 33 keeps them.
    std::uint64_t found = static_cast<std::uint64_t>(endstream) - off;
    if (found > 0xFFFFFFFFu) found = 0xFFFFFFFFu;
    if (found < len || found < static_cast<std::uint64_t>(len) + 100 || len == 0 || InRepairMode())
      dict->StreamLength = static_cast<std::uint32_t>(found);
    Seek(static_cast<std::uint64_t>(endstream) + 9);
    return;
  }
  // No "endstream" follows at all: rather than losing the data (a length
  // of 0), they end where the object does (its "endobj" or the next object
  // header) or with the file, without the line end before that. A declared
  // length that fits is kept: what follows it is the misspelt keyword.
  if ((ident.Gen & GEN_IN_OBJSTREAM) != 0) {
    // A stream inside an object stream has no data of its own.
    dict->StreamLength = 0;
    return;
  }
  TStreamEnd kind = TStreamEnd::EndOfFile;
  const std::int64_t hit = FindStreamEnd(off, kind);
  std::uint64_t end = hit >= 0 ? static_cast<std::uint64_t>(hit) : m_SourceSize;
  if (end > off) {
    const std::size_t back = end - off >= 2 ? 2 : 1;
    Seek(end - back);
    std::uint8_t tail[2] = {0, 0};
    if (EnsureBytes(back)) std::memcpy(tail + (2 - back), m_Cur, back);
    if (tail[1] == '\n') {
      --end;
      if (tail[0] == '\r') --end;
    } else if (tail[1] == '\r') {
      --end;
    }
  }
  const std::uint64_t available = end > off ? end - off : 0;
  if (len == 0 || len > available)
    dict->StreamLength = static_cast<std::uint32_t>(available > 0xFFFFFFFFu ? 0xFFFFFFFFu : available);
  if (hit >= 0)
    Log(__LINE__, "A stream has no endstream, it ends where its object ends!", ident.ObjNum,
        static_cast<std::int64_t>(off));
  else
    Log(__LINE__, "A stream is cut short by the end of the file!", ident.ObjNum, static_cast<std::int64_t>(off));
  Seek(hit >= 0 ? static_cast<std::uint64_t>(hit) : m_SourceSize);
}

std::int32_t CPDFFileParser::ParseArray(const TObjIdent& ident, CPDFParsedArray* array) {
  if (!EnsureBytes(1) || *m_Cur != '[') return ERR_READ_DICTIONARY;
  int depth = 0;
  CPDFParsedObj head{};
  CPDFParsedObj* prev = &head;
  for (;;) {
    int c = PeekByte();
    if (c < 0) return 0;
    if (c <= 32 || c == 0xA0) {
      ++m_Cur;
      continue;
    }
    if (c == '%') {
      std::uint64_t commentStart = CurrentPosition();
      for (;;) {
        int d = PeekByte();
        if (d < 0 || d == '\n' || d == '\r') break;
        ++m_Cur;
      }
      std::uint64_t commentEnd = CurrentPosition();
      bool endobjFollows = SkipWhiteSpace() && AtKeyword("endobj", 6);
      if (commentEnd - commentStart > 128 || endobjFollows) {
        std::int64_t hit = FindEndobjFrom(commentStart + 1);
        if (hit < 0) {
          Log(__LINE__, "Missing Array terminator!", -1, static_cast<std::int64_t>(commentStart));
          return 0;
        }
        if (static_cast<std::uint64_t>(hit) >= commentEnd) {
          Seek(commentEnd);
        } else {
          Log(__LINE__, "Comment breaks array bounds!", -1, static_cast<std::int64_t>(commentStart));
          Seek(commentStart + 1);
        }
      }
      continue;
    }
    if (c == '[' && depth == 0) {
      depth = 1;
      ++m_Cur;
      continue;
    }
    if (c == ']') {
      ++m_Cur;
      if (--depth <= 0) return 0;
      continue;
    }
    if (c == 'e') {
      if (AtKeyword("endobj", 6)) Log(__LINE__, "Missing Array terminator!", -1, static_cast<std::int64_t>(CurrentPosition()));
      return 0;
    }
    const char* key = nullptr;
    std::uint32_t keyLen = 0;
    CPDFParsedObj* node = nullptr;
    std::uint64_t before = CurrentPosition();
    std::int32_t r = ParseValue(ident, prev, node, key, keyLen, true);
    array->First = head.Next;
    if (r < 0) return r;
    if (node == nullptr && CurrentPosition() == before) ++m_Cur;  // never stall on a byte
  }
}

std::int64_t CPDFFileParser::FindEndobjFrom(std::uint64_t from) {
  // Every long comment of an array asks for the next "endobj": the comments
  // before one keyword share the answer, so that an array of many long
  // comments is not searched to its end once for each of them.
  TEndobjSeen& seen = m_EndobjSeen;
  const std::uint8_t* buffer = m_Stream->GetBuffer(0);
  if (seen.At >= 0 && seen.Stream == m_Stream && seen.Buffer == buffer && from >= seen.From &&
      from <= static_cast<std::uint64_t>(seen.At))
    return seen.At;
  Seek(from);
  const std::int64_t hit = SearchForward("endobj", 6);
  seen = TEndobjSeen{m_Stream, buffer, from, hit};
  return hit;
}

std::int32_t CPDFFileParser::ReadNumberArray(const TObjIdent& ident, CPDFParsedObj*& prevSlot,
                                             CPDFParsedObj*& outNode, const char*& key, std::uint32_t& keyLen,
                                             double first, double second, bool bothInts) {
  std::vector<double> run;
  run.push_back(first);
  run.push_back(second);
  bool allInts = bothInts;
  auto emitPacked = [&]() {
    std::uint32_t n = static_cast<std::uint32_t>(run.size());
    CPDFParsedObj* node;
    if (allInts) {
      auto* data = static_cast<std::int32_t*>(m_IntPool.Alloc(sizeof(std::int32_t) * n));
      for (std::uint32_t i = 0; i < n; ++i) data[i] = static_cast<std::int32_t>(run[i]);
      node = NewIntArray(prevSlot, key, keyLen, data, n);
    } else {
      auto* data = static_cast<float*>(m_NumberPool.Alloc(sizeof(float) * n));
      for (std::uint32_t i = 0; i < n; ++i) data[i] = static_cast<float>(run[i]);
      node = NewRealArray(prevSlot, key, keyLen, data, n);
    }
    prevSlot = node;
    outNode = node;
  };
  // Integers arrive as doubles, which hold every 32-bit value exactly: a
  // run of 32-bit integers is packed without loss.
  for (;;) {
    if (!SkipWhiteSpace()) return ERR_READ_FILE;
    std::uint8_t c = *m_Cur;
    if (c == ']') break;
    if (c == 'R') {
      std::size_t n = run.size();
      std::uint32_t objNum = RunNumber(run[n - 2]);
      std::uint32_t gen = RunNumber(run[n - 1]);
      TSavedPosition saved;
      SavePosition(saved);
      std::uint32_t target = objNum, targetGen = gen;
      std::int32_t r = SeekObjectValue(target, targetGen);
      bool replaced = false;
      bool valueIsInt = false;
      std::int64_t iv = 0;
      float fv = 0;
      if (r == 0 && SkipWhiteSpace() && CanStartNumber(*m_Cur)) replaced = ReadNumber(valueIsInt, iv, fv);
      if (r < -1) return r;
      RestorePosition(saved);
      ++m_Cur;  // the 'R'
      if (replaced) {
        run.pop_back();
        run.pop_back();
        run.push_back(valueIsInt ? static_cast<double>(iv) : static_cast<double>(fv));
        allInts = allInts && valueIsInt && Fits32(iv);
        continue;
      }
      for (std::size_t i = 0; i + 2 < n; ++i) {
        // Only integers are converted to int: a real beyond its range would not fit.
        CPDFParsedObj* node = NewNumber(prevSlot, key, keyLen, allInts,
                                        allInts ? static_cast<std::int32_t>(run[i]) : 0, static_cast<float>(run[i]));
        prevSlot = node;
        outNode = node;
      }
      CPDFParsedObj* ref = NewReference(prevSlot, key, keyLen, objNum, gen);
      prevSlot = ref;
      outNode = ref;
      return 0;
    }
    if (!CanStartNumber(c)) break;
    bool isInt = false;
    std::int64_t iv = 0;
    float fv = 0;
    if (!ReadNumber(isInt, iv, fv)) break;
    run.push_back(isInt ? static_cast<double>(iv) : static_cast<double>(fv));
    allInts = allInts && isInt && Fits32(iv);
  }
  emitPacked();
  return 0;
}

bool CPDFFileParser::ReadObjHeader(std::uint32_t& objNum, std::uint32_t& gen, bool checkNumber) {
  std::uint32_t n = 0, g = 0;
  if (!ReadUInt(n) || !SkipWhiteSpace() || !ReadUInt(g) || !SkipWhiteSpace()) return false;
  if (!EnsureBytes(3) || std::memcmp(m_Cur, "obj", 3) != 0) return false;
  m_Cur += 3;
  if (n >= EntryCount()) n = 0;
  if (checkNumber && n != objNum) return false;
  objNum = n;
  gen = g;
  return SkipWhiteSpace();
}

bool CPDFFileParser::ReadRefToken(std::uint32_t& objNum, std::uint32_t& gen) {
  std::uint64_t start = CurrentPosition();
  std::uint32_t n = 0, g = 0;
  if (ReadUInt(n) && SkipWhiteSpace() && ReadUInt(g) && SkipWhiteSpace() && *m_Cur == 'R') {
    ++m_Cur;
    objNum = n >= EntryCount() ? 0 : n;
    gen = g;
    return true;
  }
  Seek(start);
  return false;
}

std::int32_t CPDFFileParser::SeekObjectValue(std::uint32_t& objNum, std::uint32_t& gen) {
  if (objNum >= EntryCount()) return -1;
  CDepthGuard depth(m_ResolveDepth, MAX_RESOLVE_DEPTH);
  if (!depth.Ok()) return -1;
  const TXRefEntry& e = m_Entries[objNum];
  std::uint32_t kind = e.KindDetail & XREF_KIND_MASK;
  if (kind == XREF_IN_USE) {
    if (e.Offset == 0) return -1;
    UseFileStream();
    Seek(e.Offset);
    std::uint32_t n = 0, g = 0;
    if (!ReadObjHeader(n, g, false)) {
      Log(__LINE__, "Invalid object offset!", objNum, static_cast<std::int64_t>(CurrentPosition()));
      SkipWhiteSpace();
      if (!ReadObjHeader(n, g, false)) return ERR_READ_FILE;
    }
    for (int hops = 0;; ++hops) {
      std::uint32_t m = 0, mg = 0;
      if (!ReadRefToken(m, mg)) return 0;
      if (hops >= MAX_REDIRECTIONS || m == 0 || m_Entries[m].Offset == 0 ||
          (m_Entries[m].KindDetail & XREF_KIND_MASK) != XREF_IN_USE)
        return -1;
      Seek(m_Entries[m].Offset);
      if (!ReadObjHeader(n, g, false)) return ERR_READ_OBJECT;
    }
  }
  if (kind == XREF_COMPRESSED && e.ObjNum < EntryCount()) {
    gen |= GEN_IN_OBJSTREAM;
    std::int32_t r = SeekCompressedObject(m_Entries[objNum], objNum);
    if (r == 0) return 0;
    if (IsFatalError(r)) return r;
    return -1;
  }
  return -1;
}

} // namespace Tarvoni
