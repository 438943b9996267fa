// Link annotations to pages, named destinations, web addresses and files.
#include <cmath>

#include "tarvoni/api/cpdf_annotations.h"
#include "tarvoni/api/cpdf_navigation.h"

namespace Tarvoni {

namespace {
constexpr std::int32_t kNoSuchPage = DOCDRV::MakeErrCode(DOCDRV::E_FILE_ERROR, 188);    // "Page does not exist!"
constexpr std::int32_t kNullString = DOCDRV::MakeErrCode(DOCDRV::E_VALUE_ERROR, 150);  // "String value cannot be NULL!"
} // namespace

// Last step of the link operations below. They pass either an action or a destination and null for
// the other. Both are stored as plain pointers, so the object must already belong to the
// navigation data and outlive the link. Border style, highlight mode and colour come from the
// engine's current settings, so a caller sets those first.
std::int32_t CPDF::LinkAnnot(const char* operation, double x, double y, double w, double h, std::int32_t kind,
                             IAction* action, IDestination* dest) {
  CPDFPage& page = AnnotPage();
  // The handle is the list size before AdoptAnnot appends: with three annotations in the list the
  // new one gets 3, its index for CheckedAnnot. Nothing may be added to the list between these two
  // steps.
  auto owned = std::make_unique<CPDFLinkAnnot>(kind, GetAnnotCount(), &page);
  CPDFLinkAnnot& link = *owned;
  AdoptAnnot(std::move(owned), &page);
  InitAnnot(link, &page, m_LineWidth);
  ConvertRect(x, y, w, h, false, link.Rect);
  link.HighlightMode = m_LinkHighlightMode;
  link.Border.Style = m_BorderStyle;
  const TColorValue& stroke = m_Writer.State().Stroke;
  // A colour kind above 2 is stored as kind 0, while the packed value is kept as it is.
  link.Color = TAnnotColor{stroke.ToPacked(), stroke.Kind <= 2 ? stroke.Kind : 0};
  link.Action = action;
  link.Dest = dest;
  (void)operation;
  return link.Handle;
}

namespace {
void CheckLinkRect(double x, double y, double w, double h) {
  // Runs before a destination or action is created, so a NaN or infinite value leaves nothing
  // behind. Negative sizes pass, because ConvertRect sorts the corners.
  for (double v : {x, y, w, h})
    if (!std::isfinite(v)) throw DOCDRV::CDrvException(EngineErr::kInvalidValue);
}
} // namespace

std::int32_t CPDF::PageLink(double posX, double posY, double width, double height, std::int32_t destPage) {
  // A failure is reported under the name PageLinkEx, since the error frame is opened there.
  return PageLinkEx(posX, posY, width, height, dtXY_Zoom, destPage, 0, 0, 0, 0);
}

std::int32_t CPDF::PageLinkEx(double posX, double posY, double width, double height, std::int32_t destType,
                              std::int32_t destPage, double a, double b, double c, double d) {
  return AnnotCall("PageLinkEx", [&]() {
    // Called only for its exception: without an open page that error wins over any bad argument.
    AnnotPage();
    // Pages count from 1. The test has to precede the unsigned cast below, where -1 would turn
    // into 4294967295.
    if (destPage <= 0) throw DOCDRV::CDrvException(kNoSuchPage);
    CheckLinkRect(posX, posY, width, height);
    CPDFDest& dest = Navigation().AddDestination<CPDFDest>();
    AnnotCheck(SetDestination(dest, static_cast<std::uint32_t>(destPage), destType, a, b, c, d));
    return LinkAnnot("PageLinkEx", posX, posY, width, height, atPageLink, nullptr, &dest);
  });
}

std::int32_t CPDF::PageLink3A(double posX, double posY, double width, double height, const char* namedDest) {
  return AnnotCall("PageLink3", [&]() {
    AnnotPage();
    if (!namedDest || !*namedDest) throw DOCDRV::CDrvException(kNullString);
    CheckLinkRect(posX, posY, width, height);
    CPDFNamedDestS& dest = Navigation().AddDestination<CPDFNamedDestS>();
    StoreNavText(dest.Name, namedDest, nullptr);
    return LinkAnnot("PageLink3", posX, posY, width, height, atPageLink, nullptr, &dest);
  });
}

std::int32_t CPDF::PageLink3W(double posX, double posY, double width, double height, const std::uint16_t* namedDest) {
  return AnnotCall("PageLink3", [&]() {
    AnnotPage();
    if (!namedDest || !*namedDest) throw DOCDRV::CDrvException(kNullString);
    CheckLinkRect(posX, posY, width, height);
    CPDFNamedDestS& dest = Navigation().AddDestination<CPDFNamedDestS>();
    StoreNavText(dest.Name, nullptr, namedDest);
    return LinkAnnot("PageLink3", posX, posY, width, height, atPageLink, nullptr, &dest);
  });
}

std::int32_t CPDF::WebLinkA(double posX, double posY, double width, double height, const char* url) {
  return AnnotCall("WebLink", [&]() {
    AnnotPage();
    if (!url || !*url) throw DOCDRV::CDrvException(kNullString);
    CheckLinkRect(posX, posY, width, height);
    // The result is an index into Navigation().Actions or a negative error code, so it must be
    // checked before it is used as an index.
    const std::int32_t action = CreateURIAction(url);
    AnnotCheck(action);
    return LinkAnnot("WebLink", posX, posY, width, height, atWebLink, Navigation().Actions[action].get(), nullptr);
  });
}

std::int32_t CPDF::WebLinkW(double posX, double posY, double width, double height, const std::uint16_t* url) {
  return AnnotCall("WebLink", [&]() {
    AnnotPage();
    if (!url || !*url) throw DOCDRV::CDrvException(kNullString);
    // Addresses are 8-bit text: characters without a code become "?".
    std::string url8;
    for (const std::uint16_t* p = url; *p; ++p) url8 += *p < 0x100 ? static_cast<char>(*p) : '?';
    // WebLinkA has its own error frame and returns a code instead of throwing, so a failure in it
    // is not reported a second time here.
    return WebLinkA(posX, posY, width, height, url8.c_str());
  });
}

std::int32_t CPDF::FileLinkA(double posX, double posY, double width, double height, const char* fileName) {
  return AnnotCall("FileLink", [&]() {
    AnnotPage();
    CheckLinkRect(posX, posY, width, height);
    // Unlike an address, a missing file name is no error here: null is passed on as an empty name.
    const std::int32_t action = CreateLaunchActionExA(fileName ? fileName : "", true);
    AnnotCheck(action);
    return LinkAnnot("FileLink", posX, posY, width, height, atFileLink, Navigation().Actions[action].get(), nullptr);
  });
}

std::int32_t CPDF::FileLinkW(double posX, double posY, double width, double height, const std::uint16_t* fileName) {
  return AnnotCall("FileLink", [&]() {
    AnnotPage();
    CheckLinkRect(posX, posY, width, height);
    // A u"" literal has type char16_t and does not convert to a std::uint16_t pointer, hence the
    // array holding just the terminator.
    static const std::uint16_t kEmpty[1] = {0};
    const std::int32_t action = CreateLaunchActionExW(fileName ? fileName : kEmpty, true);
    AnnotCheck(action);
    return LinkAnnot("FileLink", posX, posY, width, height, atFileLink, Navigation().Actions[action].get(), nullptr);
  });
}

} // namespace Tarvoni
