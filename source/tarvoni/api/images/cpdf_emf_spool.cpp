// Print-spool files: a container of page metafiles and the fonts they use.
// The fonts are loaded into the document and every page metafile becomes a
// page of its own, sized after the metafile's frame.
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "font/drv_gdi_subset.h"
#include "foundation/drv_exception.h"
#include "image/image_resource.h"
#include "tarvoni/api/pdf_settings_types.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/fonts/pdf_ifont.h"
#include "tarvoni/metafile/emf_converter.h"

namespace Tarvoni {

namespace {

using DOCDRV::MakeErrCode;
constexpr std::int32_t kNoSpoolFile = MakeErrCode(DOCDRV::E_FILE_ERROR, 455);  // "This is no valid EMF spool file!"
constexpr const char* kSpoolName = "ConvertEMFSpool";

constexpr std::uint32_t kSpoolVersion = 0x00010000u;
constexpr std::uint32_t kEmfSignature = 0x464D4520u;
constexpr std::uint32_t kMaxSpoolFonts = 32;
constexpr std::uint32_t kMinFontSize = 40;
constexpr std::uint32_t kMaxUnknownRecords = 5;

// The conversion flags the spool conversion sets for its run
// (mfUseUnicode, mfIgnoreEmbFonts) are the converter's.

// Every failure inside the conversion leaves through this exception; the
// code is the engine error to report.
struct TSpoolFailure {
  std::int32_t Code;
  // The operation that failed has reported the error itself, and its
  // result is the conversion's.
  bool Reported = false;
};

// Restores the caller's conversion flags however the conversion ends.
class CFlagsGuard {
 public:
  explicit CFlagsGuard(std::uint32_t& flags) : m_Flags(flags), m_Saved(flags) {}
  ~CFlagsGuard() { m_Flags = m_Saved; }
  CFlagsGuard(const CFlagsGuard&) = delete;
  CFlagsGuard& operator=(const CFlagsGuard&) = delete;

 private:
  std::uint32_t& m_Flags;
  std::uint32_t m_Saved;
};

} // namespace

// The state of one spool conversion: the file, the page format decisions
// and the counts.
class CPDF::CEMFSpool {
 public:
  CEMFSpool(CPDF& pdf, const std::uint8_t* data, std::size_t size, double left, double top, std::uint32_t flags)
      : m_PDF(pdf), m_Data(data), m_End(size), m_Left(left < 0 ? 0 : left), m_Top(top < 0 ? 0 : top),
        m_Flags(flags) {}

  void Run();
  std::int32_t Pages() const noexcept { return m_Pages; }
  std::int32_t Fonts() const noexcept { return m_Fonts; }

 private:
  std::uint32_t U32(std::uint64_t at) const {
    Need(at, 4);
    std::uint32_t v;
    std::memcpy(&v, m_Data + at, 4);
    return v;
  }
  std::int32_t I32(std::uint64_t at) const { return static_cast<std::int32_t>(U32(at)); }
  std::uint64_t U64(std::uint64_t at) const { return U32(at) | (static_cast<std::uint64_t>(U32(at + 4)) << 32); }
  // A read past the end of the file is a damaged spool file.
  void Need(std::uint64_t at, std::uint64_t count) const {
    if (at > m_End || count > m_End - at) throw TSpoolFailure{kNoSpoolFile};
  }
  // Position of the record an offset field at P + 8 points back to.
  std::uint64_t BackReference(std::uint64_t p) const {
    const std::uint64_t offset = U64(p + 8);
    if (offset >= p) throw TSpoolFailure{kNoSpoolFile};
    return p - offset;
  }

  void Record(std::uint64_t p, std::uint32_t type, std::uint32_t size);
  void LoadFontFiles(std::uint64_t sizes, std::uint32_t count, std::uint64_t limit, std::int32_t codePage);
  void SubsetFont(std::uint64_t header, std::uint32_t expectedType);
  void PageMetafile(std::uint64_t p);
  void DecidePageFormat(std::uint64_t metafile);
  void ConvertPage(std::uint64_t metafile, std::uint32_t bytes);

