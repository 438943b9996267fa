// Opening a damaged file by scanning it once from start to end: object
// headers give object positions, trailers and /Root dictionaries become
// cross-reference sections. Values are stepped over without building nodes.

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "tarvoni/reader/pdf_file_parser.h"
#include "tarvoni/reader/pdf_lexer_chars.h"
#include "tarvoni/reader/pdf_reader_guards.h"

namespace Tarvoni {

// Rebuilds the entry table and section list in one pass and hands them to FinishOpen. ScanFile
// drives the pass and picks a step by the next byte; ScanDictionary reports what a dictionary
// holds and gets past its stream, while the Skip methods call each other to get over values. They
// all share one cursor, m_Cur within a window ending at m_End, so a lookup made on the way must
// put the position back. Reset and the source size come before the scan, and cross-reference
// streams are read only after it. Negative results are error codes, and exceptions are turned into
// codes here.
std::int32_t CPDFFileParser::OpenByScanning(bool ownerPassword, const char* password, std::int32_t opt1,
                                            std::int32_t opt2) {
  try {
    // This one flag has to outlive Reset, so it is picked out first and put back together with the
    // repair flag.
    std::uint32_t keep = m_Flags & FLAG_SECURITY_COPIED;
    Reset();
    m_Flags = keep | FLAG_REPAIR;
    m_SourceSize = static_cast<std::uint64_t>(m_File.GetLength());
    std::int32_t r = CheckHeader("%PDF-");
    if (r < 0) return r;
    r = ScanFile();
    if (r < 0) return r;
    // 2 means the last sign of a cross-reference met was a /Root dictionary and not an "xref"
    // keyword, so the sections' streams still have to be decoded. Sections without stream data are
    // passed over.
    if (r == 2) {
      for (CPDFXRefSection* s = m_LastSection; s != nullptr; s = s->Link) {
        if (!s->HasStreamData()) continue;
        std::int32_t size = 0;
        if (!GetIntKey(s->First, "/Size", 5, size)) return ERR_READ_TRAILER;
        // The table is made large enough before ReadXRefStream fills it; it is never shrunk to a
        // smaller /Size.
        if (size > 0 && static_cast<std::uint32_t>(size) > EntryCount()) GrowEntries(static_cast<std::uint32_t>(size));
        r = ReadXRefStream(s);
        if (r < 0) return r;
      }
    }
    r = FinishOpen(ownerPassword, password, opt1, opt2);
    return r > 0 ? 0 : r;
  } catch (const DOCDRV::CDrvException& e) {
    return e.Code();
  } catch (const std::bad_alloc&) {
    return ERR_OUT_OF_MEMORY;
  } catch (...) {
    return ERR_UNKNOWN;
  }
}

// Returns 0 or 2, or a negative code. The value is overwritten as the scan goes on, so the last
// "xref" keyword or /Root dictionary in the file decides it.
std::int32_t CPDFFileParser::ScanFile() {
  m_Flags |= FLAG_TRAILERS_REVERSED;
  std::int32_t result = 0;
  std::uint64_t lastNumber = 0;
  std::uint32_t lastObjNum = 0;  // the object whose header was met last
  for (;;) {
    int c = PeekByte();
    if (c < 0) break;
    switch (c) {
      case '%':
        if (!SkipComments()) return result;
        break;
      case '(':
        // Strings are passed as a whole, so text such as "(1 0 obj)" cannot register an object.
        SkipString();
        break;
      case '[':
        SkipArray();
        break;
      case '/':
      case 'e':
        // Taking the whole token keeps the digits of a name such as /F1 from being read as a
        // number, which would also move lastNumber.
        SkipToken();
        break;
      case '<': {
        EnsureBytes(2);
        if (m_End - m_Cur < 2 || m_Cur[1] != '<') {
          SkipString();
          break;
        }
        // The end of the data inside a dictionary's "endobj" search ends
        // the scan with its code.
        const std::int32_t found = ScanDictionary();
        // The stream belongs to the last registered header; 0 means there was none yet. Comparing
        // with the back of the list keeps one number from being entered twice in a row, and the
        // list stays in file order.
        if ((found & SCAN_IS_OBJSTM) != 0 && lastObjNum != 0 &&
            (m_ScannedObjStreams.empty() || m_ScannedObjStreams.back() != lastObjNum))
          m_ScannedObjStreams.push_back(lastObjNum);
        if ((found & SCAN_HAS_ROOT) != 0) {
          TSavedPosition after;
          // ReadSectionObject goes back to lastNumber and moves the cursor; restoring the position
          // lets the scan go on behind the dictionary instead of meeting it again.
          SavePosition(after);
          CPDFXRefSection* section = nullptr;
          // A /Root dictionary is read as the body of the object whose
          // number was met last; one that is no object's body there ends
          // the scan with the code of that read.
          const std::int32_t r = ReadSectionObject(lastNumber, &section);
          if (r < 0) return r;
          result = 2;
          RestorePosition(after);
        }
        break;
      }
      case 't':
        if (AtKeyword("trailer", 7)) {
          m_Cur += 7;
          if (SkipWhiteSpace() && EnsureBytes(2) && m_Cur[0] == '<' && m_Cur[1] == '<') {
            CPDFXRefSection* section = NewXRefSection(0, 0);
            // A trailer dictionary that cannot be parsed ends the scan with
            // the parser's code.
            const std::int32_t r = ParseDictionary(TObjIdent{0, 0}, section);
            if (r < 0) return r;
            TSavedPosition after;
            // Saved after parsing and before the /Size lookup, so the scan continues behind the
            // trailer wherever the lookup leaves the cursor.
            SavePosition(after);
            std::int32_t size = 0;
            if (GetIntKey(section->First, "/Size", 5, size) && size > 0 &&
                static_cast<std::uint32_t>(size) >= EntryCount())
              GrowEntries(static_cast<std::uint32_t>(size));
            RestorePosition(after);
          }
        } else {
          // This also protects "startxref": its 's' is dropped by the default case, then
          // "tartxref" goes as one token, so the "xref" in it never resets the result.
          SkipToken();
        }
        break;
      case 'x':
        if (AtKeyword("xref", 4)) {
          result = 0;
          m_Cur += 4;
        } else {
          SkipToken();
        }
        break;
      default:
        if (IsDigit(static_cast<std::uint8_t>(c))) {
          // The offset of an entry is that of the first digit of the object number. For "12 0 obj"
          // it points at the '1', so it is taken before ReadUInt moves on.
          std::uint64_t p = CurrentPosition();
          lastNumber = p;
          std::uint32_t n = 0, g = 0;
          if (!ReadUInt(n)) {
            if (m_Cur < m_End) ++m_Cur;  // at the end of the data the digits are used up
            break;
          }
          // A header needs white space after both numbers. Each failed test leaves the cursor
          // behind what was read, so the loop always advances; for "1.5" the ".5" is taken up by
          // the branch for signs and points.
          if (m_Cur == m_End || !IsWhiteByte(*m_Cur)) break;
          if (!SkipWhiteSpace() || !IsDigit(*m_Cur)) break;
          if (!ReadUInt(g)) break;
          if (m_Cur == m_End || !IsWhiteByte(*m_Cur)) break;
          if (!SkipWhiteSpace() || !AtKeyword("obj", 3)) break;
          m_Cur += 3;
          const bool beyond = n >= EntryCount();
          // Growing in steps of 1,000 avoids a resize for each new object: with 5 entries, object
          // 7 asks for 1,007. The sum is made in 64 bits, so a number near the 32-bit limit does
          // not wrap.
          if (beyond) GrowEntries(static_cast<std::uint64_t>(n) + 1000);
          if (TXRefEntry* e = RegisterEntry(n)) {
            // The count runs 1,000 past the number, as the array would.
            if (beyond) m_Entries.ExtendCount(std::min<std::size_t>(static_cast<std::size_t>(n) + 1000, MAX_ENTRIES));
            // A later header with the same number overwrites the earlier one, so the last
            // definition in the file wins.
            e->Offset = p;
            e->ObjNum = n;
            e->KindDetail = XREF_IN_USE;
            lastObjNum = n;
          }
        } else if (c == '+' || c == '-' || c == '.') {
          // Signed numbers never start an object header.
          lastNumber = CurrentPosition();
          // The digits after the sign are used up here; otherwise "-12 0 obj" would register
          // object 12.
          ++m_Cur;
          for (;;) {
            int d = PeekByte();
            if (d < 0 || !(IsDigit(static_cast<std::uint8_t>(d)) || d == '.')) break;
            ++m_Cur;
          }
        } else {
          ++m_Cur;
        }
        break;
    }
  }
  return result;
}

// Expects the cursor on "<<" and returns the SCAN_ bits found, also when the dictionary breaks
// off.
std::int32_t CPDFFileParser::ScanDictionary() {
  std::int32_t result = 0;
  CDepthGuard depth(m_Nesting, MAX_NESTING);
  m_Cur += 2;
  // Counts the '>' still due, two for each "<<". The first '>' lowers 2 to 1, and the second finds
  // 1 and ends the dictionary. Dictionaries that are values are normally consumed by SkipValue and
  // do not reach this count.
  int counter = 2;
  bool knownLength = false;
  std::uint32_t length = 0;
  auto searchEndobj = [this]() {
    if (SearchForward("endobj", 6) < 0) Raise(ERR_READ_FILE);
    m_Cur += 6;
  };
  for (;;) {
    if (!SkipWhiteSpace()) return result;
    std::uint8_t c = *m_Cur;
    if (c == '%') {
      if (!SkipComments()) return result;
      continue;
    }
    if (c == '<') {
      EnsureBytes(2);
      if (m_End - m_Cur >= 2 && m_Cur[1] == '<') {
        counter += 2;
        m_Cur += 2;
      } else {
        SkipString();
      }
      continue;
    }
    if (c == '>') {
      ++m_Cur;
      if (counter <= 1) break;
      --counter;
      continue;
    }
    if (c == '/') {
      if (AtKeyword("/Length", 7)) {
        m_Cur += 7;
        SkipWhiteSpace();
        std::uint32_t v = 0;
        if (m_Cur < m_End && IsDigit(*m_Cur) && ReadUInt(v)) {
          knownLength = true;
          length = v;
          std::uint64_t afterFirst = CurrentPosition();
          std::uint32_t g = 0;
          // Tells a length from a reference: "/Length 12 0 R" leaves the length unknown, since the
          // object may not have been found yet, while "/Length 12 /Type" goes back to just after
          // the 12.
          if (SkipWhiteSpace() && IsDigit(*m_Cur) && ReadUInt(g) && SkipWhiteSpace() && *m_Cur == 'R') {
            ++m_Cur;
            knownLength = false;
            length = 0;
          } else {
            Seek(afterFirst);
          }
        } else {
          SkipValue();
        }
        continue;
      }
      if (AtKeyword("/Root", 5)) {
        result |= SCAN_HAS_ROOT;
        // The value is not skipped. A reference starts with a digit, so the next round runs to the
        // first "endobj" and returns with the bit set.
        m_Cur += 5;
        continue;
      }
      // Tested while the cursor is still on the key, as SkipToken moves past it.
      bool typeKey = AtKeyword("/Type", 5);
      SkipToken();
      std::uint64_t afterKey = CurrentPosition();
      // Object streams are noted: the form-data reader registers the
      // objects inside them after its scan.
      if (typeKey && AtKeyword("/ObjStm", 7)) result |= SCAN_IS_OBJSTM;
      SkipValue();
      bool ok = SkipWhiteSpace() && SkipComments() && EnsureBytes(2) && (*m_Cur == '>' || *m_Cur == '/');
      if (!ok) {
        Log(__LINE__, "Dictionary contains invalid data!", -1, static_cast<std::int64_t>(CurrentPosition()));
        // Goes back to the key because SkipValue may already have run past the "endobj" that
        // closes this object.
        Seek(afterKey);
        if (SearchForward("endobj", 6) < 0) {
          Log(__LINE__, "File ends in an open dictionary!", -1, static_cast<std::int64_t>(CurrentPosition()));
          return result;
        }
        m_Cur += 6;
        return result;
      }
      continue;
    }
    searchEndobj();
    return result;
  }

  // Stream data after the dictionary is stepped over.
  if (!SkipWhiteSpace() || !AtKeyword("stream", 6)) return result;
  m_Cur += 6;
  while (PeekByte() == ' ') ++m_Cur;
  int c = PeekByte();
  if (c == '\r') {
    ++m_Cur;
    if (PeekByte() == '\n') ++m_Cur;
  } else if (c == '\n') {
    ++m_Cur;
  }
  std::uint64_t dataStart = CurrentPosition();
  // A length reaching past the end of the file is wrong, and the end of the data is searched for
  // instead.
  if (knownLength && dataStart + length > m_SourceSize) knownLength = false;
  if (knownLength) {
    Seek(dataStart + length);
    EnsureBytes(10);
    // The length is believed only if "endstream" stands right at its end or one byte later, which
    // allows for a single line end. Otherwise the search starts again from the beginning of the
    // data.
    for (int i = 0; i < 2; ++i) {
      if (m_End - m_Cur >= i + 9 && std::memcmp(m_Cur + i, "endstream", 9) == 0) {
        m_Cur += i + 9;
        return result;
      }
    }
    Seek(dataStart);
    SkipWhiteSpace();
  } else {
    Seek(dataStart);
  }
  // The data end at the first "endstream" after them, whatever they hold
  // before it: data may well contain "endobj" or "1 0 obj", and taking those
  // for real ones would let bytes of a stream replace the file's objects.
  const std::int64_t endstream = FindEndstream(CurrentPosition());
  if (endstream >= 0) {
    Seek(static_cast<std::uint64_t>(endstream) + 9);
    return result;
  }
  // Without any "endstream" the data end where the object does.
  TStreamEnd kind = TStreamEnd::EndOfFile;
  const std::int64_t hit = FindStreamEnd(CurrentPosition(), kind);
  // An "endstream" is consumed, any other end is left for the scan to read, and with no end at all
  // the rest of the file counts as data.
  if (hit < 0) Seek(m_SourceSize);
  else Seek(static_cast<std::uint64_t>(hit) + (kind == TStreamEnd::EndStream ? 9 : 0));
  return result;
}

// Steps over one value. At a byte that starts none, such as '>' or ']', the cursor stays there and
// the caller decides.
void CPDFFileParser::SkipValue() {
  for (;;) {
    if (!SkipWhiteSpace()) return;
    std::uint8_t c = *m_Cur;
    if (c == '%') {
      if (!SkipComments()) return;
      continue;
    }
    if (c == '(') {
      SkipString();
      return;
    }
    if (c == '/' || c == 'f' || c == 'n' || c == 't') {
      SkipToken();
      return;
    }
    if (c == '<') {
      EnsureBytes(2);
      if (m_End - m_Cur >= 2 && m_Cur[1] == '<')
        SkipDictionary();
      else
        SkipString();
      return;
    }
    if (c == '[') {
      SkipArray();
      return;
    }
    if (!CanStartNumber(c)) return;
    // A number; an integer, white space, a second number and white space
    // make a reference whose 'R' is stepped over.
    bool integer = true;
    if (c == '+' || c == '-') ++m_Cur;
    for (;;) {
      int d = PeekByte();
      if (d == '.') integer = false;
      if (d < 0 || !(IsDigit(static_cast<std::uint8_t>(d)) || d == '.')) break;
      ++m_Cur;
    }
    if (!integer || m_Cur == m_End || !IsWhiteByte(*m_Cur)) return;
    std::uint64_t afterFirst = CurrentPosition();
    if (!SkipWhiteSpace() || !IsDigit(*m_Cur)) {
      Seek(afterFirst);
      return;
    }
    while (PeekByte() >= 0 && IsDigit(*m_Cur)) ++m_Cur;
    if (m_Cur < m_End && IsWhiteByte(*m_Cur) && SkipWhiteSpace() && *m_Cur == 'R') {
      ++m_Cur;
      return;
    }
    // Not a reference: of "12 0 /K" only the 12 is consumed, so the second number is left for the
    // caller.
    Seek(afterFirst);
    return;
  }
}

void CPDFFileParser::SkipDictionary() {
  // SkipDictionary, SkipValue and SkipArray recurse into each other; the shared m_Nesting bounds
  // how deep hostile or broken input can drive the stack.
  CDepthGuard depth(m_Nesting, MAX_NESTING);
  if (!depth.Ok()) {
    if (SearchForward("endobj", 6) < 0) Raise(ERR_READ_FILE);
    return;
  }
  m_Cur += 2;
  int counter = 2;
  for (;;) {
    if (!SkipWhiteSpace()) return;
    std::uint8_t c = *m_Cur;
    if (c == '%') {
      if (!SkipComments()) return;
    } else if (c == '/') {
      SkipToken();
      SkipValue();
    } else if (c == '>') {
      ++m_Cur;
      if (counter <= 1) return;
      --counter;
    } else if (c == '<' && EnsureBytes(2) && m_Cur[1] == '<') {
      counter += 2;
      m_Cur += 2;
    } else {
      // Something other than a key where a key is due means the dictionary is broken, so skipping
      // resumes after the object's end.
      if (SearchForward("endobj", 6) < 0) Raise(ERR_READ_FILE);
      m_Cur += 6;
      return;
    }
  }
}

void CPDFFileParser::SkipArray() {
  CDepthGuard guard(m_Nesting, MAX_NESTING);
  // Nested arrays are only counted, not recursed into, so "[[1] 2]" goes 1, 2, 1, 0 and returns at
  // the last bracket.
  int depth = 0;
  for (;;) {
    int c = PeekByte();
    if (c < 0) return;
    switch (c) {
      case '[':
        ++depth;
        ++m_Cur;
        break;
      case ']':
        ++m_Cur;
        if (--depth <= 0) return;
        break;
      case '%':
        while (PeekByte() >= 0 && *m_Cur != '\n' && *m_Cur != '\r') ++m_Cur;
        break;
      case '/':
        SkipToken();
        break;
      case '(':
        SkipString();
        break;
      case '<':
        EnsureBytes(2);
        if (m_End - m_Cur >= 2 && m_Cur[1] == '<') {
          if (!guard.Ok()) {
            // At the nesting limit only the "<<" is dropped and the contents are walked as if they
            // were array items.
            m_Cur += 2;
          } else {
            SkipDictionary();
          }
        } else {
          SkipString();
        }
        break;
      default:
        ++m_Cur;
        break;
    }
  }
}

void CPDFFileParser::SkipString() {
  int c = PeekByte();
  if (c == '(') {
    ++m_Cur;
    int depth = 1;
    for (;;) {
      int d = PeekByte();
      if (d < 0) return;
      ++m_Cur;
      if (d == '\\') {
        // The byte after a backslash is dropped unseen, so in "(a\)b)" the first ')' does not
        // close the string.
        if (PeekByte() >= 0) ++m_Cur;
      } else if (d == '(') {
        ++depth;
      } else if (d == ')') {
        if (--depth == 0) return;
      }
    }
  }
  if (c == '<') {
    ++m_Cur;
    for (;;) {
      int d = PeekByte();
      if (d < 0) return;
      ++m_Cur;
      if (d == '>') return;
    }
  }
  // Any other byte is consumed too, so a caller's loop cannot stand still.
  if (c >= 0) ++m_Cur;
}

} // namespace Tarvoni
