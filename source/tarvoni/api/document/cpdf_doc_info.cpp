// Document information of the engine object: Info dictionary entries in
// 8-bit and UTF-16 text, the catalog's language and caller-supplied XMP
// packets.
#include <cstring>
#include <new>

#include "foundation/drv_codetables.h"
#include "foundation/drv_exception.h"
#include "tarvoni/api/pdf_settings_types.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/fonts/pdf_font_descriptor.h"
#include "tarvoni/fonts/pdf_font_manager.h"
#include "tarvoni/fonts/pdf_ifont.h"
#include "tarvoni/images/pdf_image.h"

namespace Tarvoni {

namespace {
// 8-bit text given to the engine is UTF-8 under this graphics-state flag.
using Tarvoni::EngineFlags::gfAnsiStringIsUTF8;
// Custom keys keep at most this many characters after their "/".
constexpr std::size_t kMaxCustomKey = 127;

// A null or empty name gives the key "/", the empty name, which PDF allows.
std::string CustomKeyName(const char* name) {
  std::string key = "/";
  // At most 127 bytes of the name are read, so a name of 200 bytes gives a key of 128 with its
  // slash. A name that came from GetDocInfoEx without its slash gets it back here.
  if (name) key.append(name, strnlen(name, kMaxCustomKey));
  return key;
}
} // namespace

// End of the UTF-16 path for all four setters. A negative result of SetEntryW and the two caught
// exception types both become the engine's error code, reported under the caller's operation name.
std::int32_t CPDF::SetDocInfoUnicode(const char* operation, std::int32_t key, const char* name,
                                     const std::uint16_t* text) {
  try {
    const std::int32_t rc = Doc().DocInfo.SetEntryW(key, name, text);
    if (rc < 0) return SetError(rc, operation);
  } catch (const std::bad_alloc&) {
    return SetError(DOCDRV::E_OUT_OF_MEMORY, operation);
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), operation);
  }
  return 0;
}

// Chooses how the text is stored. Under the UTF-8 flag, text that isn't empty is widened and
// stored as UTF-16; otherwise the bytes go in as they are, and GetDocInfo later reads them as
// WinAnsi. Null or empty text skips the conversion and goes to SetEntryA even under the flag.
std::int32_t CPDF::StoreDocInfo8(const char* operation, std::int32_t key, const char* name, const char* text) {
  if ((m_GStateFlags & gfAnsiStringIsUTF8) && text && *text) {
    DOCDRV::TUnicodeSlot* wide =
        m_UniBuf.UTF8ToUTF16(text, static_cast<std::uint32_t>(std::strlen(text)), &m_ErrLog);
    if (!wide) return SetError(DOCDRV::E_OUT_OF_MEMORY, operation);
    // The slot belongs to m_UniBuf, so nothing is freed here.
    return SetDocInfoUnicode(operation, key, name, wide->Units());
  }
  try {
    const std::int32_t rc = Doc().DocInfo.SetEntryA(key, name, text);
    if (rc < 0) return SetError(rc, operation);
  } catch (const std::bad_alloc&) {
    return SetError(DOCDRV::E_OUT_OF_MEMORY, operation);
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), operation);
  }
  return 0;
}

std::int32_t CPDF::SetDocInfoA(std::int32_t key, const char* text) {
  // The cast turns a negative key into a huge one (-1 becomes 4294967295), so this single
  // comparison refuses both ends of the range.
  if (static_cast<std::uint32_t>(key) > diCompany) return SetError(EngineErr::kEnumUndefined, "SetDocInfo");
  return StoreDocInfo8("SetDocInfo", key, nullptr, text);
}

std::int32_t CPDF::SetDocInfoW(std::int32_t key, const std::uint16_t* text) {
  if (static_cast<std::uint32_t>(key) > diCompany) return SetError(EngineErr::kEnumUndefined, "SetDocInfo");
  return SetDocInfoUnicode("SetDocInfo", key, nullptr, text);
}

std::int32_t CPDF::SetDocInfoExA(std::int32_t key, const char* name, const char* text) {
  if (key < 0 || key == diPDFX_Ver) return SetError(EngineErr::kEnumUndefined, "SetDocInfoEx");
  // The name counts only for diCustom; for other keys it is dropped and null is passed on.
  if (key != diCustom) return StoreDocInfo8("SetDocInfoEx", key, nullptr, text);
  if (m_GStateFlags & gfAnsiStringIsUTF8) {
    DOCDRV::TUnicodeSlot* ansi = m_UniBuf.UTF8ToAnsiStr(name, &m_ErrLog);
    if (!ansi) return SetError(DOCDRV::E_OUT_OF_MEMORY, "SetDocInfoEx");
    // CustomKeyName copies the converted name into its own string before StoreDocInfo8 uses
    // m_UniBuf again for the text, so the second conversion can't disturb the key. The temporary
    // string lives until the call returns, which keeps its c_str() valid.
    return StoreDocInfo8("SetDocInfoEx", key, CustomKeyName(ansi->Bytes()).c_str(), text);
  }
  return StoreDocInfo8("SetDocInfoEx", key, CustomKeyName(name).c_str(), text);
}