  CPDF& m_PDF;
  const std::uint8_t* m_Data;
  std::uint64_t m_End;
  double m_Left, m_Top;
  std::uint32_t m_Flags;
  std::int32_t m_ColorKind = 0;
  double m_DefWidth = 0, m_DefHeight = 0;
  // Page format: the previous page size, the base format and the margins.
  std::int32_t m_PrevW = 0, m_PrevH = 0, m_BaseW = 0, m_BaseH = 0;
  bool m_HaveBase = false;
  double m_X = 0, m_Y = 0;
  bool m_Flush = false;
  std::uint32_t m_Unknown = 0;
  std::int32_t m_Pages = 0, m_Fonts = 0;

};

void CPDF::CEMFSpool::Run() {
  const std::int32_t kind = m_PDF.GetColorSpace();
  m_ColorKind = kind >= 0 && kind <= 2 ? kind : 0;
  m_PDF.m_MetaConvFlags |= mfIgnoreEmbFonts;
  std::memset(m_PDF.m_DefCropBox, 0, sizeof(m_PDF.m_DefCropBox));
  m_DefWidth = static_cast<double>(m_PDF.m_DefMediaBox[2]) - m_PDF.m_DefMediaBox[0];
  m_DefHeight = static_cast<double>(m_PDF.m_DefMediaBox[3]) - m_PDF.m_DefMediaBox[1];
  m_X = m_Left;
  m_Y = m_Top;
  m_Flush = (m_Flags & spcFlushPages) != 0;

  if (m_End < 8 || U32(0) != kSpoolVersion) throw TSpoolFailure{kNoSpoolFile};
  std::uint64_t p = static_cast<std::uint64_t>(U32(4)) + 8;
  while (p <= m_End && m_End - p >= 8) {
    const std::uint32_t type = U32(p), size = U32(p + 4);
    // Every record, whatever its type, has to be there completely.
    Need(p + 8, size);
    Record(p, type, size);
    p += static_cast<std::uint64_t>(size) + ((type == 13 || type == 14) ? 16 : 8);
  }
}

void CPDF::CEMFSpool::Record(std::uint64_t p, std::uint32_t type, std::uint32_t size) {
  switch (type) {
    case 2:
    case 4: {
      // Font files: a 16-byte header whose fourth word counts them, a
      // table of their sizes, then the files on an 8-byte boundary.
      m_PDF.m_MetaConvFlags |= mfUseUnicode;
      const std::uint32_t count = U32(p + 20);
      LoadFontFiles(p + 24, count, p + 8 + size, type == 2 ? DRV_FONT::fcpGlyphIndexes : DRV_FONT::fcp1252);
      return;
    }
    case 7:
    case 8:
      if (type == 7) m_PDF.m_MetaConvFlags |= mfUseUnicode;
      SubsetFont(p + 8, type);
      return;
    case 13:
    case 14:
      if (!(m_Flags & spcLoadSpoolFontsOnly)) PageMetafile(p);
      return;
    case 15:
    case 16: {
      m_PDF.m_MetaConvFlags |= mfUseUnicode;
      const std::uint64_t q = BackReference(p);
      Need(q, 16);
      const std::uint32_t kind = U32(q);
      if (kind == 2 || kind == 16) LoadFontFiles(q + 16, U32(q + 12), m_End, DRV_FONT::fcpGlyphIndexes);
      return;
    }
    case 18:
    case 19: {
      const std::uint64_t q = BackReference(p);
      if (type == 18) m_PDF.m_MetaConvFlags |= mfUseUnicode;
      SubsetFont(q, type == 18 ? 7 : 8);
      return;
    }
    default:
      if (type < 22) return;  // metafile data (converted by reference) and records without drawing
      // Unknown records are passed over, but a file full of them is not a
      // spool file.
      if (++m_Unknown > kMaxUnknownRecords) throw TSpoolFailure{kNoSpoolFile};
      if (m_Unknown == 1) m_PDF.m_ErrLog.AddMessage(nullptr, 0, "Spool file contains unknown records!", -1, -1);
      return;
  }
}

// Loads `count` font files (at most the first 32) whose sizes stand at
// `sizes`; the files must end before `limit`.
void CPDF::CEMFSpool::LoadFontFiles(std::uint64_t sizes, std::uint32_t count, std::uint64_t limit,
                                    std::int32_t codePage) {
  Need(sizes, static_cast<std::uint64_t>(count) * 4);
  const std::uint64_t table = static_cast<std::uint64_t>(count) * 4;
  std::uint64_t at = sizes + table + (table & 7);
  const std::uint32_t taken = count < kMaxSpoolFonts ? count : kMaxSpoolFonts;
  for (std::uint32_t i = 0; i < taken; ++i) {
    const std::uint32_t size = U32(sizes + 4ull * i);
    if (size < kMinFontSize) throw TSpoolFailure{kNoSpoolFile};
    Need(at, size);
    if (at + size > limit) throw TSpoolFailure{kNoSpoolFile};
    if (m_PDF.LoadFont(m_Data + at, size, 0, 10.0, true, codePage) >= 0) ++m_Fonts;
    if (!m_PDF.m_OutStream) throw TSpoolFailure{m_PDF.m_LastError};
    at += size;
  }
}

// A subset font (type 7) or the delta glyphs of one (type 8): a 16-byte
// header of type, data size and two identifiers, then the data.
void CPDF::CEMFSpool::SubsetFont(std::uint64_t header, std::uint32_t expectedType) {
  Need(header, 16);
  const std::uint32_t type = U32(header), size = U32(header + 4);
  if (type != expectedType || size == 0) throw TSpoolFailure{kNoSpoolFile};
  // The data size counts the two identifiers.
  const std::uint32_t length = size > 8 ? size - 8 : 0;
  Need(header + 16, length);
  const std::uint8_t* data = m_Data + header + 16;
  if (type == 7 && length == 0) return;
  const std::int32_t rc = type == 7 ? m_PDF.LoadSpoolSubsetFont(U32(header + 8), U32(header + 12), data, length)
                                    : m_PDF.MergeSpoolDeltaFont(U32(header + 8), U32(header + 12), data, length);
  // A document freed by an aborting error ends the conversion.
  if (!m_PDF.m_OutStream) throw TSpoolFailure{m_PDF.m_LastError};
  if (rc == kSpoolFontMissing) throw TSpoolFailure{kNoSpoolFile};
  if (rc >= 0) ++m_Fonts;
}

std::int32_t CPDF::LoadSpoolSubsetFont(std::uint32_t id1, std::uint32_t id2, const std::uint8_t* data,
                                       std::uint32_t length) {
  // A GDI subset font numbers its glyphs from 0; the text that uses it
  // gives the full font's glyph ids, which the expanded program has.
  std::vector<std::uint8_t> program;
  try {
    if (DRV_FONT::IsGdiSubset(data, length)) program = DRV_FONT::ExpandGdiSubset(data, length, &m_ErrLog);
    else program.assign(data, data + length);
  } catch (const DOCDRV::CDrvException& e) {
    if (e.Code() == DOCDRV::E_OUT_OF_MEMORY) throw;
    m_ErrLog.AddMessage(nullptr, 0, "Invalid GDI subset font!", -1, -1);
    return kSpoolFontInvalid;
  }
  const std::int32_t handle =
      LoadFont(program.data(), static_cast<std::uint32_t>(program.size()), 0, 10.0, true, DRV_FONT::fcpGlyphIndexes);
  if (handle < 0) return handle;
  m_SpoolSubsetFonts.push_back({{id1, id2}, handle, std::move(program)});
  return handle;
}

std::int32_t CPDF::MergeSpoolDeltaFont(std::uint32_t id1, std::uint32_t id2, const std::uint8_t* data,
                                       std::uint32_t length) {
  // The font the delta glyphs belong to, looked for from both ends of the
  // list inwards.
  const std::pair<std::uint32_t, std::uint32_t> ids{id1, id2};
  TSpoolSubsetFont* font = nullptr;
  for (std::size_t i = 0, j = m_SpoolSubsetFonts.size(); i < j && !font; ++i) {
    --j;
    if (m_SpoolSubsetFonts[i].Ids == ids) font = &m_SpoolSubsetFonts[i];
    else if (m_SpoolSubsetFonts[j].Ids == ids) font = &m_SpoolSubsetFonts[j];
  }
  if (!font) return kSpoolFontMissing;
  // The merged program becomes a font of its own that the text after it
  // finds by name; text written before keeps the earlier font.
  std::vector<std::uint8_t> merged;
  try {
    merged = DRV_FONT::MergeGdiSubset(font->Program.data(), font->Program.size(), data, length, &m_ErrLog);
  } catch (const DOCDRV::CDrvException& e) {
    if (e.Code() == DOCDRV::E_OUT_OF_MEMORY) throw;
    m_ErrLog.AddMessage(nullptr, 0, "Invalid GDI subset font!", -1, -1);
    return kSpoolFontInvalid;
  }
  const std::int32_t handle =
      LoadFont(merged.data(), static_cast<std::uint32_t>(merged.size()), 0, 10.0, true, DRV_FONT::fcpGlyphIndexes);
  if (handle < 0) return handle;
  if (DRV_FONT::IFont* earlier = FontManager().FontAt(font->Handle)) earlier->SetExcludedFromReuse();
  font->Handle = handle;
  font->Program = std::move(merged);
  return handle;
}

void CPDF::CEMFSpool::PageMetafile(std::uint64_t p) {
  const std::uint64_t metafile = BackReference(p) + 8;
  Need(metafile, 52);
  if (!(m_Flags & spcIgnorePaperFormat)) DecidePageFormat(metafile);
  if (U32(metafile + 40) != kEmfSignature) throw TSpoolFailure{kNoSpoolFile};
  const std::uint32_t bytes = U32(metafile + 48);
  if (bytes == 0) return;
  Need(metafile, bytes);
  ConvertPage(metafile, bytes);
}

void CPDF::CEMFSpool::DecidePageFormat(std::uint64_t metafile) {
  // The frame in hundredths of a millimetre, turned into whole points.
  auto points = [](std::int32_t from, std::int32_t to) {
    const std::int64_t v = (static_cast<std::int64_t>(to) - from) * 72 / 2540;
    return static_cast<std::int32_t>(v < 0 ? -v : v);
  };
  const std::int32_t w = points(I32(metafile + 24), I32(metafile + 32));
  const std::int32_t h = points(I32(metafile + 28), I32(metafile + 36));
  if (w == m_PrevW && h == m_PrevH) return;
  bool centre;
  if (!m_HaveBase) {
    m_HaveBase = true;
    m_BaseW = w;
    m_BaseH = h;
    centre = true;
  } else if (w == m_BaseW && h == m_BaseH) {
    centre = true;
  } else if (w == m_BaseH && h == m_BaseW) {
    // The base format turned by 90 degrees becomes the new base.
    m_BaseW = w;
    m_BaseH = h;
    centre = true;
  } else {
    centre = false;
  }
  if (m_Flags & spcDontAddMargins) centre = false;
  m_X = m_Left;
  m_Y = m_Top;
  if (centre) {
    if (m_DefWidth > w) m_X += (m_DefWidth - w) * 0.5;
    if (m_DefHeight > h) m_Y += (m_DefHeight - h) * 0.5;
  }
  m_PDF.m_DefMediaBox[0] = 0;
  m_PDF.m_DefMediaBox[1] = 0;
  m_PDF.m_DefMediaBox[2] = static_cast<float>(w + 2 * m_X);
  m_PDF.m_DefMediaBox[3] = static_cast<float>(h + 2 * m_Y);
  m_PrevW = w;
  m_PrevH = h;
}

void CPDF::CEMFSpool::ConvertPage(std::uint64_t metafile, std::uint32_t bytes) {
  const std::int32_t rc = m_PDF.Append();
  if (rc < 0 || !m_PDF.m_OutStream) throw TSpoolFailure{rc < 0 ? rc : m_PDF.m_LastError, true};
  ++m_Pages;
  m_PDF.SetFillColorSpace(m_ColorKind);
  m_PDF.SetStrokeColorSpace(m_ColorKind);
  // A page that does not convert is reported and stays in the document.
  m_PDF.InsertMetafileData(m_Data + metafile, bytes, nullptr, m_X, m_Y, m_PDF.GetPageWidth() - 2 * m_X, 0);
  if (!m_PDF.m_OutStream) throw TSpoolFailure{m_PDF.m_LastError};
  m_PDF.EndPage();
  if (!m_PDF.m_OutStream) throw TSpoolFailure{m_PDF.m_LastError};
  if (m_Flush) {
    const std::int32_t flushed = m_PDF.FlushPages(0);
    if (flushed < 0 && (DOCDRV::ErrCategory(flushed) & DOCDRV::E_FATAL_ERROR)) throw TSpoolFailure{flushed};
    if (flushed < 0) m_Flush = false;
  }
}

std::int32_t CPDF::ConvertEMFSpoolData(const std::uint8_t* data, std::size_t size, double leftMargin,
                                       double topMargin, std::uint32_t flags) {
  CFlagsGuard keepFlags(m_MetaConvFlags);
  CEMFSpool spool(*this, data, size, leftMargin, topMargin, flags);
  std::int32_t failure = 0;
  try {
    spool.Run();
  } catch (const TSpoolFailure& f) {
    if (f.Reported) return f.Code;
    failure = f.Code < 0 ? f.Code : kNoSpoolFile;
  } catch (const DOCDRV::CDrvException& e) {
    failure = e.Code();
  } catch (const std::bad_alloc&) {
    failure = EngineErr::kOutOfMemory;
  }
  const std::int32_t count = (flags & spcLoadSpoolFontsOnly) ? spool.Fonts() : spool.Pages();
  if (failure < 0) {
    // A page left open by a failure is closed so that the document stays usable.
    if (m_OutStream && m_OpenPage) EndPage();
    SetError(failure, kSpoolName);
    if (spool.Pages() > 0 || spool.Fonts() > 0) return count;
    return failure;
  }
  return count;
}

std::int32_t CPDF::ConvertEMFSpoolA(const char* fileName, double leftMargin, double topMargin, std::uint32_t flags) {
  if (!m_OutStream) return SetError(EngineErr::kNoPDFInMemory, kSpoolName);
  if (OpenTarget()) return SetError(EngineErr::kOpenPage, kSpoolName);
  if (!fileName || !*fileName) return SetError(EngineErr::kCannotOpenFile, kSpoolName);
  DOCDRV::TFileBytes bytes;
  const std::int32_t rc = bytes.Load(fileName);
  if (rc < 0) return SetError(rc, kSpoolName);
  return ConvertEMFSpoolData(bytes.Data, bytes.Size, leftMargin, topMargin, flags);
}

std::int32_t CPDF::ConvertEMFSpoolW(const std::uint16_t* fileName, double leftMargin, double topMargin,
                                    std::uint32_t flags) {
  if (!m_OutStream) return SetError(EngineErr::kNoPDFInMemory, kSpoolName);
  if (OpenTarget()) return SetError(EngineErr::kOpenPage, kSpoolName);
  if (!fileName || !*fileName) return SetError(EngineErr::kCannotOpenFile, kSpoolName);
  DOCDRV::TFileBytes bytes;
  const std::int32_t rc = bytes.LoadW(fileName);
  if (rc < 0) return SetError(rc, kSpoolName);
  return ConvertEMFSpoolData(bytes.Data, bytes.Size, leftMargin, topMargin, flags);
}

} // namespace Tarvoni
