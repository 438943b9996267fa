/*
 * Turns calls on free functions that take an engine handle into calls on the engine object, and
 * its results into the return values of the flat interface. Most entries are generated:
 * pdf_operations.inc is included with macros that paste an operation's convention letter onto
 * PDF_FLAT_DEF_, which picks the null result and the conversion. Calls through IPDF get their
 * operation scope from CPDFEntry, while those written by hand for CPDF's own operations open one
 * through InScope.
 */
#include "tarvoni/api/pdf_flat.h"

#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_version.h"
#include "tarvoni/api/pdf_engine_entry.h"

namespace Tarvoni {

// The object is a CPDFEntry and not a plain CPDF, as only its overrides put the interface's
// operations into a scope.
IPDF* NewPDF() { return new CPDFEntry(); }

std::int32_t DeletePDF(IPDF* pdf) {
  if (!pdf) return 0;
  delete pdf;
  return 1;
}

const char* GetTarvoniVersion() { return kEngineVersion; }

namespace {
// An engine operation outside the interface, run as the interface's are.
template <class Call>
auto InScope(CPDF& engine, Call&& call) {
  // The scope has to enclose the whole call, since a document aborted inside is freed only when
  // the outermost scope ends.
  CPDF::TOperationScope scope(engine);
  return scope.Run(call);
}
} // namespace

std::int32_t EndPage(IPDF* pdf) { return pdf ? (pdf->EndPageEx("EndPage", true) == 0 ? 1 : 0) : 0; }

std::int32_t InitColorManagement(IPDF* pdf, const TPDFColorProfiles* profiles, std::int32_t destSpace,
                                 std::int32_t flags) {
  // The cast gives null both for a null handle and for an IPDF that is no CPDF, so one test covers
  // the two.
  auto* engine = dynamic_cast<CPDF*>(pdf);
  if (!engine) return 0;
  return InScope(*engine, [&] { return engine->InitColorManagement(profiles, destSpace, flags); }) == 0 ? 1 : 0;
}

std::int32_t CloseImportFileEx(IPDF* pdf, std::int32_t handle) {
  auto* engine = dynamic_cast<CPDF*>(pdf);
  return engine ? (InScope(*engine, [&] { return engine->CloseImportFileEx(handle); }) == 0 ? 1 : 0) : 0;
}

std::int32_t ReOpenImportFile(IPDF* pdf, std::int32_t handle) {
  auto* engine = dynamic_cast<CPDF*>(pdf);
  return engine ? (InScope(*engine, [&] { return engine->ReOpenImportFile(handle); }) == 0 ? 1 : 0) : 0;
}

std::int32_t ImportPDFFileEx(IPDF* pdf) {
  auto* engine = dynamic_cast<CPDF*>(pdf);
  return engine ? (InScope(*engine, [&] { return engine->ImportPDFFileEx(); }) == 0 ? 1 : 0) : 0;
}

std::int32_t GetInRepairMode(IPDF* pdf) {
  auto* engine = dynamic_cast<CPDF*>(pdf);
  // The value is returned as it is, without the mapping of 0 to 1 used by the entries above.
  return engine ? InScope(*engine, [&] { return engine->GetInRepairMode(); }) : 0;
}

std::int32_t RichMediaAnnotA(IPDF* pdf, double posX, double posY, double width, double height, std::int32_t unused,
                             const char* file, const char* unusedText, const char* flashVars) {
  auto* engine = dynamic_cast<CPDF*>(pdf);
  if (!engine) return 0;
  return InScope(*engine, [&] {
    return engine->RichMediaAnnotA(posX, posY, width, height, unused, file, unusedText, flashVars);
  });
}

std::int32_t RichMediaAnnotW(IPDF* pdf, double posX, double posY, double width, double height, std::int32_t unused,
                             const std::uint16_t* file, const std::uint16_t* unusedText,
                             const std::uint16_t* flashVars) {
  auto* engine = dynamic_cast<CPDF*>(pdf);
  if (!engine) return 0;
  return InScope(*engine, [&] {
    return engine->RichMediaAnnotW(posX, posY, width, height, unused, file, unusedText, flashVars);
  });
}

namespace {
// Being a template lets the macros name types such as const char*, for which ret() would not parse
// as an expression.
template <class T>
T NullResult() {
  return T();
}
} // namespace

// Generated entries. `CALL` is the operation call with the caller's arguments.
#define PDF_FLAT_DEF_s(name, ret, params, CALL) \
  std::int32_t name params { return pdf ? ((pdf->CALL) == 0 ? 1 : 0) : 0; }
#define PDF_FLAT_DEF_v(name, ret, params, CALL) \
  ret name params { return pdf ? pdf->CALL : NullResult<ret>(); }
// Here a null handle gives -1, not 0.
#define PDF_FLAT_DEF_m(name, ret, params, CALL) \
  std::int32_t name params { return pdf ? pdf->CALL : -1; }
// Only -1 counts as success: an operation that returns 0 or 1 yields 0.
#define PDF_FLAT_DEF_p(name, ret, params, CALL) \
  std::int32_t name params { return pdf ? ((pdf->CALL) == -1 ? 1 : 0) : 0; }
#define PDF_FLAT_DEF_d(name, ret, params, CALL) \
  double name params { return pdf ? pdf->CALL : 0.0; }
#define PDF_FLAT_DEF_b(name, ret, params, CALL) \
  std::int32_t name params { return pdf ? ((pdf->CALL) ? 1 : 0) : 0; }
// Keeps the low 16 bits without sign: -1 comes back as 65535.
#define PDF_FLAT_DEF_h(name, ret, params, CALL) \
  std::uint32_t name params { return pdf ? static_cast<std::uint16_t>(pdf->CALL) : 0u; }
#define PDF_FLAT_DEF_n(name, ret, params, CALL) \
  void name params {                              \
    if (pdf) pdf->CALL;                           \
  }
// Convention x produces no entry here.
#define PDF_FLAT_DEF_x(name, ret, params, CALL)

#define PDF_PLACEHOLDER(slot, name, area, conv) \
  PDF_FLAT_DEF_##conv(name, TResult_##conv, (IPDF* pdf), name(TSlot<slot>()))
// params and args carry their own parentheses, so PDF_HANDLE_PARAMS followed by (int a) becomes a
// macro call that gives (IPDF * pdf, int a).
#define PDF_OPERATION(slot, name, area, conv, ret, params, args)                   \
  PDF_FLAT_DEF_##conv(name, ret, PDF_HANDLE_PARAMS params, name args)
#include "tarvoni/api/pdf_operations.inc"
#undef PDF_PLACEHOLDER
#undef PDF_OPERATION

} // namespace Tarvoni