std::int32_t CPDF::SetDocInfoExW(std::int32_t key, const char* name, const std::uint16_t* text) {
  if (key < 0 || key == diPDFX_Ver) return SetError(EngineErr::kEnumUndefined, "SetDocInfoEx");
  if (key != diCustom) return SetDocInfoUnicode("SetDocInfoEx", key, nullptr, text);
  return SetDocInfoUnicode("SetDocInfoEx", key, CustomKeyName(name).c_str(), text);
}

// Returns the length of the text, or 0 with a null value when there is no document, no such entry
// or an empty one. The text belongs to the entry or to m_UniBuf, not to the caller.
std::int32_t CPDF::GetDocInfo(std::int32_t key, const std::uint16_t** value) {
  if (!value) return SetError(EngineErr::kNullPointer, "GetDocInfo");
  *value = nullptr;
  // Several custom entries can share diCustom, so the key alone doesn't pick one; they are read by
  // index through GetDocInfoEx.
  if (!HasDocument() || key == diCustom) return 0;
  const CPDFDocInfo::TEntry* entry = Doc().DocInfo.FindEntry(key);
  if (!entry || entry->Value.IsEmpty()) return 0;
  if (entry->Value.IsUnicode()) {
    *value = entry->Value.Units();
    return static_cast<std::int32_t>(entry->Value.Length());
  }
  const std::uint16_t* wide =
      m_UniBuf.BytesToUTF16(DOCDRV::WinAnsiToUnicode, entry->Value.Bytes(), entry->Value.Length());
  if (!wide) return SetError(DOCDRV::E_OUT_OF_MEMORY, "GetDocInfo");
  *value = wide;
  // One WinAnsi byte becomes one UTF-16 unit, so the byte count is also the length of the widened
  // text.
  return static_cast<std::int32_t>(entry->Value.Length());
}

std::int32_t CPDF::GetDocInfoCount() { return HasDocument() ? Doc().DocInfo.Count() : 0; }

// The unicode argument works both ways: 0 on entry asks for 8-bit text, and on return it tells
// which form value has. A nonzero request doesn't widen an 8-bit entry, so the caller must look at
// the returned flag. keyName is set only for a custom entry with a name, without the leading
// slash: "/Foo" gives "Foo".
std::int32_t CPDF::GetDocInfoEx(std::int32_t index, std::int32_t* key, const char** keyName, const void** value,
                                std::int32_t* unicode) {
  // Without a document the count is 0 and any index fails here, so Doc() below is reached only
  // when a document exists.
  if (index < 0 || index >= GetDocInfoCount()) return SetError(EngineErr::kInvalidHandle, "GetDocInfoEx");
  if (!key || !keyName || !value || !unicode) return SetError(EngineErr::kNullPointer, "GetDocInfoEx");
  CPDFDocInfo::TEntry* entry = Doc().DocInfo.Entry(index);
  if (*unicode == 0 && entry->Value.IsUnicode()) entry->Value.ToAnsi();
  *key = entry->Key;
  *keyName = (entry->Key == diCustom && !entry->Name.empty())
                 ? entry->Name.c_str() + (entry->Name[0] == '/' ? 1 : 0)
                 : nullptr;
  *value = entry->Value.Data();
  *unicode = entry->Value.IsUnicode() ? 1 : 0;
  return static_cast<std::int32_t>(entry->Value.Length());
}

std::int32_t CPDF::SetLanguage(const char* language) {
  try {
    Doc().Catalog.SetLanguage(language);
  } catch (const std::bad_alloc&) {
    return SetError(DOCDRV::E_OUT_OF_MEMORY, "SetLanguage");
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), "SetLanguage");
  }
  return 0;
}

const char* CPDF::GetLanguage() {
  if (!HasDocument()) return nullptr;
  const DOCDRV::CString* language = Doc().Catalog.Language();
  // The pointer leads into the catalog's own string; null means no document or no language.
  return language ? language->Bytes() : nullptr;
}

