#pragma once

// The flat entry points: one free function per operation of the engine
// interface, taking the engine handle first. A null handle gives the null
// result of the entry's convention; booleans reach the operation as 0 or 1;
// every other argument is passed unchanged.

#include <cstdint>

#include "tarvoni/api/ipdf.h"

namespace Tarvoni {

// Creates an engine object; the caller owns it and releases it with DeletePDF.
IPDF* NewPDF();
// Destroys the engine object; 0 for a null handle, else 1.
std::int32_t DeletePDF(IPDF* pdf);
// The engine version text, available without an engine object.
const char* GetTarvoniVersion();
// Closes the open page (the operation EndPageEx with the name "EndPage").
std::int32_t EndPage(IPDF* pdf);

// Colour management with profiles from files: an operation of the engine
// object itself, not a slot of the interface. 1 when it succeeded, else 0.
std::int32_t InitColorManagement(IPDF* pdf, const TPDFColorProfiles* profiles, std::int32_t destSpace,
                                 std::int32_t flags);

// Registered import files (if2UseProxy) by their handle: operations of the
// engine object itself. 1 when it succeeded, else 0.
std::int32_t CloseImportFileEx(IPDF* pdf, std::int32_t handle);
std::int32_t ReOpenImportFile(IPDF* pdf, std::int32_t handle);

// Whole import files and the repair state of the import file: operations
// of the engine object itself. ImportPDFFileEx: 1 when it succeeded, else
// 0; GetInRepairMode: the operation's value, 0 for a null handle.
std::int32_t ImportPDFFileEx(IPDF* pdf);
std::int32_t GetInRepairMode(IPDF* pdf);

// Rich-media (Flash) annotations: operations of the engine object itself,
// not slots of the interface. The annotation handle or a negative error code.
std::int32_t RichMediaAnnotA(IPDF* pdf, double posX, double posY, double width, double height, std::int32_t unused,
                             const char* file, const char* unusedText, const char* flashVars);
std::int32_t RichMediaAnnotW(IPDF* pdf, double posX, double posY, double width, double height, std::int32_t unused,
                             const std::uint16_t* file, const std::uint16_t* unusedText,
                             const std::uint16_t* flashVars);

// Text entries: the forms without a length measure zero-terminated text
// (bytes, or UTF-16 units); the Ex forms pass the caller's length. Success
// flags are 1 or 0; widths are returned as they are (0 for a null handle).
std::int32_t AddContinueTextA(IPDF* pdf, const char* text);
std::int32_t AddContinueTextW(IPDF* pdf, const std::uint16_t* text);
double GetTextWidthA(IPDF* pdf, const char* text);
double GetTextWidthW(IPDF* pdf, const std::uint16_t* text);
double GetTextWidthExA(IPDF* pdf, const char* text, std::uint32_t length);
double GetTextWidthExW(IPDF* pdf, const std::uint16_t* text, std::uint32_t length);
std::int32_t WriteAngleTextA(IPDF* pdf, const char* text, double angle, double posX, double posY, double radius,
                             double yOrigin);
std::int32_t WriteAngleTextW(IPDF* pdf, const std::uint16_t* text, double angle, double posX, double posY,
                             double radius, double yOrigin);
std::int32_t WriteTextA(IPDF* pdf, double posX, double posY, const char* text);
std::int32_t WriteTextW(IPDF* pdf, double posX, double posY, const std::uint16_t* text);
std::int32_t WriteTextExA(IPDF* pdf, double posX, double posY, const char* text, std::uint32_t length);
std::int32_t WriteTextExW(IPDF* pdf, double posX, double posY, const std::uint16_t* text, std::uint32_t length);
std::int32_t WriteTextMatrixA(IPDF* pdf, const TPDFMatrix* matrix, const char* text);
std::int32_t WriteTextMatrixW(IPDF* pdf, const TPDFMatrix* matrix, const std::uint16_t* text);
std::int32_t WriteTextMatrixExA(IPDF* pdf, const TPDFMatrix* matrix, const char* text, std::uint32_t length);
std::int32_t WriteTextMatrixExW(IPDF* pdf, const TPDFMatrix* matrix, const std::uint16_t* text,
                                std::uint32_t length);


#define PDF_FLAT_DECL_s(name, ret, fparams) std::int32_t name fparams;
#define PDF_FLAT_DECL_v(name, ret, fparams) ret name fparams;
#define PDF_FLAT_DECL_m(name, ret, fparams) std::int32_t name fparams;
#define PDF_FLAT_DECL_p(name, ret, fparams) std::int32_t name fparams;
#define PDF_FLAT_DECL_d(name, ret, fparams) double name fparams;
#define PDF_FLAT_DECL_b(name, ret, fparams) std::int32_t name fparams;
#define PDF_FLAT_DECL_h(name, ret, fparams) std::uint32_t name fparams;
#define PDF_FLAT_DECL_n(name, ret, fparams) void name fparams;
#define PDF_FLAT_DECL_x(name, ret, fparams)
// Parameter list of a flat entry: the handle, then the operation's own.
#define PDF_HANDLE_PARAMS(...) (IPDF * pdf __VA_OPT__(, ) __VA_ARGS__)

#define PDF_PLACEHOLDER(slot, name, area, conv) PDF_FLAT_DECL_##conv(name, TResult_##conv, (IPDF * pdf))
#define PDF_OPERATION(slot, name, area, conv, ret, params, args) \
  PDF_FLAT_DECL_##conv(name, ret, PDF_HANDLE_PARAMS params)
#include "tarvoni/api/pdf_operations.inc"
#undef PDF_PLACEHOLDER
#undef PDF_OPERATION

} // namespace Tarvoni

// Entries under other names and with default arguments.
#include "tarvoni/api/pdf_flat_forwarders.h"
