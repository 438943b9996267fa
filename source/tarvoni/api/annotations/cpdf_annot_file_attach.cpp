// File attachment annotations: a file carried inside the document and shown
// as an icon on the page.
#include <cmath>
#include <string>
#include <vector>

#include "foundation/drv_utf8.h"
#include "tarvoni/api/cpdf_annotations.h"
#include "tarvoni/api/cpdf_navigation.h"
#include "tarvoni/document/engine_errors.h"

namespace Tarvoni {

namespace {
// Graphics-state flag: 8-bit strings are UTF-8.
using Tarvoni::EngineFlags::gfAnsiStringIsUTF8;

// Width and height of the icon.
void IconSize(std::int32_t icon, double& w, double& h) {
  // An icon value outside the three named ones is not rejected: it gets the default 13 by 22 size,
  // while FileAttachAnnot still stores the value itself in the annotation.
  switch (icon) {
    case faiGraph: w = 20; h = 20; break;
    case faiPushPin: w = 14; h = 20; break;
    case faiTag: w = 28; h = 20; break;
    default: w = 13; h = 22; break;
  }
}

// Null turns into an empty string, so the c_str() of the result can be passed on without a further
// null check.
std::u16string Wide(const std::uint16_t* text) {
  return text ? std::u16string(reinterpret_cast<const char16_t*>(text), NavTextLength(text)) : std::u16string();
}
} // namespace

// Shared worker of the 8-bit and UTF-16 entry points. Author and description each come as a pair
// of pointers, of which the callers fill one and pass null for the other. The path is 8-bit and
// only used for reading the file; the name is what the document shows and stores.
std::int32_t CPDF::FileAttachAnnot(double posX, double posY, std::int32_t icon, const char* author8,
                                   const std::uint16_t* author16, const char* desc8, const std::uint16_t* desc16,
                                   const std::string& path, const std::u16string& name, bool compress) {
  CPDFPage& page = AnnotPage();
  if (!std::isfinite(posX) || !std::isfinite(posY)) throw DOCDRV::CDrvException(EngineErr::kInvalidValue);
  std::vector<std::uint8_t> data;
  std::int64_t created = 0, modified = 0;
  // The file is read before anything is added to the page, so a file that cannot be read leaves no
  // annotation behind.
  AnnotCheck(ReadAttachment(path, data, created, modified));
  auto owned = std::make_unique<CPDFFileAttachAnnot>(GetAnnotCount(), &page);
  // The reference is taken before the move: afterwards the smart pointer is empty, and the rest of
  // the method reaches the annotation through the reference alone.
  CPDFFileAttachAnnot& annot = *owned;
  AdoptAnnot(std::move(owned), &page);
  InitAnnot(annot, &page, 0);
  annot.Icon = icon;
  double w = 0, h = 0;
  IconSize(icon, w, h);
  // The rectangle comes from the icon size, not from the caller, and the result of the conversion
  // decides about the flag. The flag is or-ed in so that flags set earlier stay.
  if (ConvertIconRect(posX, posY, w, h, annot.Rect)) annot.Flags |= afNoRotate;
  annot.SetChanged();
  annot.Color = TAnnotColor{m_IconColor, 0};
  StoreAnnotText(annot.T, author8, author16);
  annot.CA = static_cast<float>(m_Opacity);
  DOCDRV::CString description;
  // An empty string counts as missing. The 8-bit text wins when it has characters, then the UTF-16
  // text; with neither, the description stays empty and the contents take the file name instead.
  // The file specification below still gets the empty description, not that replacement.
  if (desc8 && *desc8) AnnotCheck(description.SetValue(desc8, NavTextLength(desc8), DOCDRV::CString::kWinAnsi));
  else if (desc16 && *desc16) AnnotCheck(description.SetUnicode(desc16, NavTextLength(desc16)));
  if (!description.IsEmpty()) AnnotCheck(description.CopyTo(annot.Contents));
  else AnnotCheck(annot.Contents.SetUnicode(reinterpret_cast<const std::uint16_t*>(name.c_str()),
                                            static_cast<std::uint32_t>(name.size())));
  // The file data is moved, not copied, so the vector must not be used after this call.
  annot.FS = &CreateEmbFileSpec(std::move(data), reinterpret_cast<const std::uint16_t*>(name.c_str()), nullptr,
                                description, created, modified, compress);
  SetAnnotDates(annot);
  return annot.Handle;
}

std::int32_t CPDF::FileAttachAnnotA(double posX, double posY, std::int32_t icon, const char* author,
                                    const char* desc, const char* file, bool compress) {
  return AnnotCall("FileAttachAnnot", [&]() {
    AnnotPage();
    if (!file || !*file) throw DOCDRV::CDrvException(EngineErr::kCannotOpenFile);
    // The path reaches the file system as the caller gave it, in every text
    // mode: converted to UTF-16 and back, bytes that are not UTF-8 (a Latin-1
    // name) would no longer name the file.
    const std::string path(file, NavTextLength(file));
    const std::u16string name = AnsiPathFileName(path.c_str(), static_cast<std::uint32_t>(path.size()));
    if (m_GStateFlags & gfAnsiStringIsUTF8) {
      // Both conversions go through the shared m_UniBuf, so each result is copied into its own
      // string at once and the second conversion cannot disturb the first. A null slot is reported
      // as an allocation failure.
      std::u16string author16, desc16;
      if (author) {
        DOCDRV::TUnicodeSlot* a = m_UniBuf.UTF8ToUTF16(author, NavTextLength(author), &m_ErrLog);
        if (!a) throw std::bad_alloc();
        author16 = Wide(a->Units());
      }
      if (desc) {
        DOCDRV::TUnicodeSlot* d = m_UniBuf.UTF8ToUTF16(desc, NavTextLength(desc), &m_ErrLog);
        if (!d) throw std::bad_alloc();
        desc16 = Wide(d->Units());
      }
      // A null author or description arrives here as a pointer to an empty string, which the
      // worker treats like a missing text.
      return FileAttachAnnot(posX, posY, icon, nullptr, reinterpret_cast<const std::uint16_t*>(author16.c_str()),
                             nullptr, reinterpret_cast<const std::uint16_t*>(desc16.c_str()), path, name, compress);
    }
    return FileAttachAnnot(posX, posY, icon, author, nullptr, desc, nullptr, path, name, compress);
  });
}

std::int32_t CPDF::FileAttachAnnotW(double posX, double posY, std::int32_t icon, const std::uint16_t* author,
                                    const std::uint16_t* desc, const std::uint16_t* file, bool compress) {
  return AnnotCall("FileAttachAnnot", [&]() {
    AnnotPage();
    if (!file || !*file) throw DOCDRV::CDrvException(EngineErr::kCannotOpenFile);
    const std::u16string path = Wide(file);
    // The path becomes UTF-8 for the file system, while the name is cut from the UTF-16 path and
    // so needs no conversion.
    return FileAttachAnnot(posX, posY, icon, nullptr, author, nullptr, desc, DOCDRV::UTF16ToUTF8String(file, path.size()),
                           FileNamePart(path),
                           compress);
  });
}

} // namespace Tarvoni
