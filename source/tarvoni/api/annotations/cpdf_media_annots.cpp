// Rich-media (Flash) annotations of the engine object: the file becomes an
// embedded asset that one configuration with one instance plays.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "foundation/drv_stream.h"
#include "tarvoni/annotations/media/pdf_rich_media.h"
#include "tarvoni/api/cpdf_annotations.h"
#include "tarvoni/api/cpdf_navigation.h"
#include "tarvoni/document/engine_errors.h"

namespace Tarvoni {

namespace {
using DOCDRV::MakeErrCode;
using Tarvoni::EngineErr::kTooSmall;  // "The field width or height is too small!"
using Tarvoni::EngineErr::kNullString;
using Tarvoni::EngineErr::kBadColorSpace;
using Tarvoni::EngineErr::kFileTooShort;
// Larger media than this cannot be written as one stream of this writer.
constexpr std::int64_t kMaxMediaSize = 0x7FFFFFF0;
// Graphics-state flag: 8-bit strings are UTF-8.
using Tarvoni::EngineFlags::gfAnsiStringIsUTF8;
// All three entry points report errors under this one name, so a failure in the W or A variant is
// logged as RichMediaAnnot too.
constexpr char kOperation[] = "RichMediaAnnot";

// The part of a path after its last "/" or "\".
std::u16string AssetName(const std::u16string& path) {
  // For "C:\media\a.swf" the last separator is at index 8, so the result starts at index 9:
  // "a.swf". A path that ends in a separator gives an empty name.
  const std::size_t slash = path.find_last_of(u"/\\");
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}
} // namespace

// The shared worker behind the W and A variants. A null name means the asset name is derived from
// path; null or empty flashVars leave the instance without Params. On success the result is the
// handle of the new annotation.
std::int32_t CPDF::RichMediaAnnot(double posX, double posY, double width, double height,
                                  const std::string& path, const std::u16string* name,
                                  const DOCDRV::CString* flashVars) {
  // The tests are negated so that NaN fails them as well, since NaN > 1 is false. A size of
  // exactly 1 is rejected; infinity passes here and is caught by the isfinite test below.
  if (!(width > 1) || !(height > 1)) return SetError(kTooSmall, kOperation);
  if (path.empty()) return SetError(kNullString, kOperation);
  return AnnotCall(kOperation, [&]() {
    if (!std::isfinite(posX) || !std::isfinite(posY) || !std::isfinite(width) || !std::isfinite(height))
      throw DOCDRV::CDrvException(EngineErr::kInvalidValue);
    CPDFPage& page = AnnotPage();
    if (m_Writer.State().Fill.Kind > esDeviceGray) throw DOCDRV::CDrvException(kBadColorSpace);
    // The file is read completely before the annotation is created, so a file that is missing,
    // empty or too large adds nothing to the page. The bytes outlive the stream, which is gone at
    // the end of the inner block.
    std::vector<std::uint8_t> data;
    {
      DOCDRV::CStream in(128);
      if (!in.OpenFile(path.c_str(), "rb")) throw DOCDRV::CDrvException(EngineErr::kCannotOpenFile);
      // The length is tested before LoadFile, so an oversized file is refused without being read
      // into memory.
      const std::int64_t size = in.FileLength();
      if (size < 0 || size > kMaxMediaSize) {
        in.CloseFile();
        throw DOCDRV::CDrvException(EngineErr::kInvalidValue);
      }
      const std::int32_t rc = in.LoadFile();
      in.CloseFile();
      // The result is checked only after CloseFile, so the file is closed whether or not loading
      // succeeded.
      AnnotCheck(rc);
      if (in.GetSize() == 0) throw DOCDRV::CDrvException(kFileTooShort);
      data.assign(in.GetBuffer(0), in.GetBuffer(0) + in.GetSize());
    }

    // The handle is the annotation count before this one is added. The reference stays valid after
    // the move below because only ownership changes hands, not the object's address.
    auto owned = std::make_unique<CPDFRichMediaAnnot>(GetAnnotCount(), &page);
    CPDFRichMediaAnnot& annot = *owned;
    AdoptAnnot(std::move(owned), &page);
    ConvertRect(posX, posY, width, height, annot.Rect);
    InitAnnot(annot, &page, m_LineWidth);
    const TColorValue& stroke = m_Writer.State().Stroke;
    // The packed value with its own kind: a kind other than RGB and CMYK
    // is written as one gray component.
    annot.Color = TAnnotColor{stroke.ToPacked(), stroke.Kind};
    annot.Rotate = page.Rotation();

    CPDFRichMediaContent& content = annot.Content;
    content.Assets = std::make_unique<CPDFNameTree>(ntEmbeddedFiles);
    content.Configurations = std::make_unique<std::vector<CPDFRichMediaConfig*>>();
    // The unique_ptr keeps ownership until AdoptObject has returned, so an exception there does
    // not leak the object. Releasing it afterwards prevents a second delete; the vectors hold
    // plain pointers and own nothing. The instance below follows the same pattern.
    std::unique_ptr<CPDFRichMediaConfig> ownedConfig(new CPDFRichMediaConfig());
    AdoptObject(ownedConfig.get());
    CPDFRichMediaConfig* config = ownedConfig.release();
    config->Instances = std::make_unique<std::vector<CPDFRichMediaInstance*>>();
    std::unique_ptr<CPDFRichMediaInstance> ownedInstance(new CPDFRichMediaInstance());
    AdoptObject(ownedInstance.get());
    CPDFRichMediaInstance* instance = ownedInstance.release();
    config->Instances->push_back(instance);
    content.Configurations->push_back(config);
    config->Subtype = "Flash";
    // Both wrappers always pass a string object, so an empty one is how they say that there are no
    // variables.
    if (flashVars && !flashVars->IsEmpty()) {
      instance->Params = std::make_unique<CPDFRichMediaParams>();
      instance->Params->FlashVars = std::make_unique<CPDFStringObj>();
      AnnotCheck(flashVars->CopyTo(*instance->Params->FlashVars));
    }

    const std::u16string asset =
        name ? *name : AnsiPathFileName(path.c_str(), static_cast<std::uint32_t>(path.size()));
    // These units point into asset, which must stay alive and unchanged until AddUniqueName has
    // run. The length counts UTF-16 units, so a character outside the BMP counts as two.
    const auto* units = reinterpret_cast<const std::uint16_t*>(asset.c_str());
    const auto length = static_cast<std::uint32_t>(asset.size());
    std::int64_t created = 0, modified = 0;
    FileTimes(path, created, modified);
    CPDFNavigation& nav = Navigation();
    IPDFFileSpec& spec = nav.AddFileSpec(false);
    AnnotCheck(spec.FileName.SetUnicode(units, length));
    AnnotCheck(spec.UnicodeName.SetUnicode(units, length));
    CPDFEmbFile& embedded = nav.AddEmbeddedFile();
    spec.EmbeddedFile = &embedded;
    embedded.Subtype = MimeTypeOfName(units, length);
    // The buffer is moved, not copied, so data must not be used after this call.
    embedded.SetData(std::move(data), false);
    embedded.SetTimes(created, modified);
    content.Assets->AddUniqueName(units, length, &spec);
    // The instance refers to the same file specification that the asset tree lists, so what it
    // plays is the file embedded above.
    instance->Asset = &spec;
    return annot.Handle;
  });
}

// Converts the path to UTF-8 for the worker but cuts the asset name from the UTF-16 original. A
// null file becomes an empty path, which the worker rejects.
std::int32_t CPDF::RichMediaAnnotW(double posX, double posY, double width, double height, std::int32_t unused,
                                   const std::uint16_t* file, const std::uint16_t* unusedText,
                                   const std::uint16_t* flashVars) {
  (void)unused;
  (void)unusedText;
  const std::u16string file16 =
      file ? std::u16string(reinterpret_cast<const char16_t*>(file), NavTextLength(file)) : std::u16string();
  std::string path;
  if (!file16.empty()) {
    DOCDRV::TUnicodeSlot* path8 = m_UniBuf.UTF16ToUTF8(reinterpret_cast<const std::uint16_t*>(file16.c_str()),
                                                       static_cast<std::uint32_t>(file16.size()));
    if (!path8) return SetError(EngineErr::kOutOfMemory, kOperation);
    // The text is copied out of the conversion slot, so path does not depend on what m_UniBuf does
    // later.
    path = path8->Bytes();
  }
  DOCDRV::CString vars;
  if (flashVars && vars.SetUnicode(flashVars, NavTextLength(flashVars)) < 0)
    return SetError(EngineErr::kOutOfMemory, kOperation);
  const std::u16string name = AssetName(file16);
  return RichMediaAnnot(posX, posY, width, height, path, &name, &vars);
}

std::int32_t CPDF::RichMediaAnnotA(double posX, double posY, double width, double height, std::int32_t unused,
                                   const char* file, const char* unusedText, const char* flashVars) {
  (void)unused;
  (void)unusedText;
  // The path reaches the file system as the caller gave it, in every text
  // mode: converted to UTF-16 and back, bytes that are not UTF-8 (a Latin-1
  // name) would no longer name the file. The option decides only how
  // FlashVars is read.
  const std::string path = file ? std::string(file) : std::string();
  DOCDRV::CString vars;
  // Null and "" both leave vars empty, so neither creates Params.
  if (flashVars && *flashVars) {
    std::int32_t rc;
    if (m_GStateFlags & gfAnsiStringIsUTF8) {
      DOCDRV::TUnicodeSlot* wide = m_UniBuf.UTF8ToUTF16(flashVars, NavTextLength(flashVars), &m_ErrLog);
      if (!wide) return SetError(EngineErr::kOutOfMemory, kOperation);
      // The length is measured again because it changes with the conversion: "é" is two bytes in
      // UTF-8 but one UTF-16 unit.
      rc = vars.SetUnicode(wide->Units(), NavTextLength(wide->Units()));
    } else {
      rc = vars.SetValue(flashVars, NavTextLength(flashVars), DOCDRV::CString::kWinAnsi);
    }
    if (rc < 0) return SetError(EngineErr::kOutOfMemory, kOperation);
  }
  // The null name makes the worker derive the asset name from the path bytes.
  return RichMediaAnnot(posX, posY, width, height, path, nullptr, &vars);
}

} // namespace Tarvoni