// Answers 1 at the first sign of transparency. The document's lists are searched, not the page
// contents, so a graphics state counts even if no page uses it.
std::uint8_t CPDF::GetDocUsesTransparency(std::uint32_t) {
  if (!HasDocument()) return 0;
  CPDFDocument& doc = Doc();
  // A translucent annotation is blended over the page it sits on; deleted
  // annotations are not written and bring nothing.
  for (const std::unique_ptr<CPDFBaseAnnot>& annot : doc.Annots)
    if (annot->IsUsed() && annot->Opacity() < 1.0f) return 1;
  for (std::int32_t i = 0; i < doc.ExtGStates.Count(); ++i) {
    const CPDFExtGState* gs = doc.ExtGStates[i];
    if (gs->BlendMode != bmNotSet && gs->BlendMode != bmNormal) return 1;
    // A negative alpha is passed over as not set: -1 and 1.0 don't count, while 0.0 and 0.5 do.
    if ((gs->FillAlpha >= 0.0f && gs->FillAlpha < 1.0f) || (gs->StrokeAlpha >= 0.0f && gs->StrokeAlpha < 1.0f))
      return 1;
    if (gs->SoftMask) return 1;
  }
  if (doc.ImageList) {
    // An explicit mask takes the place of the soft mask in the file.
    for (std::int32_t i = 0; i < doc.ImageList->Count(); ++i) {
      const CPDFImage* image = doc.ImageList->At(i);
      if (image->SoftMask && !image->Mask) return 1;
    }
  }
  // A group on a page or template is enough by itself; what it holds isn't examined.
  for (std::int32_t i = 0; i < doc.Pages.Count(); ++i)
    if (doc.Pages[i]->Group()) return 1;
  for (std::int32_t i = 0; i < doc.Templates.Count(); ++i)
    if (doc.Templates[i]->Group()) return 1;
  return 0;
}

namespace {
// The object whose own metadata stream SetMetadata and GetMetadata reach:
// a page or template, or an image.
struct TMetadataOwner {
  // At most one of the two pointers is set. Both stay null for the catalog, whose stream is held
  // in the document's XMPStream.
  CPDFTemplate* Template = nullptr;
  CPDFImage* Image = nullptr;

  DOCDRV::CStreamObj* Stream() const noexcept {
    return Template ? Template->Metadata() : (Image ? Image->Metadata : nullptr);
  }
  // Only changes what the object points to; the former stream isn't deleted, which is left to the
  // caller.
  void Attach(DOCDRV::CStreamObj* stream) const {
    DOCDRV::CBaseObject* owner = Template ? static_cast<DOCDRV::CBaseObject*>(Template) : Image;
    // A metadata entry taken over from an input file as it was stored
    // (data that could not be decoded) goes too: the object has one key.
    if (owner) owner->RemoveKey("/Metadata", 9);
    if (Template) Template->SetMetadataStream(stream);
    else if (Image) Image->Metadata = stream;
  }
};
} // namespace

// Works in three steps: find the owner, then either clear its packet or fill a stream and attach
// it. Kind and handle are checked before anything is changed.
std::int32_t CPDF::SetMetadata(std::int32_t kind, std::int32_t handle, const void* buffer, std::uint32_t size) {
  // A null buffer or zero size removes the packet. Removal skips the checks below for images and
  // pages already written.
  const bool clear = !buffer || size == 0;
  TMetadataOwner owner;
  switch (kind) {
    case mdoCatalog:
      break;
    case mdoFont:
      return SetError(EngineErr::kNotImplemented, "SetMetadata");
    case mdoImage:
      owner.Image = HasDocument() ? Images().At(handle) : nullptr;
      if (!owner.Image) return SetError(EngineErr::kInvalidHandle, "SetMetadata");
      // An image written early is in the file already: it takes no new metadata.
      if (!clear && owner.Image->IsWritten()) return SetError(EngineErr::kInvalidHandle, "SetMetadata");
      break;
    case mdoPage:
      // Pages count from 1 and templates from 0, so handle 1 is PageAt(0). With PagesFlushed at 3,
      // handles 1 to 3 refuse a new packet and 4 is the first to take one.
      if (handle < 1 || handle > PageCount()) return SetError(EngineErr::kInvalidHandle, "SetMetadata");
      // A page written early is in the file already: it takes no new metadata.
      if (!clear && handle <= Doc().PagesFlushed) return SetError(EngineErr::kInvalidHandle, "SetMetadata");
      owner.Template = PageAt(handle - 1);
      break;
    case mdoTemplate:
      if (!HasDocument() || handle < 0 || handle >= Doc().Templates.Count())
        return SetError(EngineErr::kInvalidHandle, "SetMetadata");
      owner.Template = Doc().Templates[handle];
      break;
    default:
      return SetError(EngineErr::kEnumUndefined, "SetMetadata");
  }
  const bool ofObject = kind != mdoCatalog;
  CPDFDocument& doc = Doc();
  DOCDRV::CStreamObj* stream = ofObject ? owner.Stream() : doc.XMPStream;
  if (clear) {
    if (ofObject) {
      // Detached first, so that the object never points to a deleted stream.
      owner.Attach(nullptr);
      DeleteStreamObject(stream);
    } else {
      DeleteStreamObject(stream);
      doc.XMPStream = nullptr;
      m_OwnXMP = nullptr;
      // This flag marks the catalog's packet as the caller's; it is set again below when a new one
      // is stored.
      m_Options &= ~kOptCallerMetadata;
    }
    return 0;
  }
  // An existing stream is filled again rather than replaced; this remembers whether the stream was
  // made in this call.
  const bool made = stream == nullptr;
  if (made) {
    stream = NewStreamObject(2048);
    if (!stream) return SetError(DOCDRV::E_OUT_OF_MEMORY, "SetMetadata");
    stream->SetMetadata();
  }
  // The caller's packet is plain data, whatever the stream held before.
  stream->Filters().Clear();
  // Emptied first, so that a shorter packet doesn't keep the tail of a longer one.
  stream->SetSize(0);
  if (stream->Write(buffer, size) < 0) {
    // Only a stream made here is deleted, as nothing refers to it yet. An older one still belongs
    // to its object or the document.
    if (made) DeleteStreamObject(stream);
    return SetError(DOCDRV::E_OUT_OF_MEMORY, "SetMetadata");
  }
  if (ofObject) {
    // A new stream is attached only after the write has succeeded.
    owner.Attach(stream);
  } else {
    doc.XMPStream = stream;
    m_OwnXMP = nullptr;
    m_Options |= kOptCallerMetadata;
  }
  return 0;
}

