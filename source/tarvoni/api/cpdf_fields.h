#pragma once

// Helpers of the form-field operations of the engine object.

#include <cstdint>
#include <new>
#include <string>

#include "foundation/drv_exception.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/fonts/pdf_ifont.h"
#include "tarvoni/forms/pdf_acro_form.h"
#include "tarvoni/forms/pdf_field_errors.h"
#include "tarvoni/forms/pdf_field_kinds.h"

namespace Tarvoni {

// Runs a field operation under the error rules of the engine's operations:
// an engine exception is reported with its code, anything else as unknown.
template <class F>
std::int32_t CPDF::FieldCall(const char* operation, F&& step) {
  try {
    return step();
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), operation);
  } catch (const std::bad_alloc&) {
    return SetError(FieldErr::kOutOfMemory, operation);
  } catch (...) {
    return SetError(EngineErr::kUnknown, operation);
  }
}

// The widget's box, width and height swapped by a quarter turn.
void FieldBoxSize(const CPDFBaseField& field, double& width, double& height);
// How far a push-button icon stays inside the button's edge.
double ButtonIconInset(std::int32_t style, double borderWidth);
// Where the first image of a file goes in a button icon (or a 3D poster) of
// W x H with border width b: as wide as the inside of the border allows, or
// as high where that would be too high, its proportions kept, centred
// across the other direction. A negative code when the file's image cannot
// be read. One of the two file names is given.
std::int32_t FitButtonImage(const char* file8, const std::uint16_t* file16, double b, double W, double H, double& x,
                            double& y, double& w, double& h);

// The value text of a check box in a state: its on-state name when
// checked, else "Off".
const char* CheckStateText(const CPDFCheckBox& box, std::int32_t state);

// The font name the field records give: ZapfDingbats for check boxes and
// radio buttons, else the font of the field's default appearance or the
// form's (Helvetica without one). `font` receives the font object when it
// is one of the form's field fonts.
std::string FieldRecordFontName(const CPDFBaseField& field, DRV_FONT::IFont*& font);

// A field text as UTF-16 units, whatever its stored form.
std::u16string FieldTextUnits(const DOCDRV::CString& text);

inline void FieldCheck(std::int32_t rc) {
  if (rc < 0) throw DOCDRV::CDrvException(rc);
}

} // namespace Tarvoni
