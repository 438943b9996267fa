// Property setters of annotations and review states written as replies.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>

#include "foundation/drv_format.h"
#include "tarvoni/api/pdf_annotation_types.h"
#include "tarvoni/api/cpdf_annotations.h"
#include "tarvoni/document/pdf_version.h"
#include "tarvoni/forms/pdf_acro_form.h"

namespace Tarvoni {

namespace {
// The annotation flags of a review state: hidden, printed, not zoomed, not rotated.
constexpr std::int32_t kStateFlags = afHidden | afPrint | afNoZoom | afNoRotate;
// A plain reply uses the same flags without afHidden, because it is meant to be seen.
constexpr std::int32_t kReplyFlags = afPrint | afNoZoom | afNoRotate;

// Guards the cast for the callers below. The error code is passed in because they report a wrong
// kind differently: kMarkupOnly for opacity and review states, kNotSupported for subjects.
CPDFMarkupAnnot& Markup(CPDFBaseAnnot& annot, std::int32_t failure) {
  if (!annot.IsMarkup()) throw DOCDRV::CDrvException(failure);
  return static_cast<CPDFMarkupAnnot&>(annot);
}

// Returns the effect inside the annotation, so the setter can change it in place. It covers the
// same classes as the look-up in the record code, and the two have to stay in step.
TBorderEffectRecord* BorderEffectOf(CPDFBaseAnnot& annot) {
  if (auto* a = dynamic_cast<CPDFCircleAnnot*>(&annot)) return &a->BE;
  if (auto* a = dynamic_cast<CPDFPolygonAnnot*>(&annot)) return &a->BE;
  if (auto* a = dynamic_cast<CPDFFreeTextAnnot*>(&annot)) return &a->BE;
  return nullptr;
}

const char* StateName(std::int32_t state) {
  switch (state) {
    case asAccepted: return "Accepted";
    case asRejected: return "Rejected";
    case asCancelled: return "Cancelled";
    case asCompleted: return "Completed";
    // An unknown state number is written as "None" rather than refused.
    default: return "None";
  }
}
} // namespace

std::int32_t CPDF::SetAnnotFlags(std::int32_t flags) {
  // Flags add up over calls and only 0 clears them: 4, then 16, gives 20. They are the defaults
  // InitAnnot gives to new annotations; existing ones keep theirs.
  m_AnnotFlags = flags == 0 ? 0 : (m_AnnotFlags | flags);
  return 0;
}

std::int32_t CPDF::SetAnnotFlagsEx(std::int32_t handle, std::int32_t flags) {
  return AnnotCall("SetAnnotFlagsEx", [&]() {
    // Unlike the defaults above, this replaces the flags: setting 4 where 16 was leaves 4.
    CheckedAnnot(handle).Flags = flags;
    return 0;
  });
}

std::int32_t CPDF::SetAnnotHighlightMode(std::int32_t handle, std::int32_t mode) {
  return AnnotCall("SetAnnotHighlightMode", [&]() {
    auto* link = dynamic_cast<CPDFLinkAnnot*>(&CheckedAnnot(handle));
    if (!link) throw DOCDRV::CDrvException(AnnotErr::kNotSupported);
    link->HighlightMode = mode;
    return 0;
  });
}

std::int32_t CPDF::SetAnnotIcon(std::int32_t handle, std::int32_t icon) {
  return AnnotCall("SetAnnotIcon", [&]() {
    auto* text = dynamic_cast<CPDFTextAnnot*>(&CheckedAnnot(handle));
    if (!text) throw DOCDRV::CDrvException(AnnotErr::kNotSupported);
    // Any value is stored: the writer and the icon drawing take an unknown
    // one as a plain note. A changed icon asks for a new appearance, else
    // a note read from a file would go on showing its old icon.
    if (text->Icon != icon) text->SetChanged();
    text->Icon = icon;
    return 0;
  });
}

std::int32_t CPDF::SetAnnotOpacity(std::int32_t handle, double opacity) {
  return AnnotCall("SetAnnotOpacity", [&]() {
    CPDFMarkupAnnot& markup = Markup(CheckedAnnot(handle), AnnotErr::kMarkupOnly);
    // Any value is taken; a value outside 0 to 1, which an opacity cannot
    // have in the file, is taken as the nearest end. A value that is no
    // number at all could not be written.
    if (!std::isfinite(opacity)) throw DOCDRV::CDrvException(EngineErr::kInvalidValue);
    const float value = static_cast<float>(std::min(std::max(opacity, 0.0), 1.0));
    // Compares after the rounding to float. A double 0.3 differs from the stored float 0.3, so
    // comparing the argument itself would ask for a new appearance on every call.
    if (value != markup.CA) markup.SetChanged();
    markup.CA = value;
    return 0;
  });
}

std::int32_t CPDF::SetAnnotOpenState(std::int32_t handle, bool open) {
  return AnnotCall("SetAnnotOpenState", [&]() {
    CPDFBaseAnnot& annot = CheckedAnnot(handle);
    if (annot.IsMarkup()) {
      // A markup annotation keeps this state in its pop-up; without one the call succeeds and
      // changes nothing.
      if (CPDFPopUpAnnot* popup = static_cast<CPDFMarkupAnnot&>(annot).Popup) popup->Open = open;
    } else if (auto* popup = dynamic_cast<CPDFPopUpAnnot*>(&annot)) {
      popup->Open = open;
    } else {
      throw DOCDRV::CDrvException(AnnotErr::kNotSupported);
    }
    return 0;
  });
}

std::int32_t CPDF::SetAnnotBorderStyle(std::int32_t handle, std::int32_t style) {
  return AnnotCall("SetAnnotBorderStyle", [&]() {
    CPDFBaseAnnot& annot = CheckedAnnot(handle);
    // Any style is stored; the border writer leaves out one it has no
    // form for.
    if (style != annot.Border.Style) {
      annot.SetChanged();
      // The dash pattern goes with the dashed style and is dropped on leaving it. This reads the
      // old style, so it must run before the new one is stored below.
      if (annot.Border.Style == bsDashed) annot.Border.Dash.clear();
    }
    annot.Border.Style = style;
    return 0;
  });
}

std::int32_t CPDF::SetAnnotBorderWidth(std::int32_t handle, double lineWidth) {
  return AnnotCall("SetAnnotBorderWidth", [&]() {
    CPDFBaseAnnot& annot = CheckedAnnot(handle);
    // A width of 0 is accepted; negative values, infinities and NaN are not.
    if (!std::isfinite(lineWidth) || lineWidth < 0) throw DOCDRV::CDrvException(EngineErr::kInvalidValue);
    const float width = static_cast<float>(lineWidth);
    if (width != annot.Border.Width) annot.SetChanged();
    annot.Border.Width = width;
    return 0;
  });
}

std::int32_t CPDF::SetAnnotBorderEffect(std::int32_t handle, std::int32_t effect) {
  return AnnotCall("SetAnnotBorderEffect", [&]() {
    CPDFBaseAnnot& annot = CheckedAnnot(handle);
    TBorderEffectRecord* be = BorderEffectOf(annot);
    if (!be) throw DOCDRV::CDrvException(EngineErr::kInvalidHandle);
    // Stays at its defaults for every effect other than the two cloudy ones, which is how an
    // effect is removed. beCloudy2 gives style 1 with intensity 2.0.
    TBorderEffectRecord wanted;
    if (effect == beCloudy1 || effect == beCloudy2) wanted = TBorderEffectRecord{1, effect == beCloudy1 ? 1.0f : 2.0f};
    if (be->Style != wanted.Style || be->Intensity != wanted.Intensity) {
      *be = wanted;
      annot.SetChanged();
    }
    return 0;
  });
}

std::int32_t CPDF::SetAnnotColor(std::int32_t handle, std::int32_t colorType, std::int32_t colorSpace,
                                 std::uint32_t color) {
  return AnnotCall("SetAnnotColor", [&]() {
    CPDFBaseAnnot& annot = CheckedAnnot(handle);
    // Background (0) addresses the fill colour, any other type the stroke colour.
    TAnnotColor* target = nullptr;
    // FillColor gives null for a kind without a fill, and a kind without a stroke colour leaves
    // the target null too; both end in kNotSupported.
    if (colorType == 0) target = annot.FillColor();
    else if (annot.HasStrokeColor()) target = &annot.Color;
    // For free text, any type but background means the text colour, so this replaces the stroke
    // colour chosen just before and must come after it.
    if (auto* freeText = dynamic_cast<CPDFFreeTextAnnot*>(&annot); freeText && colorType != 0)
      target = &freeText->DA.TextColor;
    if (!target) throw DOCDRV::CDrvException(AnnotErr::kNotSupported);
    const TAnnotColor value{color, colorSpace};
    // The space counts as well as the value, since the same packed number is another colour in
    // another space.
    if (value.Value != target->Value || value.Space != target->Space) annot.SetChanged();
    *target = value;
    return 0;
  });
}

std::int32_t CPDF::ChangeAnnotNameA(std::int32_t handle, const char* name) {
  return AnnotCall("ChangeAnnotName", [&]() {
    // A null name is no error: StoreAnnotText frees the text when it gets neither form.
    StoreAnnotText(CheckedAnnot(handle).Name, name, nullptr);
    return 0;
  });
}

std::int32_t CPDF::ChangeAnnotNameW(std::int32_t handle, const std::uint16_t* name) {
  return AnnotCall("ChangeAnnotName", [&]() {
    StoreAnnotText(CheckedAnnot(handle).Name, nullptr, name);
    return 0;
  });
}

std::int32_t CPDF::SetAnnotSubjectA(std::int32_t handle, const char* value) {
  return AnnotCall("SetAnnotSubject", [&]() {
    StoreAnnotText(Markup(CheckedAnnot(handle), AnnotErr::kNotSupported).Subj, value, nullptr);
    // Comes after the store, so a call refused for a wrong kind leaves the version as it was.
    RaiseToVersion15();
    return 0;
  });
}

std::int32_t CPDF::SetAnnotSubjectW(std::int32_t handle, const std::uint16_t* value) {
  return AnnotCall("SetAnnotSubject", [&]() {
    StoreAnnotText(Markup(CheckedAnnot(handle), AnnotErr::kNotSupported).Subj, nullptr, value);
    RaiseToVersion15();
    return 0;
  });
}

namespace {
// The text member a string type addresses; null for a kind without it.
// Rich text and its default style are kept as 8-bit text (narrow).
DOCDRV::CString* StringMember(CPDFBaseAnnot& annot, std::int32_t type, bool& changes, bool& narrow) {
  // Of these texts only the contents ask for a new appearance. Both flags are set before the
  // switch, so they hold on every path that returns.
  changes = type == asContent;
  // FillAnnotRecordEx hands these two out through 8-bit pointers only and would give null for
  // UTF-16 text.
  narrow = type == asRichStyle || type == asRichText;
  auto* markup = annot.IsMarkup() ? static_cast<CPDFMarkupAnnot*>(&annot) : nullptr;
  switch (type) {
    case asAuthor: return markup ? &markup->T : nullptr;
    case asContent: return &annot.Contents;
    case asName: return &annot.Name;
    case asSubject: return markup ? &markup->Subj : nullptr;
    case asRichStyle: {
      auto* freeText = dynamic_cast<CPDFFreeTextAnnot*>(&annot);
      return freeText ? &freeText->DS : nullptr;
    }
    case asRichText: return markup ? &markup->RC : nullptr;
    // Throwing here keeps an unknown type apart from a known one that this kind lacks; the latter
    // returns null and becomes kNotSupported in the callers.
    default: throw DOCDRV::CDrvException(EngineErr::kEnumUndefined);
  }
}
} // namespace

std::int32_t CPDF::SetAnnotStringA(std::int32_t handle, std::int32_t stringType, const char* value) {
  return AnnotCall("SetAnnotString", [&]() {
    CPDFBaseAnnot& annot = CheckedAnnot(handle);
    bool changes = false, narrow = false;
    DOCDRV::CString* member = StringMember(annot, stringType, changes, narrow);
    if (!member) throw DOCDRV::CDrvException(AnnotErr::kNotSupported);
    StoreAnnotText(*member, value, nullptr);
    // Characters outside the 8-bit table become "?".
    if (narrow && member->IsUnicode()) member->ToAnsi();
    // Marked last, so a text that could not be stored does not cause a rebuild.
    if (changes) annot.SetChanged();
    return 0;
  });
}

std::int32_t CPDF::SetAnnotStringW(std::int32_t handle, std::int32_t stringType, const std::uint16_t* value) {
  return AnnotCall("SetAnnotString", [&]() {
    CPDFBaseAnnot& annot = CheckedAnnot(handle);
    bool changes = false, narrow = false;
    DOCDRV::CString* member = StringMember(annot, stringType, changes, narrow);
    if (!member) throw DOCDRV::CDrvException(AnnotErr::kNotSupported);
    StoreAnnotText(*member, nullptr, value);
    // Characters outside the 8-bit table become "?".
    if (narrow && member->IsUnicode()) member->ToAnsi();
    if (changes) annot.SetChanged();
    return 0;
  });
}

// ---------------------------------------------------------------- review states

void CPDF::RaiseToVersion15() {
  // Subjects, review states and replies came with PDF 1.5.
  if ((m_PDFVersion & 0xFFFF) < pvPDF_1_5) {
    // The engine and the document each hold the version, so both are set together. A higher
    // version is left alone.
    m_PDFVersion = pvPDF_1_5;
    Doc().Version = pvPDF_1_5;
  }
}

std::int32_t CPDF::ReviewState(std::int32_t handle, std::int32_t state, const char* name8,
                               const std::uint16_t* name16) {
  return AnnotCall("SetAnnotMigrationState", [&]() {
    // The given annotation is not changed itself: the state is a new text annotation that refers
    // to the end of its reply chain. A plain reply refers to the given annotation directly.
    CPDFMarkupAnnot& given = Markup(CheckedAnnot(handle), AnnotErr::kMarkupOnly);
    CPDFDocument& doc = Doc();
    // A state goes to the last reply of the chain, a reply to the annotation
    // itself. Every step moves to a newer annotation, so the walk ends.
    CPDFMarkupAnnot* target = &given;
    if (state != asCreateReply) {
      // The inner loop has no break, so the last match in the list, the newest reply, wins. With
      // replies 2 and 4 to annotation 0 and reply 6 to 4, the walk goes 0, 4, 6 and the state is
      // attached to 6. The count of annotations bounds the number of steps.
      for (std::size_t step = 0; step < doc.Annots.size(); ++step) {
        CPDFMarkupAnnot* next = nullptr;
        for (const std::unique_ptr<CPDFBaseAnnot>& a : doc.Annots)
          if (a->IsUsed() && a->IsMarkup() && static_cast<CPDFMarkupAnnot*>(a.get())->IRT == target)
            next = static_cast<CPDFMarkupAnnot*>(a.get());
        if (!next) break;
        target = next;
      }
    }
    // The handle must equal the position the annotation takes in the list, as CheckedAnnot looks
    // it up by index. So the count is read before AdoptAnnot appends it, with nothing added in
    // between.
    auto owned = std::make_unique<CPDFTextAnnot>(GetAnnotCount(), given.Page);
    // Taken before the pointer is moved away; the object itself stays where it is when the list
    // takes ownership.
    CPDFTextAnnot& reply = *owned;
    AdoptAnnot(std::move(owned), given.Page);
    // The state flags are passed directly, so the document's default annotation flags do not reach
    // review notes.
    reply.InitPageAndBorder(given.Page, kStateFlags, static_cast<float>(m_LineWidth), m_Writer.State().Dash);
    const float x1 = target->Rect[0], y1 = target->Rect[1];
    reply.Rect[0] = x1;
    reply.Rect[1] = y1;
    // The note is 20 wide and 24 high from the target's first corner: a target at 100, 200 gives
    // 100, 200, 120, 224.
    reply.Rect[2] = x1 + 20;
    reply.Rect[3] = y1 + 24;
    reply.IRT = target;
    reply.Icon = aiComment;
    reply.Color = TAnnotColor{m_IconColor, 0};
    StoreAnnotText(reply.T, name8, name16);
    SetAnnotDates(reply);
    if (state == asCreateReply) {
      reply.Flags = kReplyFlags;
    } else {
      AnnotCheck(reply.StateModel.SetValue("Review", 6, DOCDRV::CString::kWinAnsi));
      const char* name = StateName(state);
      AnnotCheck(reply.State.SetValue(name, static_cast<std::uint32_t>(std::strlen(name)), DOCDRV::CString::kWinAnsi));
    }
    // The pop-up keeps an empty rectangle.
    AddPopup(reply, 0, 0);
    // Even with no size, AddPopup sets the rectangle to the note's top right corner, so it is
    // cleared afterwards.
    std::fill(reply.Popup->Rect, reply.Popup->Rect + 4, 0.0f);
    // AddPopup leaves the flags at 0. Copying them once the note's own are final keeps the pop-up
    // of a hidden state hidden too.
    reply.Popup->Flags = reply.Flags;
    RaiseToVersion15();
    // The caller gets the handle of the new note, not of the annotation it was attached to.
    return reply.Handle;
  });
}

std::int32_t CPDF::SetAnnotMigrationStateA(std::int32_t handle, std::int32_t state, const char* name) {
  // A null name becomes an empty text, so ReviewState gets exactly one of its two name forms.
  return ReviewState(handle, state, name ? name : "", nullptr);
}

std::int32_t CPDF::SetAnnotMigrationStateW(std::int32_t handle, std::int32_t state, const std::uint16_t* name) {
  static const std::uint16_t kEmpty[1] = {0};
  return ReviewState(handle, state, nullptr, name ? name : kEmpty);
}

// ---------------------------------------------------------------- dates

std::int32_t CPDF::SetAnnotOrFieldDate(std::int32_t handle, bool isField, std::int32_t type, std::uint32_t dateTime) {
  return AnnotCall("SetAnnotOrFieldDate", [&]() {
    if (dateTime == 0) throw DOCDRV::CDrvException(EngineErr::kInvalidValue);
    // Fields carry a modification date only; the handle indexes the form's
    // field list.
    if (isField && type != dtModDate) throw DOCDRV::CDrvException(AnnotErr::kNotSupported);
    // A missing document or form gives null just as a bad handle does, and the next line turns all
    // of these into kInvalidHandle.
    CPDFBaseField* field = isField && m_Doc && m_Doc->Form ? m_Doc->Form->At(handle) : nullptr;
    if (isField && !field) throw DOCDRV::CDrvException(EngineErr::kInvalidHandle);
    CPDFBaseAnnot& annot = field ? *field : CheckedAnnot(handle);
    // Only markup annotations have a creation date. This check also protects the cast below, where
    // every type other than dtModDate means that date.
    if (type != dtModDate && !annot.IsMarkup()) throw DOCDRV::CDrvException(AnnotErr::kNotSupported);
    std::tm local{};
    std::int32_t offset = 0;
    if (!DOCDRV::GetLocalTime(&local, static_cast<std::time_t>(dateTime), offset))
      throw DOCDRV::CDrvException(EngineErr::kUnknown);
    // The text is left in DateBuffer and only its length comes back, so it is copied into the
    // target before anything else is formatted.
    const std::int32_t length = FormatPDFDateText(local, offset);
    if (length <= 0) throw DOCDRV::CDrvException(EngineErr::kUnknown);
    DOCDRV::CString& target =
        type == dtModDate ? annot.ModDate : static_cast<CPDFMarkupAnnot&>(annot).CreationDate;
    AnnotCheck(target.SetValue(DateBuffer(), static_cast<std::uint32_t>(length), DOCDRV::CString::kWinAnsi));
    return 0;
  });
}

} // namespace Tarvoni
