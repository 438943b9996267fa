#pragma once
// Annotation kinds the engine does not create itself but keeps when a file
// is imported: printer's marks, watermarks, projections, redactions, trap
// networks and subtypes it does not know. Entries without a member here are
// kept as the object's extra entries.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tarvoni/annotations/pdf_markup_annot.h"

namespace Tarvoni {

// An annotation of a subtype the engine has no class for: written with the
// subtype name it came with.
class CPDFUnknownAnnot final : public CPDFBaseAnnot {
 public:
  CPDFUnknownAnnot(std::int32_t handle, CPDFTemplate* page, std::string subtype)
      : CPDFBaseAnnot(atUnknown, handle, page), m_Subtype("/Subtype/" + subtype) {}

 protected:
  const char* SubtypeKeys() const override { return m_Subtype.c_str(); }

 private:
  std::string m_Subtype;
};

class CPDFPrinterMarkAnnot final : public CPDFBaseAnnot {
 public:
  CPDFPrinterMarkAnnot(std::int32_t handle, CPDFTemplate* page) : CPDFBaseAnnot(atPrinterMark, handle, page) {}
  std::string MN;  // name of the mark, without "/"

 protected:
  const char* SubtypeKeys() const override { return "/Subtype/PrinterMark"; }
  void WriteOwnKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) override;
};

// "/FixedPrint<<...>>": how a watermark is placed when printed, the same
// on paper of any size: a matrix and offsets as fractions of the paper.
class CPDFFixedPrint final : public DOCDRV::CBaseObject {
 public:
  CPDFFixedPrint() noexcept : CBaseObject(DOCDRV::otUnknownObj) {}
  std::unique_ptr<double[]> Matrix;  // a b c d e f; none: the identity, not written
  float H = 0, V = 0;                // written when not 0, or when the file gave them
  bool HasH = false, HasV = false;
  void WriteKey(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t owner);
};

class CPDFWatermarkAnnot final : public CPDFBaseAnnot {
 public:
  CPDFWatermarkAnnot(std::int32_t handle, CPDFTemplate* page) : CPDFBaseAnnot(atWatermark, handle, page) {}
  std::unique_ptr<CPDFFixedPrint> FixedPrint;

 protected:
  const char* SubtypeKeys() const override { return "/Subtype/Watermark"; }
  void WriteOwnKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) override;
  std::int32_t NumberOwnObjects(std::int32_t next, bool mark, bool numberPass) override {
    return FixedPrint ? FixedPrint->NumberExtraKeys(next, mark, numberPass) : next;
  }
  void WriteOwnObjects(IObjectWriter& pdf, DOCDRV::CStream& out) override;
};

class CPDFProjectionAnnot final : public CPDFMarkupAnnot {
 public:
  CPDFProjectionAnnot(std::int32_t handle, CPDFTemplate* page) : CPDFMarkupAnnot(atProjection, handle, page) {}

 protected:
  const char* SubtypeKeys() const override { return "/Subtype/Projection"; }
};

class CPDFRedactAnnot final : public CPDFMarkupAnnot {
 public:
  CPDFRedactAnnot(std::int32_t handle, CPDFTemplate* page) : CPDFMarkupAnnot(atRedact, handle, page) {}
  TAnnotColor IC;
  DOCDRV::CString OverlayText;
  std::int32_t Q = 0;
  bool Repeat = false;
  std::vector<float> QuadPoints;  // the areas to remove, as text markup gives them
  // The overlay drawn where the content was removed (/RO); a template of
  // the document, which another annotation may show as its appearance too.
  CPDFTemplate* RO = nullptr;

  TAnnotColor* FillColor() override { return &IC; }

 protected:
  const char* SubtypeKeys() const override { return "/Subtype/Redact"; }
  void WriteOwnKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) override;
  void WriteOwnObjects(IObjectWriter& pdf, DOCDRV::CStream& out) override;
  std::int32_t NumberOwnObjects(std::int32_t next, bool mark, bool numberPass) override;
};

class CPDFTrapNetAnnot final : public CPDFBaseAnnot {
 public:
  CPDFTrapNetAnnot(std::int32_t handle, CPDFTemplate* page) : CPDFBaseAnnot(atTrapNet, handle, page) {}
  DOCDRV::CString LastModified;

 protected:
  const char* SubtypeKeys() const override { return "/Subtype/TrapNet"; }
  void WriteOwnKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) override;
};

} // namespace Tarvoni
