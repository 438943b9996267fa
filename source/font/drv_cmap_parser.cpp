/*
 * Reads the text of a CMap into code space ranges with their entries, notdef ranges and header
 * values. ParseCMap sets up a TParse cursor, whose Run gathers names, a number and a string as
 * operands until Operator meets the keyword that uses them. Block reads the mapping blocks and
 * places entries through RangeForCode, RangeForSpan and AddEntry. At usecmap a second parser loads
 * the parent, and its tables are taken over before the child's later entries are added. Finish
 * then fills in missing header values, drops empty ranges and computes the code lengths that
 * decoding relies on.
 */
#include "font/drv_cmap_parser.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>

#include "font/drv_font_stream.h"
#include "foundation/drv_crc32.h"

namespace DRV_FONT {

namespace {

// usecmap chains of real CMaps are two or three deep; a longer chain is a
// loop or damage.
constexpr std::uint32_t kMaxParentDepth = 16;

bool IsWhite(std::uint8_t c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == 0; }
bool IsDelimiter(std::uint8_t c) noexcept {
  return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' ||
         c == '/' || c == '%';
}
bool IsHexDigit(std::uint8_t c) noexcept {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// Expects a checked hex digit. Setting bit 0x20 folds upper to lower case: 'B' is 0x42, becomes
// 0x62 and gives 11.
std::uint32_t HexValue(std::uint8_t c) noexcept {
  return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10u;
}

// Uses malloc because the text fields are released with free. A failed allocation throws.
char* DupText(const char* text, std::size_t len) {
  char* s = static_cast<char*>(std::malloc(len + 1));
  if (!s) Throw(DOCDRV::E_OUT_OF_MEMORY);
  if (len) std::memcpy(s, text, len);
  s[len] = 0;
  return s;
}

// Takes ownership of value, which may be null. It must not be the pointer already in field, since
// that is freed first.
void ReplaceText(char*& field, char* value) noexcept {
  std::free(field);
  field = value;
}

}  // namespace

std::uint32_t CMapNameKey(const char* text, std::uint32_t* state) noexcept {
  // The engine's case-insensitive name key, so that keys made here match the
  // CMap catalogue's.
  std::uint32_t local = 0xFFFFFFFFu;
  // One state can run through several calls: TakeHeader and Finish send the registry and then the
  // ordering through it to get a single collection key. A null text leaves the state alone and,
  // without a state, gives key 0.
  std::uint32_t& running = state ? *state : local;
  if (!text) return ~running;
  return DOCDRV::CRC32Str(running, DOCDRV::crcNoCase, text);
}

CCMapNode::~CCMapNode() {
  std::free(Program);
  std::free(CMapName);
  std::free(Ordering);
  std::free(Registry);
}

TCMapHeader::~TCMapHeader() {
  std::free(UseCMapName);
  std::free(CMapName);
  std::free(NeededResource);
  std::free(BeginResource);
  std::free(Title);
  std::free(Ordering);
  std::free(Registry);
}

CCMapParser::CCMapParser() noexcept {
  m_Ranges.AllocBy = 10;
  m_NotDefs.AllocBy = 10;
}

CCMapParser::~CCMapParser() {
  FreeTables();
  FreeTexts();
  CCMapNode* node = m_NodeHead;
  while (node) {
    CCMapNode* next = node->Next;
    delete node;
    node = next;
  }
}

// Ranges are separate heap objects, while the Values of their entries point into m_ValuePool, so
// both go together. m_LastRange would otherwise point at a deleted range.
void CCMapParser::FreeTables() noexcept {
  for (std::uint32_t i = 0; i < m_Ranges.Count; ++i) delete m_Ranges.Items[i];
  m_Ranges.Free();
  m_NotDefs.Free();
  m_ValuePool.Clear();
  m_LastRange = nullptr;
}

// Nulling the pointers lets Reset and later the destructor run this without freeing a text twice.
void CCMapParser::FreeTexts() noexcept {
  for (char** t : {&m_CMapName, &m_NeededResource, &m_BeginResource, &m_Title, &m_IncludedResource, &m_Ordering,
                   &m_Registry, &m_UseCMapName}) {
    std::free(*t);
    *t = nullptr;
  }
}

// Readies the parser for another stream: clearing the flags removes cmfConsumed, which would make
// ParseCMap return at once. Supplement -1 marks it as not given. Kept program nodes stay in the
// list.
void CCMapParser::Reset() {
  FreeTables();
  FreeTexts();
  m_CIDCount = 0;
  m_CMapType = 1;
  m_CMapVersion = 1.0f;
  m_Version = 1.0f;
  m_Flags = 0;
  m_DictDepth = 0;
  m_BlockDepth = 0;
  m_MaxCodeLength = 0;
  m_MinCodeLength = 0xFFFFFFFFu;
  m_Supplement = -1;
  m_WMode = 0;
}

// Moves the tables of a parsed parent into this parser. Ranges held here before are deleted. The
// parent's nodes are appended, so the kept programs run from child to ancestor. The pool has to
// move with the ranges, whose entries point into it.
void CCMapParser::TakeTables(CCMapParser& source) noexcept {
  if (source.m_NodeHead) {
    if (m_NodeTail) m_NodeTail->Next = source.m_NodeHead;
    else m_NodeHead = source.m_NodeHead;
    m_NodeTail = source.m_NodeTail;
    source.m_NodeHead = source.m_NodeTail = nullptr;
  }
  for (std::uint32_t i = 0; i < m_Ranges.Count; ++i) delete m_Ranges.Items[i];
  m_Ranges.TakeFrom(source.m_Ranges);
  m_NotDefs.TakeFrom(source.m_NotDefs);
  source.m_ValuePool.MoveTo(m_ValuePool);
  m_LastRange = nullptr;
  source.m_LastRange = nullptr;
}

// Hands the header texts to e without copying. The keys are computed first, while the texts are
// still here, and the members are nulled afterwards so that FreeTexts does not free what e now
// owns.
void CCMapParser::TakeHeader(TCMapHeader& e) noexcept {
  e.NameKey = CMapNameKey(m_CMapName);
  std::uint32_t state = 0xFFFFFFFFu;
  CMapNameKey(m_Registry, &state);
  e.CollectionKey = CMapNameKey(m_Ordering, &state);
  ReplaceText(e.UseCMapName, m_UseCMapName);
  ReplaceText(e.CMapName, m_CMapName);
  ReplaceText(e.NeededResource, m_NeededResource);
  ReplaceText(e.BeginResource, m_BeginResource);
  ReplaceText(e.Title, m_Title);
  ReplaceText(e.Ordering, m_Ordering);
  ReplaceText(e.Registry, m_Registry);
  m_UseCMapName = m_CMapName = m_NeededResource = m_BeginResource = m_Title = m_Ordering = m_Registry = nullptr;
  e.CIDCount = m_CIDCount;
  e.CMapType = m_CMapType;
  e.CMapVersion = m_CMapVersion;
  e.Version = m_Version;
  e.Supplement = m_Supplement;
  e.WMode = m_WMode;
}

// The memory belongs to the pool and is released by FreeTables, so entries do not free their
// values. An empty list still gets room for one value, so the pool is not asked for 0 bytes.
std::uint16_t* CCMapParser::PoolValues(const std::uint16_t* values, std::uint32_t count) {
  std::uint16_t* v = static_cast<std::uint16_t*>(m_ValuePool.Alloc(static_cast<std::uint32_t>(sizeof(std::uint16_t) * (count ? count : 1))));
  std::memcpy(v, values, sizeof(std::uint16_t) * count);
  return v;
}

// ---------------------------------------------------------------------------
// The cursor state of one parse.

struct CCMapParser::TParse {
  CCMapParser& cm;
  ICMapCatalogue* catalogue;
  const std::uint8_t* p;
  const std::uint8_t* end;
  bool headerOnly;
  // Pending names as pointers into the program text, with their slash and without a terminator.
  // The value of pending tells how many slots are in use.
  const std::uint8_t* names[3] = {nullptr, nullptr, nullptr};
  std::uint32_t nameLen[3] = {0, 0, 0};
  int pending = 0;
  bool hasNumber = false;
  float number = 0.0f;
  // The last literal string, owned here until KeyDefinition moves it into the parser or frees it,
  // or a newer string replaces it.
  char* str = nullptr;
  std::uint32_t strLen = 0;
  bool done = false;

