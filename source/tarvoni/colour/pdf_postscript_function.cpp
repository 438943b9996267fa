// PostScript calculator functions: the compiler from program text to a flat
// instruction list, the validating run and the evaluating run.
#include "tarvoni/colour/pdf_postscript_function.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "foundation/drv_exception.h"
#include "foundation/drv_scan.h"
#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_output.h"
#include "tarvoni/document/pdf_separation_info.h"
#include "tarvoni/document/engine_errors.h"

namespace Tarvoni {

namespace {
// The codes passed to PS_FAIL and returned by the parser must stay negative: Prepare takes any
// value below 0 as failure, while Execute uses 1 for a run that merely stopped.
constexpr std::int32_t kProgramError = DOCDRV::MakeErrCode(DOCDRV::E_FILE_ERROR, 363);
constexpr std::int32_t kStackOverflow = DOCDRV::MakeErrCode(DOCDRV::E_FONT_ERROR, 304);
constexpr std::int32_t kStackUnderflow = DOCDRV::MakeErrCode(DOCDRV::E_FONT_ERROR, 305);
using Tarvoni::EngineErr::kOutOfMemory;
using Tarvoni::EngineErr::kUnknownError;
// Radians in one degree: sin and cos multiply by it, atan divides by it, because the programs work
// in degrees and the C library in radians.
constexpr double kDegree = 0.017453292519943295;

// The operators in alphabetical order: the index is the opcode.
enum TOpcode : std::int32_t {
  // opNumber comes last and so doubles as the number of operators. Its value also sizes
  // kOperators.
  opAbs, opAdd, opAnd, opAtan, opBitshift, opCeiling, opCopy, opCos, opCvi, opCvr, opDiv, opDup, opEq, opExch,
  opExp, opFalse, opFloor, opGe, opGt, opIdiv, opIf, opIfelse, opIndex, opLe, opLn, opLog, opLt, opMod, opMul,
  opNe, opNeg, opNot, opOr, opPop, opRoll, opRound, opSin, opSqrt, opSub, opTrue, opTruncate, opXor, opNumber
};
// Must keep the exact order of TOpcode, since MatchOperator returns the index found here as the
// opcode.
constexpr const char* kOperators[opNumber] = {
    "abs", "add", "and", "atan", "bitshift", "ceiling", "copy", "cos", "cvi", "cvr", "div", "dup", "eq", "exch",
    "exp", "false", "floor", "ge", "gt", "idiv", "if", "ifelse", "index", "le", "ln", "log", "lt", "mod", "mul",
    "ne", "neg", "not", "or", "pop", "roll", "round", "sin", "sqrt", "sub", "true", "truncate", "xor"};

bool IsDelimiter(char c) {
  // The cast keeps bytes from 128 up from turning negative and passing as white space. A zero byte
  // is caught by the first test, before strchr could match it to the end of its own list.
  return static_cast<unsigned char>(c) <= 32 || std::strchr("%()/<>[]{}", c) != nullptr;
}

const char* SkipWhite(const char* p, const char* end) {
  while (p < end && static_cast<unsigned char>(*p) <= 32) ++p;
  return p;
}

const char* SkipComment(const char* p, const char* end) {
  while (p < end && *p != '\n' && *p != '\r') ++p;
  // Stops on the line end, not behind it; the callers step over it themselves.
  return p;
}

// Past the procedure that starts at the "{" at p, with nested braces and
// comments; null when its closing brace is missing.
const char* SkipProcedure(const char* p, const char* end) {
  std::int32_t depth = 0;
  for (; p < end; ++p) {
    if (*p == '%') {
      p = SkipComment(p, end);
      // Leaves before the loop's ++p could move the pointer past end.
      if (p >= end) break;
    } else if (*p == '{') {
      ++depth;
    } else if (*p == '}' && --depth == 0) {
      return p + 1;
    }
  }
  return nullptr;
}

// The operator named at p as a whole token, or -1; case-sensitive.
std::int32_t MatchOperator(const char*& p, const char* end) {
  const char* q = p;
  while (q < end && !IsDelimiter(*q)) ++q;
  // Comparing the length as well makes the match whole-token: "e" or "expo" does not match "exp".
  // A stray delimiter such as ")" gives length 0, which fits no operator, so the result is -1 and
  // p stays where it was.
  const std::size_t n = static_cast<std::size_t>(q - p);
  for (std::int32_t op = 0; op < opNumber; ++op) {
    if (std::strlen(kOperators[op]) == n && std::memcmp(kOperators[op], p, n) == 0) {
      p = q;
      return op;
    }
  }
  return -1;
}

// A 32-bit integer of a float, truncated toward zero; NaN gives 0 and
// values beyond the range the nearest end.
std::int32_t ToInt(float v) {
  if (!(v == v)) return 0;
  // As a float this constant is 2147483648, so whatever passes both range tests fits the cast
  // below; casting a float outside the range is undefined.
  if (v >= 2147483647.0f) return 2147483647;
  if (v <= -2147483648.0f) return -2147483647 - 1;
  return static_cast<std::int32_t>(v);
}

// Narrows to the low 32 bits, so -2147483648 idiv -1, which is 2147483648 in 64 bits, comes back
// as -2147483648.
float IntResult(std::int64_t v) { return static_cast<float>(static_cast<std::int32_t>(v)); }
} // namespace

CPostScriptFunction::CPostScriptFunction() noexcept : IPDFFunction(4, 128) {}
CPostScriptFunction::~CPostScriptFunction() = default;

// Prepare calls this after a failed compile or validation. The list has to end up empty, because
// Prepare takes a non-empty one as already compiled and returns 0.
void CPostScriptFunction::ClearProgram() noexcept {
  m_Code.clear();
  m_Code.shrink_to_fit();
  m_WaitingCount = 0;
  m_CompileDepth = 0;
  m_Depth = 0;
}

void CPostScriptFunction::Append(std::int32_t opcode, float value) {
  // The list grows geometrically: a long program from a file compiles in
  // linear time.
  try {
    m_Code.push_back({opcode, value});
  } catch (const std::bad_alloc&) {
    // Turned into the engine's exception so that Prepare reports out of memory by its code and not
    // as an unknown error.
    throw DOCDRV::CDrvException(kOutOfMemory);
  }
}

std::int32_t CPostScriptFunction::InitDomainAndRange(std::int32_t numIn, std::int32_t numOut, bool lab) {
  try {
    m_Domain.clear();
    for (std::int32_t i = 0; i < numIn; ++i) m_Domain.insert(m_Domain.end(), {0.0f, 1.0f});
    std::vector<float>& range = ResetRange();
    if (lab) {
      // Three pairs whatever numOut says: with another output count, a function not yet compiled
      // fails the size check in Prepare.
      range.assign({0.0f, 100.0f, -128.0f, 127.0f, -128.0f, 127.0f});
    } else {
      for (std::int32_t i = 0; i < numOut; ++i) range.insert(range.end(), {0.0f, 1.0f});
    }
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  } catch (const DOCDRV::CDrvException& e) {
    return e.Code();
  }
  return Prepare(numIn, numOut);
}

std::int32_t CPostScriptFunction::Prepare(std::int32_t numIn, std::int32_t numOut) {
  // Compiles once; a later call returns 0 without looking at its counts.
  if (m_Prepared || !m_Code.empty()) return 0;
  // Inputs are pushed onto the operand stack and outputs read from it.
  if (numIn < 0 || numOut < 0 || numIn > kStackSize || numOut > kStackSize) return kProgramError;
  // Domain and Range hold a lower and an upper bound for each value, so 1 input and 3 outputs need
  // 2 and 6 entries.
  if (m_Domain.size() != 2 * static_cast<std::size_t>(numIn) || !m_Range ||
      m_Range->size() != 2 * static_cast<std::size_t>(numOut))
    return kProgramError;
  std::int32_t rc = 0;
  try {
    // Has to come before GetBuffer, because the parser reads the plain text. The cursor and the
    // entries of m_Waiting point straight into that buffer while parsing goes on.
    Decompress();
    m_CompileDepth = 0;
    m_Depth = 0;
    m_WaitingCount = 0;
    const char* text = reinterpret_cast<const char*>(GetBuffer(0));
    const char* cursor = text;
    const char* end = text ? text + GetSize() : nullptr;
    // Without text the program is empty and leaves the inputs as they are, which passes the run
    // below when there are at least as many inputs as outputs.
    rc = text ? ParseProgram(cursor, end) : 0;
    if (rc >= 0) {
      m_Depth = numIn;
      std::fill(m_Stack, m_Stack + numIn, 0.0f);
      rc = Execute(0, m_Code.size(), true, 0);
      // More entries than outputs are accepted, fewer are not: with one input, "{dup dup}" leaves
      // 3 entries and serves up to 3 outputs.
      if (rc >= 0 && m_Depth < numOut) rc = kProgramError;
    }
  } catch (const DOCDRV::CDrvException& e) {
    rc = e.Code();
  } catch (...) {
    rc = kUnknownError;
  }
  if (rc < 0) {
    ClearProgram();
    return rc;
  }
  m_CompileDepth = 0;
  m_Depth = 0;
  m_WaitingCount = 0;
  FreeTable();
  // A function of one input with at most 31 outputs also gets a table, which Evaluate asks before
  // it runs the program.
  if (numIn == 1 && numOut <= 31) {
    rc = BuildTable(numOut);
    if (rc < 0) return rc;
  }
  m_Prepared = true;
  return 0;
}

// One brace level. Procedures are compiled where their "if" or "ifelse"
// stands, from the positions recorded when they were passed.
std::int32_t CPostScriptFunction::ParseProgram(const char*& cursor, const char* end) {
  // Each procedure body compiled inside another adds a level, so this bounds the recursion through
  // CompileProcedure. An error return leaves the counter raised; Prepare resets it before the next
  // parse.
  if (++m_CompileDepth >= kMaxNesting) return kStackOverflow;
  // The first brace belongs to this level itself, both for the whole program and for a body, whose
  // recorded position is its own "{". Later braces at this level start procedures.
  bool opened = false;
  cursor = SkipWhite(cursor, end);
  while (cursor < end) {
    const char c = *cursor;
    if (c == '%') {
      cursor = SkipWhite(SkipComment(cursor, end), end);
    } else if (c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9')) {
      float value = 0.0f;
      if (!DOCDRV::ParseFloat(cursor, end, cursor, value)) return kProgramError;
      Append(opNumber, value);
      cursor = SkipWhite(cursor, end);
    } else if (c == '{') {
      if (!opened) {
        opened = true;
        cursor = SkipWhite(cursor + 1, end);
        continue;
      }
      // Lets at most 19 procedures wait at once, counted over all open levels, because nested
      // bodies share the array.
      if (m_WaitingCount + 1 >= kMaxWaitingProcedures) return kStackOverflow;
      m_Waiting[m_WaitingCount++] = cursor;
      // Only steps over the body; no instruction is emitted for it until an "if" or "ifelse" takes
      // it from m_Waiting.
      cursor = SkipProcedure(cursor, end);
      if (!cursor) return kProgramError;  // a procedure without its closing brace
      cursor = SkipWhite(cursor, end);
    } else if (c == '}') {
      cursor = SkipWhite(cursor + 1, end);
      --m_CompileDepth;
      return 0;
    } else {
      const std::int32_t op = MatchOperator(cursor, end);
      if (op < 0) return kProgramError;
      cursor = SkipWhite(cursor, end);
      if (op == opIf) {
        if (m_WaitingCount < 1) return kStackUnderflow;
        // Taken off before the body is compiled, so that procedures inside the body can use the
        // slot.
        const char* body = m_Waiting[--m_WaitingCount];
        Append(opIf, 0.0f);
        // Kept as an index, since appending the body may move the vector's storage. The cell is
        // filled in once the length is known: "{2 mul} if" becomes opIf, 2, the number 2, opMul,
        // with cell 1 and size 4 giving 4 - 1 - 1 = 2.
        const std::size_t cell = m_Code.size();
        Append(0, 0.0f);
        const std::int32_t rc = CompileProcedure(body, end);
        if (rc < 0) return rc;
        m_Code[cell].Opcode = static_cast<std::int32_t>(m_Code.size() - cell - 1);
      } else if (op == opIfelse) {
        if (m_WaitingCount < 2) return kStackUnderflow;
        // The procedure passed last lies on top, so the second comes off before the first.
        const char* second = m_Waiting[--m_WaitingCount];
        const char* first = m_Waiting[--m_WaitingCount];
        Append(opIfelse, 0.0f);
        // Each body gets its own length cell in front: "{1} {2 neg} ifelse" becomes opIfelse, 1,
        // the number 1, 2, the number 2, opNeg.
        for (const char* body : {first, second}) {
          const std::size_t cell = m_Code.size();
          Append(0, 0.0f);
          const std::int32_t rc = CompileProcedure(body, end);
          if (rc < 0) return rc;
          m_Code[cell].Opcode = static_cast<std::int32_t>(m_Code.size() - cell - 1);
        }
      } else {
        Append(op, 0.0f);
      }
    }
  }
  // The end of the text closes the level, also one that a brace opened.
  --m_CompileDepth;
  return 0;
}

std::int32_t CPostScriptFunction::CompileProcedure(const char* at, const char* end) {
  // A copy, so the caller's cursor stays behind the "if" or "ifelse" while the body is read from
  // its earlier place.
  const char* cursor = at;
  return ParseProgram(cursor, end);
}

std::int32_t CPostScriptFunction::Run(const float* in, std::int32_t numIn, float* out, std::int32_t numOut) {
  m_Depth = std::max(0, std::min(numIn, kStackSize));
  // The inputs are copied before the outputs are cleared, so both may be the same array.
  std::copy(in, in + m_Depth, m_Stack);
  if (numOut > 0) std::fill(out, out + numOut, 0.0f);
  // The result is ignored on purpose: after an early stop the outputs come from whatever the stack
  // holds at that point.
  Execute(0, m_Code.size(), false, 0);
  for (std::int32_t i = 0; i < numOut; ++i) {
    // An output the stack does not reach counts as 0 and is still clipped, so with a Range of [0.2
    // 1] it becomes 0.2.
    float v = i < m_Depth ? m_Stack[i] : 0.0f;
    const std::size_t k = static_cast<std::size_t>(i);
    if (m_Range && m_Range->size() >= 2 * k + 2) {
      if (v < (*m_Range)[2 * k]) v = (*m_Range)[2 * k];
      else if (v > (*m_Range)[2 * k + 1]) v = (*m_Range)[2 * k + 1];
    }
    out[i] = v;
  }
  m_Depth = 0;
  return numOut > 0 ? numOut : 0;
}

// Runs one stretch of the list and calls itself for the chosen body of a conditional. A nonzero
// result ends all levels: an error code when checked, 1 otherwise.
std::int32_t CPostScriptFunction::Execute(std::size_t first, std::size_t end, bool checked, std::int32_t level) {
  // A broken rule: reported when checking, otherwise the run stops.
#define PS_FAIL(code) return checked ? (code) : 1
#define PS_NEED(n) \
  if (m_Depth < (n)) PS_FAIL(kStackUnderflow)
  float* s = m_Stack;
  if (level > kMaxNesting) PS_FAIL(kStackOverflow);
  std::size_t pc = first;
  while (pc < end) {
    const TInstruction ins = m_Code[pc++];
    // Refers to the member, so a nested call and its caller work on the same stack depth.
    std::int32_t& d = m_Depth;
    switch (ins.Opcode) {
      case opNumber:
        if (d >= kStackSize) PS_FAIL(kStackOverflow);
        s[d++] = ins.Value;
        // Skips the full-stack test after the switch: in a checked run a number may fill entry
        // 100, whereas an operator that leaves 100 entries fails.
        continue;
      case opIf:
      case opIfelse: {
        PS_NEED(1);
        const float test = s[--d];
        const bool taken = test != 0.0f;  // NaN counts as true
        if (pc >= end) PS_FAIL(kProgramError);
        // The opcode field of a length cell is a count, not an operator; pc must step over it and
        // never execute it.
        const std::size_t len1 = static_cast<std::size_t>(m_Code[pc].Opcode);
        const std::size_t body1 = pc + 1;
        if (body1 + len1 > end) PS_FAIL(kProgramError);
        std::size_t next = body1 + len1;
        std::size_t from = body1, to = body1 + len1;
        if (ins.Opcode == opIfelse) {
          if (next >= end) PS_FAIL(kProgramError);
          const std::size_t len2 = static_cast<std::size_t>(m_Code[next].Opcode);
          const std::size_t body2 = next + 1;
          if (body2 + len2 > end) PS_FAIL(kProgramError);
          if (!taken) {
            from = body2;
            to = body2 + len2;
          }
          next = body2 + len2;
        } else if (!taken) {
          // Makes the stretch empty, so nothing runs and execution goes on behind the body.
          from = to;
        }
        if (from < to) {
          const std::int32_t rc = Execute(from, to, checked, level + 1);
          if (rc != 0) return rc;
        }
        // Continues behind the last body, whichever one ran.
        pc = next;
        continue;
      }
      case opTrue:
      case opFalse:
        if (d >= kStackSize) PS_FAIL(kStackOverflow);
        s[d++] = ins.Opcode == opTrue ? 1.0f : 0.0f;
        break;
      case opAbs: PS_NEED(1); s[d - 1] = std::fabs(s[d - 1]); break;
      case opNeg: PS_NEED(1); s[d - 1] = -s[d - 1]; break;
      case opCeiling: PS_NEED(1); s[d - 1] = std::ceil(s[d - 1]); break;
      case opFloor: PS_NEED(1); s[d - 1] = std::floor(s[d - 1]); break;
      // Halves go up, as PostScript rounds (-2.5 gives -2).
      case opRound: PS_NEED(1); s[d - 1] = std::floor(s[d - 1] + 0.5f); break;
      case opCvi:
      case opTruncate: PS_NEED(1); s[d - 1] = static_cast<float>(ToInt(s[d - 1])); break;
      // Entries are floats already, so only the presence of an operand is checked.
      case opCvr: PS_NEED(1); break;
      case opSqrt:
        PS_NEED(1);
        // Only the checked run rejects this; an evaluating run goes on with NaN.
        if (checked && s[d - 1] < 0.0f) return kProgramError;
        s[d - 1] = std::sqrt(s[d - 1]);
        break;
      // Not tested in the checked run either: on the all-zero inputs a logarithm of 0 gives minus
      // infinity and validation goes on.
      case opLn: PS_NEED(1); s[d - 1] = std::log(s[d - 1]); break;
      case opLog: PS_NEED(1); s[d - 1] = std::log10(s[d - 1]); break;
      case opSin: PS_NEED(1); s[d - 1] = static_cast<float>(std::sin(s[d - 1] * kDegree)); break;
      case opCos: PS_NEED(1); s[d - 1] = static_cast<float>(std::cos(s[d - 1] * kDegree)); break;
      case opNot: PS_NEED(1); s[d - 1] = static_cast<float>(~ToInt(s[d - 1])); break;
      case opAdd: case opSub: case opMul: case opDiv: case opIdiv: case opMod: case opAnd: case opOr:
      case opXor: case opBitshift: case opExp: case opAtan: case opEq: case opNe: case opGt: case opGe:
      case opLt: case opLe: {
        PS_NEED(2);
        // b is the top entry and a the one below: "7 2 sub" computes 7 - 2.
        const float a = s[d - 2], b = s[d - 1];
        // Held in 64 bits so that negating or dividing -2147483648 cannot overflow.
        const std::int64_t ia = ToInt(a), ib = ToInt(b);
        float r = 0.0f;
        switch (ins.Opcode) {
          case opAdd: r = a + b; break;
          case opSub: r = a - b; break;
          case opMul: r = a * b; break;
          case opDiv:
            if (checked && b == 0.0f) return kProgramError;
            r = a / b;
            break;
          // Integer division truncates toward zero; by 0 gives 0. A negative
          // divisor divides as in PostScript (7 -2 idiv is -3), so that tint
          // transforms of other producers give the colours they were made for.
          case opIdiv: r = ib == 0 ? 0.0f : IntResult(ia / ib); break;
          // The remainder takes the sign of the dividend: "-5 3 mod" is -2.
          case opMod: r = ib == 0 ? 0.0f : IntResult(ia % ib); break;
          case opAnd: r = IntResult(ia & ib); break;
          case opOr: r = IntResult(ia | ib); break;
          case opXor: r = IntResult(ia ^ ib); break;
          case opBitshift: {
            const std::uint32_t bits = static_cast<std::uint32_t>(ia);
            // A positive count shifts left, a negative one right with zero fill: "16 -2 bitshift"
            // is 4. The mask keeps the shift below 32, as a wider one is undefined on 32 bits.
            const std::uint32_t shift = static_cast<std::uint32_t>((ib < 0 ? -ib : ib) & 31);
            r = IntResult(static_cast<std::int32_t>(ib >= 0 ? bits << shift : bits >> shift));
            break;
          }
          case opExp: r = static_cast<float>(std::pow(static_cast<double>(a), static_cast<double>(b))); break;
          case opAtan: {
            // a is the numerator and b the denominator. Negative angles move up a full turn: "-1 0
            // atan" gives -90, then 270.
            double angle = std::atan2(static_cast<double>(a), static_cast<double>(b)) / kDegree;
            if (angle < 0.0) angle += 360.0;
            r = static_cast<float>(angle);
            break;
          }
          case opEq: r = a == b ? 1.0f : 0.0f; break;
          case opNe: r = a != b ? 1.0f : 0.0f; break;
          case opGt: r = a > b ? 1.0f : 0.0f; break;
          case opGe: r = a >= b ? 1.0f : 0.0f; break;
          case opLt: r = a < b ? 1.0f : 0.0f; break;
          // Only opLe is left of the labels that lead here.
          default: r = a <= b ? 1.0f : 0.0f; break;
        }
        s[d - 2] = r;
        --d;
        break;
      }
      case opDup:
        PS_NEED(1);
        if (d >= kStackSize) PS_FAIL(kStackOverflow);
        s[d] = s[d - 1];
        ++d;
        break;
      case opExch:
        PS_NEED(2);
        std::swap(s[d - 1], s[d - 2]);
        break;
      case opPop: PS_NEED(1); --d; break;
      case opCopy: {
        PS_NEED(1);
        const std::int32_t n = ToInt(s[d - 1]);
        if (n < 0) PS_FAIL(kProgramError);
        if (n > d - 1) PS_FAIL(kStackUnderflow);
        if (d - 1 + n > kStackSize) PS_FAIL(kStackOverflow);
        // Drops the count, then repeats the n entries below it: 1 2 3 with "2 copy" becomes 1 2 3
        // 2 3.
        --d;
        std::copy(s + d - n, s + d, s + d);
        d += n;
        break;
      }
      case opIndex: {
        PS_NEED(1);
        const std::int32_t n = ToInt(s[d - 1]);
        if (n == -1) break;  // leaves the stack as it is
        if (n < -1) PS_FAIL(kProgramError);
        if (n > d - 2) PS_FAIL(kStackUnderflow);
        // The index is overwritten by the entry it names, so the depth stays the same: after 5 6
        // 7, "2 index" has d = 4 and fetches s[0], which is 5. Index 0 acts like dup.
        s[d - 1] = s[d - 2 - n];
        break;
      }
      case opRoll: {
        PS_NEED(2);
        const std::int32_t n = ToInt(s[d - 2]);
        std::int32_t j = ToInt(s[d - 1]);
        if (n < 0 || n > d - 2) PS_FAIL(kProgramError);
        d -= 2;
        // Keeps the modulo below from dividing by 0; rolling no entries changes nothing.
        if (n > 0) {
          j %= n;
          if (j < 0) j += n;
          // Moves the top j of the n entries below the others: 1 2 3 with "3 1 roll" becomes 3 1
          // 2. For "3 -1 roll", j is first brought to 2 and the result is 2 3 1.
          std::rotate(s + d - n, s + d - j, s + d);
        }
        break;
      }
      default:
        PS_FAIL(kProgramError);
    }
    // An operator that fills the stack leaves no room for what follows.
    if (checked && d >= kStackSize) return kStackOverflow;
  }
  return 0;
#undef PS_NEED
#undef PS_FAIL
}

std::int32_t CPostScriptFunction::Evaluate(const float* in, std::int32_t numIn, float* out, std::int32_t numOut) {
  // Tries the table first and runs the program only when the table gives no answer; an unprepared
  // function without one yields zeros.
  if (LookupTable(in, out, numOut)) return numOut;
  if (!m_Prepared) {
    if (numOut > 0) std::fill(out, out + numOut, 0.0f);
    return numOut;
  }
  return Run(in, numIn, out, numOut);
}

// Writes nothing more when BeginWrite declines. Otherwise the dictionary keys must precede the
// stream data, which carries the program text, and the referenced objects follow last.
void CPostScriptFunction::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (!BeginWrite(pdf, out)) return;
  const std::int32_t number = GetObjNum();
  Put(out, "/FunctionType 4");
  WriteValueFloats("/Domain[", m_Domain.data(), static_cast<std::int32_t>(m_Domain.size()), out);
  if (m_Range) WriteFloatArray("/Range[", m_Range->data(), static_cast<std::int32_t>(m_Range->size()), true, out);
  pdf.WriteExtraKeys(this, out, number);
  pdf.WriteStreamData(this, number, false);
  pdf.WriteReferencedObjects(out, this);
}

} // namespace Tarvoni
