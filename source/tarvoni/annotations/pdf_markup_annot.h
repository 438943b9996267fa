#pragma once
// The base of the markup kinds: author, subject, dates, opacity, replies,
// intent and the pop-up that shows the text; border effects and line
// endings shared by several of them.

#include <cstdint>
#include <string>

#include "tarvoni/annotations/pdf_base_annot.h"

namespace Tarvoni {

class CPDFPopUpAnnot;

// /BE of square, circle, polygon, polyline and free-text annotations.
struct TBorderEffectRecord {
  std::int32_t Style = 0;  // 0 none, 1 cloudy
  float Intensity = 0;
  void Write(DOCDRV::CStream& out) const;
};

// "/LE[...]" with the two names; nothing when both are leNone.
void WriteLineEndings(DOCDRV::CStream& out, std::int32_t start, std::int32_t end);
const char* LineEndingName(std::int32_t style) noexcept;

class CPDFMarkupAnnot : public CPDFBaseAnnot {
 public:
  using CPDFBaseAnnot::CPDFBaseAnnot;

  DOCDRV::CString CreationDate;
  // External data (/ExData): 3D external data or an imported dictionary,
  // owned by the document.
  DOCDRV::CBaseObject* ExData = nullptr;
  CPDFBaseAnnot* IRT = nullptr;  // the annotation this one replies to
  std::string IT;                // intent, without "/"
  float CA = 1.0f;
  CPDFPopUpAnnot* Popup = nullptr;
  DOCDRV::CString RC;  // rich text
  std::string RT;      // reply type, without "/"
  DOCDRV::CString Subj;
  DOCDRV::CString T;  // author

  bool IsMarkup() const override { return true; }
  float Opacity() const override { return CA; }
  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) override;

 protected:
  void WriteMarkupKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) override;
  void WriteMarkupObjects(IObjectWriter& pdf, DOCDRV::CStream& out) override;
};

} // namespace Tarvoni