  TParse(CCMapParser& c, ICMapCatalogue* cat, const std::uint8_t* begin, const std::uint8_t* stop, bool header)
      : cm(c), catalogue(cat), p(begin), end(stop), headerOnly(header) {}
  ~TParse() { std::free(str); }
  TParse(const TParse&) = delete;
  TParse& operator=(const TParse&) = delete;

  [[noreturn]] static void Fail() { Throw(E_ERR_LOADING_CMAP); }

  void SkipWhite() noexcept {
    while (p < end && IsWhite(*p)) ++p;
  }
  void SkipLine() noexcept {
    while (p < end && *p != '\n' && *p != '\r') ++p;
    SkipWhite();
  }
  // Skips white space and comments (inside blocks and dictionaries).
  void SkipWhiteAndComments() noexcept {
    for (;;) {
      SkipWhite();
      if (p < end && *p == '%') {
        while (p < end && *p != '\n' && *p != '\r') ++p;
        continue;
      }
      return;
    }
  }
  // Gives 0 on white space or a delimiter; SkipToken then steps over one character so that the
  // parse moves on.
  std::size_t TokenLength() const noexcept {
    const std::uint8_t* q = p;
    while (q < end && !IsWhite(*q) && !IsDelimiter(*q)) ++q;
    return static_cast<std::size_t>(q - p);
  }
  // Matches whole words, so begin is not found in begincmap. The comparison with end comes first
  // because p[n] must not be read there.
  bool IsWord(const char* word) const noexcept {
    std::size_t n = std::strlen(word);
    if (static_cast<std::size_t>(end - p) < n || std::memcmp(p, word, n) != 0) return false;
    return p + n == end || IsWhite(p[n]) || IsDelimiter(p[n]);
  }
  void DropNames() noexcept { pending = 0; }
  void DropNumber() noexcept { hasNumber = false; }
  bool NameIs(int i, const char* text) const noexcept {
    return std::strlen(text) == nameLen[i] && std::memcmp(names[i], text, nameLen[i]) == 0;
  }
  std::int32_t Int() const noexcept {
    if (!std::isfinite(number) || number > 2147483647.0f || number < -2147483648.0f) return 0;
    return static_cast<std::int32_t>(number);
  }

  // A literal string, escapes and octal codes applied; null when unreadable.
  char* ReadLiteral(std::uint32_t& len) {
    // p must stand on the opening bracket. It moves past the closing one on success and stays put
    // on failure. Balanced inner brackets are kept as text: (a(b)c) gives a(b)c.
    const std::uint8_t* q = p + 1;
    int depth = 1;
    // Upper bound of the decoded length: the raw length.
    char* out = static_cast<char*>(std::malloc(static_cast<std::size_t>(end - p) + 1));
    if (!out) Throw(DOCDRV::E_OUT_OF_MEMORY);
    std::uint32_t n = 0;
    while (q < end) {
      std::uint8_t c = *q++;
      if (c == '\\') {
        if (q >= end) break;
        c = *q++;
        switch (c) {
          case 'n': out[n++] = '\n'; break;
          case 'r': out[n++] = '\r'; break;
          case 't': out[n++] = '\t'; break;
          case 'b': out[n++] = '\b'; break;
          case 'f': out[n++] = '\f'; break;
          case '\r': if (q < end && *q == '\n') ++q; break;
          case '\n': break;
          default:
            if (c >= '0' && c <= '7') {
              std::uint32_t v = c - '0';
              // Takes up to two more octal digits: \101 runs through 1, 8 and 65, the letter A.
              // Larger values are cut to one byte, so \777 gives 255.
              for (int k = 0; k < 2 && q < end && *q >= '0' && *q <= '7'; ++k) v = v * 8 + (*q++ - '0');
              out[n++] = static_cast<char>(v & 0xFF);
            } else {
              out[n++] = static_cast<char>(c);
            }
        }
        continue;
      }
      if (c == '(') ++depth;
      if (c == ')' && --depth == 0) {
        out[n] = 0;
        len = n;
        p = q;
        return out;
      }
      out[n++] = static_cast<char>(c);
    }
    std::free(out);
    return nullptr;
  }

  // A hexadecimal string as bytes; null when unreadable.
  char* ReadHexBytes(std::uint32_t& len) {
    const std::uint8_t* q = p + 1;
    char* out = static_cast<char*>(std::malloc(static_cast<std::size_t>(end - p) / 2 + 2));
    if (!out) Throw(DOCDRV::E_OUT_OF_MEMORY);
    std::uint32_t n = 0, digits = 0, acc = 0;
    while (q < end && *q != '>') {
      if (IsHexDigit(*q)) {
        acc = acc << 4 | HexValue(*q);
        if (++digits == 2) {
          out[n++] = static_cast<char>(acc);
          digits = acc = 0;
        }
      } else if (!IsWhite(*q)) {
        std::free(out);
        return nullptr;
      }
      ++q;
    }
    if (q >= end) {
      std::free(out);
      return nullptr;
    }
    // An odd last digit is the high half of a byte, so <ABC> gives AB C0.
    if (digits) out[n++] = static_cast<char>(acc << 4);
    out[n] = 0;
    len = n;
    p = q + 1;
    return out;
  }