// Returning 0 with a null buffer means there is no packet. The bytes handed out belong to the
// stream, so the caller must not free them, and a later SetMetadata on the same object can change
// or delete them.
std::int32_t CPDF::GetMetadata(std::int32_t kind, std::int32_t handle, const std::uint8_t** buffer,
                               std::uint32_t* size) {
  if (!buffer || !size) return SetError(EngineErr::kNullPointer, "GetMetadata");
  *buffer = nullptr;
  *size = 0;
  DOCDRV::CStreamObj* stream = nullptr;
  switch (kind) {
    case mdoCatalog:
      try {
        // The catalog's packet is brought up to date on request, so this getter can change the
        // document. XMPStream is read only after the build.
        PrepareDocumentDates();
        BuildMetadata(true);
      } catch (const std::bad_alloc&) {
        return SetError(DOCDRV::E_OUT_OF_MEMORY, "GetMetadata");
      } catch (const DOCDRV::CDrvException& e) {
        return SetError(e.Code(), "GetMetadata");
      }
      stream = Doc().XMPStream;
      break;
    case mdoFont: {
      // A font's packet belongs to its embedded font program; the fonts the
      // engine makes carry none, so they answer with no packet.
      DRV_FONT::IFont* font = m_FontManager.FontAt(handle);
      if (!font) return SetError(EngineErr::kInvalidHandle, "GetMetadata");
      const CPDFFontDescriptor* descriptor = font->GetFontDescriptor();
      // Without a descriptor or an embedded font file the stream stays null, and the call ends as
      // a success with no packet.
      if (descriptor && descriptor->FontFile) stream = descriptor->FontFile->Metadata;
      break;
    }
    case mdoImage: {
      const CPDFImage* image = HasDocument() ? Images().At(handle) : nullptr;
      if (!image) return SetError(EngineErr::kInvalidHandle, "GetMetadata");
      stream = image->Metadata;
      break;
    }
    case mdoPage:
      if (handle < 1 || handle > PageCount()) return SetError(EngineErr::kInvalidHandle, "GetMetadata");
      stream = PageAt(handle - 1)->Metadata();
      break;
    case mdoTemplate:
      if (!HasDocument() || handle < 0 || handle >= Doc().Templates.Count())
        return SetError(EngineErr::kInvalidHandle, "GetMetadata");
      stream = Doc().Templates[handle]->Metadata();
      break;
    default:
      return SetError(EngineErr::kEnumUndefined, "GetMetadata");
  }
  if (!stream) return 0;
  if (kind != mdoCatalog && !stream->Filters().IsEmpty()) {
    try {
      // The stream itself is decompressed, not a copy, so that the caller gets the packet rather
      // than its filtered form. On failure the outputs keep their null and 0.
      stream->Decompress();
    } catch (const DOCDRV::CDrvException& e) {
      return SetError(e.Code(), "GetMetadata");
    }
  }
  *buffer = stream->GetBuffer(0);
  *size = stream->GetSize();
  return 0;
}

} // namespace Tarvoni
