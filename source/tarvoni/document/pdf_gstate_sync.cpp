// Keeping the content writer's record of the graphics state right when
// operators are added to content that it did not write itself.
#include "tarvoni/document/pdf_gstate_sync.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/drv_exception.h"
#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_ext_gstate.h"
#include "tarvoni/document/pdf_object_access.h"
#include "tarvoni/document/pdf_output.h"
#include "tarvoni/document/pdf_template.h"

namespace Tarvoni {

namespace {
constexpr std::uint32_t kParameterFlags = 0x1FFF0;

bool IsWhiteSpace(std::uint8_t c) {
  return c == 8 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32 || c == 160;
}

TContentStamp StampOf(const DOCDRV::CStreamObj& stream) {
  TContentStamp stamp{&stream, stream.GetSize(), 0xCBF29CE484222325ull};
  // FNV-1a over the bytes held: an edit that keeps the length shows too.
  // Only the bytes in memory are read, and nothing is loaded for it (a
  // stream still in its source file or moved to a spill file reports the
  // size of its data there).
  const std::uint32_t held = stream.DOCDRV::CStream::GetSize();
  if (const std::uint8_t* bytes = stream.DOCDRV::CStream::GetBuffer(0)) {
    for (std::uint32_t i = 0; i < held; ++i) stamp.Checksum = (stamp.Checksum ^ bytes[i]) * 0x100000001B3ull;
  }
  return stamp;
}

bool IsIdentity(const double* m) {
  return std::fabs(m[0] - 1) < 0.000006 && std::fabs(m[1]) < 0.00001 && std::fabs(m[2]) < 0.00001 &&
         std::fabs(m[3] - 1) < 0.000006 && std::fabs(m[4]) < 0.00001 && std::fabs(m[5]) < 0.00001;
}
} // namespace

void CPDFTemplate::ResetGraphicsState(TWrittenGState& state) {
  state.TextRenderMode = -1;
  state.CharSpacing = kInvalidGStateValue;
  state.LineWidth = kInvalidLineWidth;
  state.MiterLimit = kInvalidGStateValue;
  state.HorzScaling = kInvalidGStateValue;
  state.WordSpacing = kInvalidGStateValue;
  state.FillColorKind = -1;
  state.StrokeColorKind = -1;
  // The content is new: nothing has to be flushed.
  SetFlags(kGSEndStateKnown | kGSFlushed);
}

void CPDFTemplate::RecordGStateUse(const TWrittenGState& state, const CPDFExtGState* gs) {
  if (!(GetUserFlags() & kGSSynchronised)) return;
  std::uint32_t flags = 0;
  if (gs && gs->BlendMode > bmNormal) flags |= kGSBlendMode;
  if (state.CharSpacing != 0) flags |= kGSCharSpacing;
  if (state.DashCount > 0 || (gs && gs->HasDash)) flags |= kGSDash;
  if (gs && gs->FillAlpha >= 0 && gs->FillAlpha < 1) flags |= kGSFillAlpha;
  if (state.LineCap != 0 || (gs && gs->LineCap != INT_MAX)) flags |= kGSLineCap;
  if (state.LineJoin != 0 || (gs && gs->LineJoin != INT_MAX)) flags |= kGSLineJoin;
  if (state.LineWidth != 1 || (gs && gs->LineWidth >= 0 && gs->LineWidth != 1)) flags |= kGSLineWidth;
  if (state.MiterLimit != 10 || (gs && gs->MiterLimit > 0 && gs->MiterLimit != 10)) flags |= kGSMiterLimit;
  if (gs && gs->SoftMask) flags |= kGSSoftMask;
  if (gs && gs->StrokeAlpha >= 0 && gs->StrokeAlpha < 1) flags |= kGSStrokeAlpha;
  if (state.TextRenderMode != 0) flags |= kGSTextRenderMode;
  if (state.HorzScaling != 100) flags |= kGSHorzScaling;
  if (state.WordSpacing != 0) flags |= kGSWordSpacing;
  ClearFlags(kGSUseMask);
  SetFlags(flags);
}

void CPDFTemplate::StampRecordedContent() {
  auto stamps = std::make_unique<std::vector<TContentStamp>>();
  stamps->reserve(m_Content.size());
  for (const DOCDRV::CStreamObj* stream : m_Content) stamps->push_back(StampOf(*stream));
  m_RecordedContent = std::move(stamps);
}

bool CPDFTemplate::RecordedContentUnchanged() const {
  if (!m_RecordedContent || m_RecordedContent->size() != m_Content.size()) return false;
  for (std::size_t i = 0; i < m_Content.size(); ++i) {
    const TContentStamp now = StampOf(*m_Content[i]);
    const TContentStamp& then = (*m_RecordedContent)[i];
    if (now.Stream != then.Stream || now.Size != then.Size || now.Checksum != then.Checksum) return false;
  }
  return true;
}

bool CPDFTemplate::FlushGState(IObjectWriter& pdf, TWrittenGState& state, std::int32_t lineCap, std::int32_t lineJoin) {
  struct TDone {
    CPDFTemplate& self;
    ~TDone() { self.SetFlags(kGSSynchronised); }
  } done{*this};
  const std::uint32_t flags = GetUserFlags();
  if (flags & kGSFlushed) return false;
  SetFlags(kGSFlushed);

  // Operators go into a stream that can take them: unfiltered and current.
  if (!m_CurrentStream || StreamIsEncoded(m_CurrentStream) || StreamHasFilters(m_CurrentStream)) {
    const std::int32_t result = AppendContentStream(pdf, 4096);
    if (result < 0) throw DOCDRV::CDrvException(result);
  }
  DOCDRV::CStream& out = *m_CurrentStream;
  // Decompressing a closed page's stream leaves its position at the start:
  // the operators go after the old ones, never over them.
  out.SetPosition(out.GetSize());

  // Resetting alpha, blend mode and soft mask goes through an ExtGState.
  TPDFExtGState reset{};  // the neutral record, as the engine's InitExtGState gives it
  bool applyReset = false;
  auto writeReset = [&]() {
    if (!applyReset) return;
    CPDFExtGState* gstate = pdf.FindOrCreateExtGState(reset);
    AddResource(gstate);
    PutF(out, "%s gs\n", CurrentName(gstate));
  };

  if (flags & kGSEndStateKnown) {
    const std::uint32_t changed = flags & kParameterFlags;
    if (!changed) return false;
    if (changed & kGSCharSpacing) state.CharSpacing = kInvalidGStateValue;
    if (changed & kGSDash) {
      Put(out, "[]0 d\n");
      state.DashCount = 0;
    }
    if (changed & kGSLineCap) {
      PutF(out, "%d J\n", lineCap);
      state.LineCap = lineCap;
    }
    if (changed & kGSLineJoin) {
      PutF(out, "%d j\n", lineJoin);
      state.LineJoin = lineJoin;
    }
    if (changed & kGSLineWidth) state.LineWidth = kInvalidLineWidth;
    if (changed & kGSMiterLimit) state.MiterLimit = kInvalidGStateValue;
    if (changed & kGSTextRenderMode) state.TextRenderMode = -1;
    if (changed & kGSHorzScaling) state.HorzScaling = kInvalidGStateValue;
    if (changed & kGSWordSpacing) state.WordSpacing = kInvalidGStateValue;
    if (changed & kGSBlendMode) reset.BlendMode = bmNormal, applyReset = true;
    if (changed & kGSFillAlpha) reset.FillAlpha = 1.0f, applyReset = true;
    if (changed & kGSSoftMask) reset.SoftMaskNone = 1, applyReset = true;
    if (changed & kGSStrokeAlpha) reset.StrokeAlpha = 1.0f, applyReset = true;
    writeReset();
    return true;
  }

  // The end state of the existing content is learnt once.
  SetFlags(kGSEndStateKnown);
  if (GetContentSize() == 0 || (m_Content.size() == 1 && m_Content[0]->GetSize() == 0)) return false;
  TContentEndState end;
  bool wrap = true;
  if (TContentStateReader reader = pdf.ContentStateReader()) {
    const std::int32_t result = reader(pdf, *this, end);
    if (result < 0 && (DOCDRV::ErrCategory(result) & DOCDRV::E_FATAL_ERROR)) throw DOCDRV::CDrvException(result);
    wrap = end.Clipped;
  }
  if (out.GetSize() > 0 && !IsWhiteSpace(out.LastByte())) Put(out, "\n");

  DOCDRV::CStreamObj* first = m_Content.front();
  // A stream another template shows too (one held by two templates counts
  // three: its own use and theirs) or one that cannot be decoded is not
  // rewritten: the save goes into a stream of its own before it.
  if (wrap && first != m_CurrentStream && (StreamIsOpaque(first) || StreamUseCount(first) > 2)) {
    DOCDRV::CStreamObj* save = pdf.NewStreamObject(16);
    if (!save) throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
    Put(*save, "q\n");
    m_Content.insert(m_Content.begin(), save);
  } else if (wrap && first != m_CurrentStream) {
    // A clipping path (or content nobody interpreted) cannot be undone by
    // operators: the whole content is saved and restored.
    DOCDRV::CStream wrapped(4096);
    Put(wrapped, "q\n");
    StreamDecodeInto(first, wrapped);
    StreamTakeData(first, wrapped);
    const std::int32_t result = first->Compress(1, true);
    if (result < 0) throw DOCDRV::CDrvException(result);
  } else if (wrap) {
    // The first stream is the current one: its data is plain already.
    DOCDRV::CStream wrapped(4096);
    Put(wrapped, "q\n");
    PutBytes(wrapped, first->GetBuffer(0), first->GetSize());
    StreamTakeData(first, wrapped);
  } else {
    const TWrittenGState& reached = end.State;
    state.Font = nullptr;
    state.CharSpacing = reached.CharSpacing;
    state.FillColorKind = reached.FillColorKind;
    state.LineCap = reached.LineCap;
    state.LineJoin = reached.LineJoin;
    state.LineWidth = reached.LineWidth;
    state.StrokeColorKind = reached.StrokeColorKind;
    state.TextRenderMode = reached.TextRenderMode;
    state.HorzScaling = reached.HorzScaling;
    state.WordSpacing = reached.WordSpacing;
    if (end.Overprint) reset.OverPrintFill = reset.OverPrintStroke = reset.OverPrintMode = 0, applyReset = true;
    if (end.BlendMode) reset.BlendMode = bmNormal, applyReset = true;
    if (end.FillAlpha) reset.FillAlpha = 1.0f, applyReset = true;
    if (end.StrokeAlpha) reset.StrokeAlpha = 1.0f, applyReset = true;
    if (end.SoftMask) reset.SoftMaskNone = 1, applyReset = true;
  }
  if (end.PathState != 0) PutText(out, (end.PathState & 1) ? "n\n" : "m n\n");
  for (std::int32_t i = end.OpenSaves + (wrap ? 1 : 0); i > 0; --i) Put(out, "Q\n");
  if (!wrap) {
    const double* m = end.Matrix;
    if (!IsIdentity(m)) {
      const double d = m[0] * m[3] - m[1] * m[2];
      if (d != 0) {
        PutF(out, "%f %f %f %f %f %f cm\n", m[3] / d, -m[1] / d, -m[2] / d, m[0] / d, (m[2] * m[5] - m[3] * m[4]) / d,
             (m[1] * m[4] - m[0] * m[5]) / d);
      } else {
        PutF(out, "%f %f %f %f %f %f cm\n", m[0], m[1], m[2], m[3], m[4], m[5]);
      }
    }
    if (end.DashSet) Put(out, "[]0 d\n");
  }
  // The reset ExtGState comes after the restores so that they cannot undo it.
  writeReset();
  if (end.MaxMCID >= 0) m_NextMCID = end.MaxMCID + 1;
  return false;
}

} // namespace Tarvoni