  // Needs a digit before or after the point; a lone sign or point returns false and leaves p
  // alone. An e without digits after it is not taken as part of the number.
  bool ReadNumber(float& value) noexcept {
    const std::uint8_t* q = p;
    bool neg = false;
    if (q < end && (*q == '+' || *q == '-')) neg = *q++ == '-';
    double v = 0;
    bool any = false;
    while (q < end && *q >= '0' && *q <= '9') {
      v = v * 10 + (*q++ - '0');
      any = true;
    }
    if (q < end && *q == '.') {
      ++q;
      double scale = 0.1;
      while (q < end && *q >= '0' && *q <= '9') {
        v += (*q++ - '0') * scale;
        scale /= 10;
        any = true;
      }
    }
    if (!any) return false;
    if (q < end && (*q == 'e' || *q == 'E')) {
      const std::uint8_t* e = q + 1;
      bool eneg = false;
      if (e < end && (*e == '+' || *e == '-')) eneg = *e++ == '-';
      int ex = 0;
      bool edigits = false;
      while (e < end && *e >= '0' && *e <= '9') {
        // Stops growing at four digits, so a long exponent cannot overflow the int.
        if (ex < 1000) ex = ex * 10 + (*e - '0');
        ++e;
        edigits = true;
      }
      if (edigits) {
        v *= std::pow(10.0, eneg ? -ex : ex);
        q = e;
      }
    }
    value = static_cast<float>(neg ? -v : v);
    p = q;
    return true;
  }

  bool ReadUInt(std::uint32_t& value) noexcept {
    SkipWhite();
    const std::uint8_t* q = p;
    std::uint32_t v = 0;
    while (q < end && *q >= '0' && *q <= '9') {
      // Once v exceeds 429496728, further digits are consumed but not added. The largest result is
      // therefore 4294967289, and v cannot wrap.
      if (v <= 429496728u) v = v * 10 + (*q - '0');
      ++q;
    }
    if (q == p) return false;
    p = q;
    value = v;
    return true;
  }

  // Skips a nested array or procedure with its strings and comments.
  void SkipNested() {
    // p stands on the opening bracket. Square and curly brackets share one depth counter and are
    // not matched by kind. Strings are read as units so that a bracket inside one does not count.
    int depth = 0;
    while (p < end) {
      std::uint8_t c = *p;
      if (c == '[' || c == '{') {
        ++depth;
        ++p;
      } else if (c == ']' || c == '}') {
        ++p;
        if (--depth <= 0) return;
      } else if (c == '(') {
        std::uint32_t n;
        char* s = ReadLiteral(n);
        if (!s) {
          p = end;
          return;
        }
        std::free(s);
      } else if (c == '%') {
        while (p < end && *p != '\n' && *p != '\r') ++p;
      } else {
        ++p;
      }
    }
  }

  // Skips one token that is not an operator the parser knows.
  void SkipToken() noexcept {
    if (p >= end) return;
    if (*p == '<') {
      // Skips just the opening of a dictionary; its contents are then parsed as ordinary tokens.
      if (p + 1 < end && p[1] == '<') {
        p += 2;
        return;
      }
      while (p < end && *p != '>') ++p;
      if (p < end) ++p;
      return;
    }
    std::size_t n = TokenLength();
    p += n ? n : 1;
  }

