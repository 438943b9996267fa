// Flat entries of the text operations that measure their text themselves.
#include <cstring>

#include "foundation/drv_strfunc.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/api/pdf_flat_result.h"

namespace Tarvoni {

namespace {

using DOCDRV::TextLength;

} // namespace

// TextLength gets only the pointer, so the text itself must mark its end. With a null engine the
// conditional returns 0 first, and the text is not measured.
std::int32_t AddContinueTextA(IPDF* pdf, const char* text) {
  return pdf ? SuccessFlag(pdf->AddContinueTextA(text, TextLength(text))) : 0;
}

std::int32_t AddContinueTextW(IPDF* pdf, const std::uint16_t* text) {
  return pdf ? SuccessFlag(pdf->AddContinueTextW(text, TextLength(text))) : 0;
}

// A null engine gives 0.0, which a caller cannot tell from a measured width of zero.
double GetTextWidthA(IPDF* pdf, const char* text) { return pdf ? pdf->GetTextWidthA(text, TextLength(text)) : 0.0; }

double GetTextWidthW(IPDF* pdf, const std::uint16_t* text) {
  return pdf ? pdf->GetTextWidthW(text, TextLength(text)) : 0.0;
}

// Calls the same engine method as GetTextWidthA, with the caller's count in place of a measured
// one, so part of a longer string can be measured.
double GetTextWidthExA(IPDF* pdf, const char* text, std::uint32_t length) {
  return pdf ? pdf->GetTextWidthA(text, length) : 0.0;
}

// The length must be in the unit TextLength returns for such text, since GetTextWidthW passes that
// value in the same place.
double GetTextWidthExW(IPDF* pdf, const std::uint16_t* text, std::uint32_t length) {
  return pdf ? pdf->GetTextWidthW(text, length) : 0.0;
}

// The engine takes the length right after the text, so the measured value goes in before the
// angle. Both are numbers, and a swap would still compile.
std::int32_t WriteAngleTextA(IPDF* pdf, const char* text, double angle, double posX, double posY, double radius,
                             double yOrigin) {
  return pdf ? SuccessFlag(pdf->WriteAngleTextA(text, TextLength(text), angle, posX, posY, radius, yOrigin)) : 0;
}

std::int32_t WriteAngleTextW(IPDF* pdf, const std::uint16_t* text, double angle, double posX, double posY,
                             double radius, double yOrigin) {
  return pdf ? SuccessFlag(pdf->WriteAngleTextW(text, TextLength(text), angle, posX, posY, radius, yOrigin)) : 0;
}

std::int32_t WriteTextA(IPDF* pdf, double posX, double posY, const char* text) {
  return pdf ? SuccessFlag(pdf->WriteTextA(posX, posY, text, TextLength(text))) : 0;
}

std::int32_t WriteTextW(IPDF* pdf, double posX, double posY, const std::uint16_t* text) {
  return pdf ? SuccessFlag(pdf->WriteTextW(posX, posY, text, TextLength(text))) : 0;
}

// Shares the engine's WriteTextA with the plain entry. The given length replaces the measured one,
// so the text is not scanned here for its end.
std::int32_t WriteTextExA(IPDF* pdf, double posX, double posY, const char* text, std::uint32_t length) {
  return pdf ? SuccessFlag(pdf->WriteTextA(posX, posY, text, length)) : 0;
}

std::int32_t WriteTextExW(IPDF* pdf, double posX, double posY, const std::uint16_t* text, std::uint32_t length) {
  return pdf ? SuccessFlag(pdf->WriteTextW(posX, posY, text, length)) : 0;
}

// Only pdf is tested here; matrix reaches the engine unchanged, null included.
std::int32_t WriteTextMatrixA(IPDF* pdf, const TPDFMatrix* matrix, const char* text) {
  return pdf ? SuccessFlag(pdf->WriteTextMatrixA(matrix, text, TextLength(text))) : 0;
}

std::int32_t WriteTextMatrixW(IPDF* pdf, const TPDFMatrix* matrix, const std::uint16_t* text) {
  return pdf ? SuccessFlag(pdf->WriteTextMatrixW(matrix, text, TextLength(text))) : 0;
}

std::int32_t WriteTextMatrixExA(IPDF* pdf, const TPDFMatrix* matrix, const char* text, std::uint32_t length) {
  return pdf ? SuccessFlag(pdf->WriteTextMatrixA(matrix, text, length)) : 0;
}

std::int32_t WriteTextMatrixExW(IPDF* pdf, const TPDFMatrix* matrix, const std::uint16_t* text,
                                std::uint32_t length) {
  return pdf ? SuccessFlag(pdf->WriteTextMatrixW(matrix, text, length)) : 0;
}

} // namespace Tarvoni