  void Run();
  void Comment();
  void Operator();
  void KeyDefinition();
  void ReadCIDSystemInfo();
  void Block(int kind);
  bool ReadCode(std::uint32_t& code, std::uint32_t& len);
  std::uint32_t ReadDestination(std::uint16_t* values);
  char* CommentValue();
  void SetHeaderText(char*& field, char* value);
};

// Takes ownership of value. Null keeps the old text; a repeated value replaces the first and sets
// the syntax warning.
void CCMapParser::TParse::SetHeaderText(char*& field, char* value) {
  if (!value) return;
  if (field) cm.m_Flags |= cmfSyntaxWarning;
  ReplaceText(field, value);
}

// Returns a text the caller owns: a literal string or a word of at most 256 bytes, or null if
// empty. An unreadable literal fails the parse.
char* CCMapParser::TParse::CommentValue() {
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  if (p < end && *p == '(') {
    std::uint32_t n;
    char* s = ReadLiteral(n);
    if (!s) Fail();
    if (n == 0) {
      std::free(s);
      return nullptr;
    }
    return s;
  }
  const std::uint8_t* start = p;
  while (p < end && *p != ' ' && *p != '\t' && *p != '\n' && *p != '\r' && p - start < 256) ++p;
  std::size_t n = static_cast<std::size_t>(p - start);
  if (p < end && (*p == ' ' || p - start >= 256)) SkipLine();
  return n ? DupText(reinterpret_cast<const char*>(start), n) : nullptr;
}

void CCMapParser::TParse::Comment() {
  ++p;  // the first '%'
  // Consumes the keyword on a match, so p then stands on the comment's value.
  auto starts = [&](const char* kw) {
    std::size_t n = std::strlen(kw);
    if (static_cast<std::size_t>(end - p) >= n && std::memcmp(p, kw, n) == 0) {
      p += n;
      return true;
    }
    return false;
  };
  auto cmapFollows = [&]() {
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    if (static_cast<std::size_t>(end - p) >= 4 && std::memcmp(p, "CMap", 4) == 0) {
      p += 4;
      return true;
    }
    return false;
  };
  if (starts("%BeginResource:")) {
    if (cm.m_Flags & cmfBeginResource) {
      cm.m_Flags |= cmfSyntaxWarning;
      ReplaceText(cm.m_BeginResource, nullptr);
    }
    cm.m_Flags |= cmfBeginResource;
    // A resource of another type fails the parse here, whereas the needed and included resource
    // comments are ignored in that case.
    if (!cmapFollows()) Fail();
    ReplaceText(cm.m_BeginResource, CommentValue());
  } else if (starts("%Copyright:")) {
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    if (p < end && *p == '%') return;
  } else if (starts("%DocumentNeededResources:")) {
    if (cmapFollows()) SetHeaderText(cm.m_NeededResource, CommentValue());
  } else if (starts("%IncludeResource:")) {
    if (cmapFollows()) SetHeaderText(cm.m_IncludedResource, CommentValue());
  } else if (starts("%Title:")) {
    SetHeaderText(cm.m_Title, CommentValue());
  } else if (starts("%Version:")) {
    SkipWhite();
    float v;
    if (ReadNumber(v)) cm.m_Version = v;
  } else if (starts("%EndComments")) {
    if (cm.m_Flags & cmfEndComments) cm.m_Flags |= cmfSyntaxWarning;
    cm.m_Flags |= cmfEndComments;
  } else if (starts("%EndResource")) {
    if (!(cm.m_Flags & cmfBeginResource)) cm.m_Flags |= cmfSyntaxWarning;
    cm.m_Flags |= cmfEndResource;
  } else if (starts("%EOF")) {
    if (cm.m_Flags & cmfEOF) cm.m_Flags |= cmfSyntaxWarning;
    cm.m_Flags |= cmfEOF;
  } else {
    DropNames();
    DropNumber();
  }
  while (p < end && *p != '\n' && *p != '\r') ++p;
}

// Accepts the entries in whatever order they come and stops at the first other token. A def after
// a value and a closing end are consumed as well, so both the << >> form and the begin/end form of
// the entries can be read.
void CCMapParser::TParse::ReadCIDSystemInfo() {
  SkipWhiteAndComments();
  // Optional, because Operator has already consumed the brackets when it gets here through
  // KeyDefinition.
  if (end - p >= 2 && p[0] == '<' && p[1] == '<') p += 2;
  for (;;) {
    SkipWhiteAndComments();
    if (p >= end) return;
    char** field = nullptr;
    bool supplement = false;
    if (IsWord("/Registry")) {
      field = &cm.m_Registry;
      p += 9;
    } else if (IsWord("/Ordering")) {
      field = &cm.m_Ordering;
      p += 9;
    } else if (IsWord("/Supplement")) {
      supplement = true;
      p += 11;
    } else {
      if (end - p >= 2 && p[0] == '>' && p[1] == '>') p += 2;
      break;
    }
    SkipWhiteAndComments();
    if (supplement) {
      std::uint32_t v;
      if (!ReadUInt(v)) Fail();
      // Clamped so that the int32 cannot turn negative, which Finish would take for a missing
      // supplement.
      cm.m_Supplement = static_cast<std::int32_t>(v > 0x7FFFFFFF ? 0x7FFFFFFF : v);
    } else {
      std::uint32_t n;
      char* s = p < end && *p == '(' ? ReadLiteral(n) : (p < end && *p == '<' ? ReadHexBytes(n) : nullptr);
      if (!s) Fail();
      ReplaceText(*field, s);
    }
    SkipWhiteAndComments();
    if (IsWord("def")) {
      p += 3;
      SkipWhiteAndComments();
    }
    if (IsWord("end")) {
      p += 3;
      break;
    }
  }
  SkipWhiteAndComments();
  if (IsWord("def")) p += 3;
}

// Applies a definition: names[0] is the key, and the value is a second name, the number or the
// string, depending on the key. It is called for def, for << and when a fourth name arrives.
// Without a pending name it does nothing, so a stray def is harmless.
void CCMapParser::TParse::KeyDefinition() {
  if (pending == 0) return;
  auto needNumber = [&]() {
    if (!hasNumber) Fail();
  };
  if (NameIs(0, "/CIDCount")) {
    needNumber();
    cm.m_CIDCount = Int();
  } else if (NameIs(0, "/CIDInit") || NameIs(0, "/ProcSet") || NameIs(0, "/XUID")) {
  } else if (NameIs(0, "/CIDSystemInfo")) {
    ReadCIDSystemInfo();
  } else if (NameIs(0, "/CMapName")) {
    if (pending == 2) {
      // The value is the second name without its slash: /CMapName /Foo def stores Foo.
      ReplaceText(cm.m_CMapName, DupText(reinterpret_cast<const char*>(names[1]) + 1, nameLen[1] - 1));
    } else {
      cm.m_Flags |= cmfSyntaxWarning;
      if (pending == 3) {
        ReplaceText(cm.m_CMapName, DupText(reinterpret_cast<const char*>(names[1]) + 1, nameLen[1] - 1));
      } else if (hasNumber) {
        char buf[48];
        // The name was given as a number. Whole values print without a decimal point, and the
        // limit of 2e9 keeps Int in range.
        if (number == std::floor(number) && std::fabs(number) < 2e9f)
          std::snprintf(buf, sizeof(buf), "%d", Int());
        else
          std::snprintf(buf, sizeof(buf), "%g", static_cast<double>(number));
        ReplaceText(cm.m_CMapName, DupText(buf, std::strlen(buf)));
      }
    }
  } else if (NameIs(0, "/CMapType")) {
    needNumber();
    cm.m_CMapType = Int();
  } else if (NameIs(0, "/CMapVersion")) {
    needNumber();
    cm.m_CMapVersion = number;
  } else if (NameIs(0, "/Ordering") || NameIs(0, "/Registry")) {
    if (!str) Fail();
    ReplaceText(NameIs(0, "/Ordering") ? cm.m_Ordering : cm.m_Registry, str);
    // The parser owns the text now; otherwise the destructor of TParse would free it too.
    str = nullptr;
  } else if (NameIs(0, "/Supplement")) {
    needNumber();
    cm.m_Supplement = Int();
  } else if (NameIs(0, "/UIDOffset")) {
  } else if (NameIs(0, "/WMode")) {
    needNumber();
    cm.m_WMode = Int();
  } else {
    // Dropped so that a later /Registry or /Ordering without a value does not pick up this string.
    std::free(str);
    str = nullptr;
  }
  DropNumber();
  DropNames();
}

void CCMapParser::TParse::Operator() {
  // The order must match the enum in Block, which receives the index as kind.
  static const char* const kBlocks[7] = {"begincodespacerange", "beginnotdefchar", "beginnotdefrange",
                                         "begincidchar",        "begincidrange",   "beginbfchar",
                                         "beginbfrange"};
  static const char* const kBlockEnds[7] = {"endcodespacerange", "endnotdefchar", "endnotdefrange",
                                            "endcidchar",        "endcidrange",   "endbfchar",
                                            "endbfrange"};
  for (int k = 0; k < 7; ++k) {
    if (IsWord(kBlocks[k])) {
      p += std::strlen(kBlocks[k]);
      ++cm.m_BlockDepth;
      // The header ends where the first block begins, so header-only mode stops here.
      if (headerOnly) {
        done = true;
        return;
      }
      // Block stops in front of the end keyword; the next Operator call consumes that and lowers
      // m_BlockDepth again.
      Block(k);
      return;
    }
    if (IsWord(kBlockEnds[k])) {
      p += std::strlen(kBlockEnds[k]);
      --cm.m_BlockDepth;
      return;
    }
  }
  if (IsWord("begincmap")) {
    p += 9;
    ++cm.m_BlockDepth;
    if (cm.m_Flags & cmfBeginCMap) cm.m_Flags |= cmfSyntaxWarning;
    cm.m_Flags |= cmfBeginCMap;
  } else if (IsWord("endcmap")) {
    p += 7;
    --cm.m_BlockDepth;
    if (!(cm.m_Flags & cmfBeginCMap)) cm.m_Flags |= cmfSyntaxWarning;
    cm.m_Flags |= cmfEndCMap;
  } else if (IsWord("begin")) {
    p += 5;
    ++cm.m_DictDepth;
  } else if (IsWord("end")) {
    p += 3;
    --cm.m_DictDepth;
  } else if (IsWord("beginrearrangedfont")) {
    Throw(E_REARRANGEDFONT_IN_CMAP);
  } else if (IsWord("beginusematrix")) {
    Throw(E_USEMATRIX_IN_CMAP);
  } else if (IsWord("CMapName") || IsWord("currentdict") || IsWord("dup") || IsWord("pop")) {
    p += TokenLength();
  } else if (IsWord("def")) {
    p += 3;
    KeyDefinition();
  } else if (end - p >= 2 && p[0] == '<' && p[1] == '<') {
    p += 2;
    // Covers /CIDSystemInfo << ... >>, where the dictionary has to be read before its def is
    // reached.
    KeyDefinition();
  } else if (IsWord("defineresource")) {
    p += 14;
    DropNames();
  } else if (IsWord("dict")) {
    p += 4;
    DropNumber();
    // A dict is accepted without a name, as in 12 dict begin, or after /CIDSystemInfo. Other
    // pending names are an error.
    if (pending == 0) return;
    if (pending == 1 && NameIs(0, "/CIDSystemInfo")) {
      DropNames();
      return;
    }
    Fail();
  } else if (IsWord("findresource")) {
    p += 12;
    if (pending != 2) Fail();
    DropNames();
  } else if (IsWord("usecmap")) {
    p += 7;
    if (pending == 0 || nameLen[0] <= 1) Fail();
    ReplaceText(cm.m_UseCMapName, DupText(reinterpret_cast<const char*>(names[0]) + 1, nameLen[0] - 1));
    DropNames();
    // Loaded on the spot, so that the blocks that follow refine the parent's entries. For the
    // header alone the name is enough.
    if (!headerOnly) cm.LoadParent(catalogue);
  } else if (IsWord("usefont")) {
    p += 7;
    if (!hasNumber) Fail();
    DropNumber();
  } else if (IsWord("CIDSystemInfo")) {
    p += 13;
    ReadCIDSystemInfo();
    DropNames();
    DropNumber();
  } else {
    SkipToken();
    DropNames();
    DropNumber();
  }
  if (headerOnly && cm.m_BlockDepth > 1) done = true;
}

// The length comes from the digits, two per byte: <8140> gives 0x8140 and length 2, <0041> gives
// 0x41 and also length 2. Returns false for a missing bracket, an open end or fewer than two
// digits.
bool CCMapParser::TParse::ReadCode(std::uint32_t& code, std::uint32_t& len) {
  SkipWhiteAndComments();
  if (p >= end || *p != '<') return false;
  ++p;
  std::uint32_t digits = 0, v = 0;
  while (p < end && *p != '>') {
    if (IsHexDigit(*p)) {
      v = v << 4 | HexValue(*p);
      ++digits;
    }
    ++p;
  }
  if (p >= end) return false;
  ++p;
  if (digits < 2) return false;
  code = v;
  len = digits / 2;
  return true;
}

// values needs room for 16 units, which is what the limit of 64 digits amounts to. <D83DDE00>
// yields D83D and DE00.
std::uint32_t CCMapParser::TParse::ReadDestination(std::uint16_t* values) {
  SkipWhiteAndComments();
  if (p >= end || *p != '<') Fail();
  ++p;
  std::uint32_t digits = 0, count = 0, acc = 0, inGroup = 0;
  while (p < end && *p != '>') {
    if (IsHexDigit(*p)) {
      if (++digits > 64) Fail();
      acc = acc << 4 | HexValue(*p);
      if (++inGroup == 4) {
        values[count++] = static_cast<std::uint16_t>(acc);
        acc = inGroup = 0;
      }
    }
    ++p;
  }
  if (p >= end || digits == 0) Fail();
  ++p;
  // A last group of fewer than four digits forms a value of its own, so <41> gives 0x0041.
  if (inGroup) values[count++] = static_cast<std::uint16_t>(acc);
  return count;
}

void CCMapParser::TParse::Block(int kind) {
  // The announced count only sets the grow step; it never limits entries.
  const std::int32_t announced = hasNumber ? Int() : 0;
  // Without a count the step is 1. Negative or large counts become 100, so a damaged count cannot
  // ask for a huge array.
  const std::uint32_t step = announced == 0 ? 1u : (announced > 100 || announced < 0 ? 100u : static_cast<std::uint32_t>(announced));
  DropNumber();
  DropNames();
  enum { kCodeSpace, kNotDefChar, kNotDefRange, kCidChar, kCidRange, kBfChar, kBfRange };
  TCodeSpaceRange* current = nullptr;
  if (kind >= kCidChar) {
    // Mappings need a code space to go into, read earlier from this text or taken from a parent.
    if (cm.m_Ranges.Count == 0) Fail();
    current = cm.m_Ranges.Items[0];
    current->Entries.AllocBy = step;
  } else if (kind == kCodeSpace) {
    cm.m_Ranges.AllocBy = step;
  } else {
    cm.m_NotDefs.AllocBy = step;
  }
  for (;;) {
    SkipWhiteAndComments();
    // Operands start with <, so an e marks the end keyword, which is left for Operator. Text that
    // stops here ends the block without an error.
    if (p >= end || *p == 'e') return;
    std::uint32_t lo, loLen, hi = 0, hiLen = 0;
    if (!ReadCode(lo, loLen)) Fail();
    const bool isRange = kind == kCodeSpace || kind == kNotDefRange || kind == kCidRange || kind == kBfRange;
    if (isRange) {
      // Both ends must have the same byte length, because a range stores a single CodeLength.
      if (!ReadCode(hi, hiLen) || hiLen != loLen) Fail();
    } else {
      hi = lo;
      hiLen = loLen;
    }
    if (kind == kCodeSpace) {
      TCodeSpaceRange* r = new (std::nothrow) TCodeSpaceRange();
      if (!r) Throw(DOCDRV::E_OUT_OF_MEMORY);
      r->FirstCode = lo;
      r->LastCode = hi;
      r->CodeLength = loLen;
      r->Entries.AllocBy = 10;
      // The array takes r over once Add succeeds; if Add throws, r has to be deleted here.
      try {
        cm.m_Ranges.Add(r);
      } catch (...) {
        delete r;
        throw;
      }
      continue;
    }
    if (kind == kNotDefChar || kind == kNotDefRange) {
      std::uint32_t cid;
      if (!ReadUInt(cid)) Fail();
      cm.m_NotDefs.Add(TNotDefRange{lo, hi, loLen, cid});
      continue;
    }
    std::uint16_t values[16];
    std::uint32_t count = 0;
    // Destinations of a bfrange array, each a value list.
    struct TDest {
      std::uint16_t v[16];
      std::uint32_t n;
    };
    TGrowArray<TDest> array;
    bool isArray = false;
    if (kind == kCidChar || kind == kCidRange) {
      std::uint32_t cid;
      // Entry values are 16 bits wide, so a larger CID cannot be stored.
      if (!ReadUInt(cid) || cid > 65535) Fail();
      values[0] = static_cast<std::uint16_t>(cid);
      count = 1;
    } else {
      SkipWhiteAndComments();
      if (p < end && *p == '[' && kind == kBfRange) {
        isArray = true;
        // The array form lists one destination per code instead of a start value that is counted
        // up.
        ++p;
        array.AllocBy = 16;
        for (;;) {
          SkipWhiteAndComments();
          if (p >= end) Fail();
          if (*p == ']') {
            ++p;
            break;
          }
          TDest d;
          d.n = ReadDestination(d.v);
          array.Add(d);
        }
      } else if (p < end && *p == '<') {
        count = ReadDestination(values);
      } else {
        Fail();
      }
    }
    TCodeSpaceRange* range = nullptr;
    // The range of the previous entry is tried first, which saves the search for runs of
    // neighbouring codes.
    if (loLen == current->CodeLength && lo >= current->FirstCode && lo <= current->LastCode) {
      range = current;
    } else {
      range = isRange ? cm.RangeForSpan(lo, hi, loLen) : cm.RangeForCode(lo, loLen);
      // The span could not be placed, so this entry is dropped and the block goes on.
      if (!range) continue;
      current = range;
      current->Entries.AllocBy = step;
    }
    const bool isCid = kind == kCidChar || kind == kCidRange;
    cm.m_Flags |= isCid ? cmfCid : cmfBf;
    if (isArray) {
      std::uint32_t code = lo;
      for (std::uint32_t i = 0; i < array.Count; ++i) {
        cm.AddEntry(*range, code, code, array.Items[i].v, array.Items[i].n, false);
        // Surplus destinations are ignored, and codes beyond a short array stay unmapped: <01>
        // <03> with two destinations maps 1 and 2. Testing before the increment also keeps code
        // from wrapping at 0xFFFFFFFF.
        if (code == hi) break;
        ++code;
      }
    } else {
      cm.AddEntry(*range, lo, hi, values, count, isCid);
    }
  }
}

// Dispatches on the first character. Names, numbers and strings are stored and wait for the
// operator that uses them.
void CCMapParser::TParse::Run() {
  while (p < end && !done) {
    std::uint8_t c = *p;
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      ++p;
    } else if (c == '%') {
      Comment();
    } else if (c == '(') {
      std::uint32_t n;
      char* s = ReadLiteral(n);
      if (!s) Fail();
      std::free(str);
      str = s;
      strLen = n;
    } else if (c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9')) {
      float v;
      if (ReadNumber(v)) {
        number = v;
        hasNumber = true;
      } else if (cm.m_Flags & cmfEndCMap) {
        cm.m_Flags |= cmfSyntaxWarning;
        p = end;
      } else {
        Fail();
      }
    } else if (c == '/') {
      // There are three name slots; treating a full set as a definition empties them before the
      // next name is stored.
      if (pending == 3) {
        cm.m_Flags |= cmfSyntaxWarning;
        KeyDefinition();
      }
      const std::uint8_t* start = p++;
      while (p < end && !IsWhite(*p) && !IsDelimiter(*p)) ++p;
      names[pending] = start;
      nameLen[pending] = static_cast<std::uint32_t>(p - start);
      ++pending;
    } else if (c == '>' || c == ']') {
      cm.m_Flags |= cmfSyntaxWarning;
      ++p;
    } else if (c == '[' || c == '{') {
      SkipNested();
    } else {
      Operator();
    }
  }
}

// ---------------------------------------------------------------------------
// Placing entries

namespace {

// Bounds for ranges the parser extends or creates. A leading zero byte is left out: one byte spans
// 1..0xFF, two bytes 0x100..0xFFFF. From four bytes on the upper bound is 0xFFFFFFFF, because
// codes are held in 32 bits.
std::uint64_t SpaceLow(std::uint32_t n) noexcept { return n <= 1 ? 1u : (n > 4 ? 0x1000000u : 1ull << (8 * (n - 1))); }
std::uint64_t SpaceHigh(std::uint32_t n) noexcept { return n >= 4 ? 0xFFFFFFFFu : (1ull << (8 * n)) - 1; }

}  // namespace

// Searches in four steps: a range of this length that holds the code, one of this length that can
// be stretched over the gap to it, a range of another length that holds the value, and finally a
// new range. The last three set cmfAddedCodeSpace.
TCodeSpaceRange* CCMapParser::RangeForCode(std::uint32_t c, std::uint32_t n) {
  // L and H give the edges of the free gap around x: just past the nearest range of this length
  // below, just before the nearest one above, or the bounds for the length.
  auto L = [&](std::uint64_t x) {
    std::uint64_t v = SpaceLow(n);
    for (std::uint32_t i = 0; i < m_Ranges.Count; ++i) {
      const TCodeSpaceRange* r = m_Ranges.Items[i];
      if (r->CodeLength == n && r->LastCode <= x && r->LastCode + 1ull > v) v = r->LastCode + 1ull;
    }
    return v;
  };
  auto H = [&](std::uint64_t x) {
    std::uint64_t v = SpaceHigh(n);
    for (std::uint32_t i = 0; i < m_Ranges.Count; ++i) {
      const TCodeSpaceRange* r = m_Ranges.Items[i];
      if (r->CodeLength == n && r->FirstCode >= x && r->FirstCode > 0 && r->FirstCode - 1ull < v)
        v = r->FirstCode - 1ull;
    }
    return v;
  };
  for (std::uint32_t i = 0; i < m_Ranges.Count; ++i) {
    TCodeSpaceRange* r = m_Ranges.Items[i];
    if (r->CodeLength == n && c >= r->FirstCode && c <= r->LastCode) return r;
  }
  for (std::uint32_t i = 0; i < m_Ranges.Count; ++i) {
    TCodeSpaceRange* r = m_Ranges.Items[i];
    if (r->CodeLength != n) continue;
    if (c < r->FirstCode && c >= L(r->FirstCode)) {
      r->FirstCode = static_cast<std::uint32_t>(L(r->FirstCode));
      m_Flags |= cmfAddedCodeSpace;
      return r;
    }
    // Stretches over the whole gap, not just to c, so that further codes fit as well. If 20..7E is
    // the one range, code 0x90 moves LastCode to 0xFF.
    if (c > r->LastCode && c <= H(r->LastCode)) {
      r->LastCode = static_cast<std::uint32_t>(H(r->LastCode));
      m_Flags |= cmfAddedCodeSpace;
      return r;
    }
  }
  for (std::uint32_t i = 0; i < m_Ranges.Count; ++i) {
    TCodeSpaceRange* r = m_Ranges.Items[i];
    if (c >= r->FirstCode && c <= r->LastCode) {
      m_Flags |= cmfAddedCodeSpace;
      return r;
    }
  }
  TCodeSpaceRange* r = new (std::nothrow) TCodeSpaceRange();
  if (!r) Throw(DOCDRV::E_OUT_OF_MEMORY);
  r->FirstCode = static_cast<std::uint32_t>(L(c));
  r->LastCode = static_cast<std::uint32_t>(H(c));
  r->CodeLength = n;
  r->Entries.AllocBy = 10;
  try {
    m_Ranges.Add(r);
  } catch (...) {
    delete r;
    throw;
  }
  m_Flags |= cmfAddedCodeSpace;
  return r;
}

// Works like RangeForCode for a span, but does not fall back on ranges of another length. Null
// means that the ends lie in two different ranges or that the free gap does not reach them; Block
// then skips the entry.
TCodeSpaceRange* CCMapParser::RangeForSpan(std::uint32_t lo, std::uint32_t hi, std::uint32_t n) {
  auto L = [&](std::uint64_t x) {
    std::uint64_t v = SpaceLow(n);
    for (std::uint32_t i = 0; i < m_Ranges.Count; ++i) {
      const TCodeSpaceRange* r = m_Ranges.Items[i];
      if (r->CodeLength == n && r->LastCode <= x && r->LastCode + 1ull > v) v = r->LastCode + 1ull;
    }
    return v;
  };
  auto H = [&](std::uint64_t x) {
    std::uint64_t v = SpaceHigh(n);
    for (std::uint32_t i = 0; i < m_Ranges.Count; ++i) {
      const TCodeSpaceRange* r = m_Ranges.Items[i];
      if (r->CodeLength == n && r->FirstCode >= x && r->FirstCode > 0 && r->FirstCode - 1ull < v)
        v = r->FirstCode - 1ull;
    }
    return v;
  };
  auto containing = [&](std::uint32_t c, const TCodeSpaceRange* except) -> TCodeSpaceRange* {
    for (std::uint32_t i = 0; i < m_Ranges.Count; ++i) {
      TCodeSpaceRange* r = m_Ranges.Items[i];
      if (r != except && r->CodeLength == n && c >= r->FirstCode && c <= r->LastCode) return r;
    }
    return nullptr;
  };
  for (std::uint32_t i = 0; i < m_Ranges.Count; ++i) {
    TCodeSpaceRange* r = m_Ranges.Items[i];
    if (r->CodeLength == n && lo >= r->FirstCode && hi <= r->LastCode) return r;
  }
  if (TCodeSpaceRange* r = containing(lo, nullptr)) {
    if (containing(hi, r)) return nullptr;
    // The range that holds lo grows to the end of the gap above hi. With 8140..9FFC alone, the
    // span 9FF0..A010 raises LastCode to 0xFFFF.
    std::uint64_t h = H(hi);
    if (h < hi) return nullptr;
    r->LastCode = static_cast<std::uint32_t>(h);
    m_Flags |= cmfAddedCodeSpace;
    return r;
  }
  if (TCodeSpaceRange* r = containing(hi, nullptr)) {
    // The mirror case: hi is covered, so the range grows downwards, unless lo lies below the gap.
    std::uint64_t l = L(lo);
    if (lo < l) return nullptr;
    r->FirstCode = static_cast<std::uint32_t>(l);
    m_Flags |= cmfAddedCodeSpace;
    return r;
  }
  std::uint64_t l = L(lo), h = H(hi);
  if (h < hi || lo < l) return nullptr;
  TCodeSpaceRange* r = new (std::nothrow) TCodeSpaceRange();
  if (!r) Throw(DOCDRV::E_OUT_OF_MEMORY);
  r->FirstCode = static_cast<std::uint32_t>(l);
  r->LastCode = static_cast<std::uint32_t>(h);
  r->CodeLength = n;
  r->Entries.AllocBy = 10;
  try {
    m_Ranges.Add(r);
  } catch (...) {
    delete r;
    throw;
  }
  m_Flags |= cmfAddedCodeSpace;
  return r;
}

// Appends an entry. In override mode, set by LoadParent or ParseOver, the first older entry that
// holds the whole new span is replaced or cut around it. An older entry that overlaps just in part
// is left as it is.
void CCMapParser::AddEntry(TCodeSpaceRange& range, std::uint32_t lo, std::uint32_t hi, const std::uint16_t* values,
                           std::uint32_t count, bool isCid) {
  if (m_Flags & cmfOverride) {
    // Find an entry that holds the whole new span.
    TCMapEntry* e = nullptr;
    for (std::uint32_t i = 0; i < range.Entries.Count; ++i) {
      TCMapEntry& x = range.Entries.Items[i];
      if (lo >= x.FirstCode && hi <= x.LastCode) {
        e = &x;
        break;
      }
    }
    if (e) {
      if (e->FirstCode == lo && e->LastCode == hi) {
        // A CID range has a single value, which can be overwritten in place. Other lists may be
        // longer than the old one and need new pool memory.
        if (isCid && lo != hi) {
          e->Values[0] = values[0];
        } else {
          e->Values = PoolValues(values, count);
          e->ValueCount = count;
        }
        return;
      }
      // Split the old entry around lo..hi.
      const std::uint32_t oldFirst = e->FirstCode, oldLast = e->LastCode;
      // Saved because e is changed below and the tail's start value is derived from the old one.
      const std::uint16_t oldValue = e->Values[0];
      if (lo == oldFirst) {
        e->FirstCode = hi + 1;
        // The rest starts later, so its value moves by the same distance: cutting 20..2F from
        // 20..7E with value 1 leaves 30..7E with value 17.
        e->Values[0] = static_cast<std::uint16_t>(oldValue + (hi + 1 - lo));
      } else {
        e->LastCode = lo - 1;
        if (hi != oldLast) {
          // The part behind the new span becomes an entry of its own. Replacing 41 in 20..7E with
          // value 1 leaves 20..40 with value 1 and 42..7E with 1 + 0x22 = 35.
          std::uint16_t v = static_cast<std::uint16_t>(oldValue + (hi + 1 - oldFirst));
          range.Entries.Add(TCMapEntry{hi + 1, oldLast, 1, PoolValues(&v, 1)});
        }
      }
    }
  }
  range.Entries.Add(TCMapEntry{lo, hi, count, PoolValues(values, count)});
}

// ---------------------------------------------------------------------------
// Parsing

void CCMapParser::ParseCMap(ICMapCatalogue* catalogue, CFontStream& stream, bool headerOnly, bool keepText,
                            const char* name, const char* registry, const char* ordering, std::int32_t supplement) {
  // A parser takes one stream; a further call returns without effect until Reset or ParseOver
  // removes the flag.
  if (m_Flags & cmfConsumed) return;
  if (keepText) m_Flags |= cmfKeepText;
  if (headerOnly) m_Flags |= cmfHeaderOnly;
  std::uint32_t size = static_cast<std::uint32_t>(stream.Size());
  if (headerOnly && size > 4096) size = 4096;
  const std::uint8_t* text = stream.At(0);
  if (!text) size = 0;
  if (keepText && !headerOnly) {
    CCMapNode* node = new (std::nothrow) CCMapNode();
    if (!node) Throw(DOCDRV::E_OUT_OF_MEMORY);
    node->Program = static_cast<std::uint8_t*>(std::malloc(size ? size : 1));
    if (!node->Program) {
      delete node;
      Throw(DOCDRV::E_OUT_OF_MEMORY);
    }
    if (size) std::memcpy(node->Program, text, size);
    node->ProgramSize = size;
    // Linked before the parse, so a parent's nodes come after it, and the destructor frees it if
    // the parse throws.
    if (m_NodeTail) m_NodeTail->Next = node;
    else m_NodeHead = node;
    m_NodeTail = node;
  }
  // Remembered now, because TakeTables can move m_NodeTail to a parent's node during Run.
  CCMapNode* madeNode = keepText && !headerOnly ? m_NodeTail : nullptr;
  m_Flags |= cmfConsumed;
  const std::uint8_t* p = text;
  const std::uint8_t* end = text + size;
  static const char kHeader[] = "%!PS-Adobe-3.0 Resource-CMap";
  if (size >= 28 && std::memcmp(p, kHeader, 28) == 0 && (size == 28 || IsWhite(p[28]) || IsDelimiter(p[28]))) p += 28;
  while (p < end && *p <= 32) ++p;
  TParse parse(*this, catalogue, p, end, headerOnly);
  parse.Run();
  // Run stopped at the first block, so the header must be complete by now. Finish is skipped and
  // sets no keys; TakeHeader computes its own.
  if (headerOnly && parse.done) {
    if (!m_CMapName || !m_Registry || !m_Ordering || m_Supplement < 0) Throw(E_ERR_LOADING_CMAP);
    return;
  }
  Finish(headerOnly, name, registry, ordering, supplement);
  if (madeNode) {
    // Copied after Finish, which may have filled in the texts from the caller's arguments.
    madeNode->CMapName = m_CMapName ? DupText(m_CMapName, std::strlen(m_CMapName)) : nullptr;
    madeNode->Ordering = m_Ordering ? DupText(m_Ordering, std::strlen(m_Ordering)) : nullptr;
    madeNode->Registry = m_Registry ? DupText(m_Registry, std::strlen(m_Registry)) : nullptr;
    madeNode->Supplement = m_Supplement;
    madeNode->WMode = m_WMode;
  }
}

// Missing header values are taken from the arguments, but are an error in header-only mode. Of the
// supplement, just -1 counts as not given here; other values from the text are kept.
void CCMapParser::Finish(bool headerOnly, const char* name, const char* registry, const char* ordering,
                         std::int32_t supplement) {
  if (!m_CMapName || !m_Registry || !m_Ordering || m_Supplement < 0) {
    if (headerOnly) Throw(E_ERR_LOADING_CMAP);
    if (!m_CMapName && name) {
      if (*name == '/') ++name;
      if (*name) m_CMapName = DupText(name, std::strlen(name));
    }
    if (!m_Registry && registry && *registry) m_Registry = DupText(registry, std::strlen(registry));
    if (!m_Ordering && ordering && *ordering) m_Ordering = DupText(ordering, std::strlen(ordering));
    if (m_Supplement == -1) m_Supplement = supplement;
  }
  if (m_Registry) {
    if (!m_Ordering) {
      m_Ordering = DupText("Identity", 8);
      m_Flags |= cmfSyntaxWarning;
    }
    // Provisional: the check at the end clears the flag again unless the code lengths agree and
    // the first value of each entry equals its first code.
    if (std::strcmp(m_Ordering, "Identity") == 0) m_Flags |= cmfIdentity;
    std::uint32_t state = 0xFFFFFFFFu;
    CMapNameKey(m_Registry, &state);
    m_CollectionKey = CMapNameKey(m_Ordering, &state);
  }
  if (m_CMapName) m_NameKey = CMapNameKey(m_CMapName);
  if (headerOnly) return;
  if (m_DictDepth != 0 || m_BlockDepth != 0) m_Flags |= cmfSyntaxWarning;
  if ((m_Flags & cmfBf) && (m_Flags & cmfCid)) m_Flags |= cmfSyntaxWarning;
  // Deletes ranges without entries and moves the others forward in place; kept never overtakes i.
  // Code space that maps nothing therefore has no influence on the code lengths below.
  std::uint32_t kept = 0;
  for (std::uint32_t i = 0; i < m_Ranges.Count; ++i) {
    TCodeSpaceRange* r = m_Ranges.Items[i];
    if (r->Entries.Count == 0) {
      delete r;
      continue;
    }
    m_Ranges.Items[kept++] = r;
  }
  m_Ranges.Count = kept;
  // May point at a range that was just deleted.
  m_LastRange = nullptr;
  m_MaxCodeLength = 0;
  m_MinCodeLength = 0xFFFFFFFFu;
  for (std::uint32_t i = 0; i < m_Ranges.Count; ++i) {
    std::uint32_t n = m_Ranges.Items[i]->CodeLength;
    if (n > m_MaxCodeLength) m_MaxCodeLength = n;
    if (n < m_MinCodeLength) m_MinCodeLength = n;
  }
  // Lengths of 1 let DecodeCode advance byte by byte over an empty map.
  if (m_Ranges.Count == 0) {
    m_MaxCodeLength = m_MinCodeLength = 1;
    m_Flags |= cmfSyntaxWarning;
  }
  bool identity = (m_Flags & cmfIdentity) && m_MinCodeLength == m_MaxCodeLength;
  for (std::uint32_t i = 0; identity && i < m_Ranges.Count; ++i) {
    const TCodeSpaceRange* r = m_Ranges.Items[i];
    for (std::uint32_t k = 0; k < r->Entries.Count; ++k) {
      const TCMapEntry& e = r->Entries.Items[k];
      if (e.ValueCount == 0 || e.Values[0] != e.FirstCode) {
        identity = false;
        break;
      }
    }
  }
  if (!identity) m_Flags &= ~static_cast<std::uint32_t>(cmfIdentity);
}

// Parses a further stream on top of the loaded tables. Clearing cmfConsumed lets ParseCMap run
// again, and cmfOverride makes AddEntry replace older entries instead of just appending.
void CCMapParser::ParseOver(ICMapCatalogue* catalogue, CFontStream& stream) {
  m_Flags &= ~static_cast<std::uint32_t>(cmfConsumed);
  m_Flags |= cmfOverride;
  ParseCMap(catalogue, stream, false, (m_Flags & cmfKeepText) != 0);
}

// Replaces the tables read so far with those of the CMap named by usecmap. They must be taken
// before the local parser goes out of scope; its header texts stay behind and are freed with it. A
// missing catalogue, name or file throws.
void CCMapParser::LoadParent(ICMapCatalogue* catalogue) {
  if (m_ParentDepth >= kMaxParentDepth) Throw(E_ERR_LOADING_CMAP);
  const char* path = catalogue && m_UseCMapName ? catalogue->FindCMapFile(CMapNameKey(m_UseCMapName)) : nullptr;
  if (!path) Throw(E_BASE_CMAP_NOT_FOUND);
  CCMapParser parent;
  // Counts the chain, so a CMap that names itself ends with an error at depth 16 instead of
  // endless recursion.
  parent.m_ParentDepth = m_ParentDepth + 1;
  CFontStream file;
  if (!file.OpenFile(path)) Throw(E_CANNOT_OPEN_FILE);
  parent.ParseCMap(catalogue, file, false, (m_Flags & cmfKeepText) != 0);
  TakeTables(parent);
  // From here on, the child's entries take precedence over inherited ones that hold the same
  // codes.
  m_Flags |= cmfOverride;
}

} // namespace DRV_FONT
