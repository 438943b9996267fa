// The import members of TarvoniZVK (this folder): import files and pages
// (here) and the import file's information (main_import_info).
//
// Wrappers of the import methods of the main document class. Passwords go
// to the engine as UTF-8 text, as the encryption methods hand them over.
#include <cstdint>

#include "classes/main/main_frame.h"
#include "classes/main/import/main_import_members.h"
#include "classes/main/security/utf8_password_scope.h"
#include "host/folder_item_path.h"
#include "host/host_entries.h"
#include "host/host_memory_blocks.h"
#include "host/host_strings.h"

using Tarvoni::IPDF;

namespace {

// The checks run in the order password encoding, nil file, engine. A nil file therefore raises its
// exception even when there is no engine, but not when the encoding check has already ended the
// call with 0.
std::int32_t OpenImportFileMethod(HostObject object, HostFolderItem file, std::int32_t pwdType,
                                  HostString password) {
  MainCall call(object, "OpenImportFileWfile");
  call.trace.LogFolderItem(file, "FileName");
  call.trace.LogInt64(pwdType, "PwdType");
  call.trace.LogSecret(password, "Password");
  // The encoding of the password is checked before anything else.
  if (!call.TextsHaveEncoding({password})) return 0;
  if (!file) {
    RaiseNilObjectException("folderitem is nil");
    return 0;
  }
  FolderItemPath path(file);
  // Kept as a named local because the engine reads the UTF-8 text it supplies.
  HostStringConverter passwordView;
  passwordView.Attach(password);
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  const char* native = path.GetPath();
  // A path without characters is passed as null, so the engine sees one form of a missing path.
  if (native && !*native) native = nullptr;
  // Needs a valid engine, hence its place after the check. It has to be a named object: a
  // temporary would end at the semicolon, before the password is handed over.
  UTF8PasswordScope utf8(pdf);
  return call.ResultInt(Tarvoni::OpenImportFileA(pdf, native, pwdType, passwordView.UTF8()));
}

// The common end of both buffer methods. The caller must already have checked the engine and the
// password's encoding, and must keep data locked until this returns.
std::int32_t OpenBuffer(MainCall& call, IPDF* pdf, const HostLockedData& data, std::int32_t pwdType,
                        HostString password) {
  HostStringConverter passwordView;
  passwordView.Attach(password);
  UTF8PasswordScope utf8(pdf);
  return call.ResultInt(Tarvoni::OpenImportBuffer(pdf, data.data, static_cast<std::uint32_t>(data.length), pwdType,
                                                  passwordView.UTF8()));
}

// The engine is checked before the password's encoding, the reverse of OpenImportFileMethod, so
// without an engine the password is not examined.
std::int32_t OpenImportBufferMMethod(HostObject object, HostMemoryBlock buffer, std::int32_t pwdType,
                                     HostString password) {
  MainCall call(object, "OpenImportBufferM");
  call.trace.LogMemoryBlock(buffer, "Buffer");
  call.trace.LogInt64(pwdType, "PwdType");
  call.trace.LogSecret(password, "aPassword");
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  if (!call.TextsHaveEncoding({password})) return 0;
  HostLockedData data;
  // Locks the whole block, from offset 0 over its full size.
  data.LockMemoryBlock(buffer, 0, MemoryBlockSize(buffer));
  return OpenBuffer(call, pdf, data, pwdType, password);
}

std::int32_t OpenImportBufferSMethod(HostObject object, HostString buffer, std::int32_t pwdType,
                                     HostString password) {
  MainCall call(object, "OpenImportBufferS");
  call.trace.LogString(buffer, "Buffer");
  call.trace.LogInt64(pwdType, "PwdType");
  call.trace.LogSecret(password, "aPassword");
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  // A string buffer holds bytes: only the password needs an encoding.
  if (!call.TextsHaveEncoding({password})) return 0;
  HostLockedData data;
  // The string is locked as it is, with no conversion, since a change of encoding would alter the
  // bytes of the PDF.
  data.LockString(buffer);
  return OpenBuffer(call, pdf, data, pwdType, password);
}

// The page number is traced signed and cast for the engine, so -1 arrives there as 4294967295.
std::int32_t ImportPDFFileMethod(HostObject object, std::int32_t destPage, double scaleX, double scaleY) {
  MainCall call(object, "ImportPDFFile");
  call.trace.LogInt64(destPage, "DestPage");
  call.trace.LogDouble(scaleX, "ScaleX");
  call.trace.LogDouble(scaleY, "ScaleY");
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  return call.ResultInt(Tarvoni::ImportPDFFile(pdf, static_cast<std::uint32_t>(destPage), scaleX, scaleY));
}

// Passes the call straight on and leaves opening and closing a page to the caller, unlike
// ImportPDFPageMethod.
std::int32_t ImportPageExMethod(HostObject object, std::int32_t pageNum, double scaleX, double scaleY) {
  MainCall call(object, "ImportPageEx");
  call.trace.LogInt64(pageNum, "PageNum");
  call.trace.LogDouble(scaleX, "ScaleX");
  call.trace.LogDouble(scaleY, "ScaleY");
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  return call.ResultInt(Tarvoni::ImportPageEx(pdf, static_cast<std::uint32_t>(pageNum), scaleX, scaleY));
}

std::int32_t ImportPageMethod(HostObject object, std::int32_t pageNum) {
  MainCall call(object, "ImportPage");
  call.trace.LogInt64(pageNum, "value");
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  return call.ResultInt(Tarvoni::ImportPage(pdf, static_cast<std::uint32_t>(pageNum)));
}

// A new page that shows the imported page: an open page is closed first.
std::int32_t ImportPDFPageMethod(HostObject object, std::int32_t pageNum, double scaleX, double scaleY) {
  MainCall call(object, "ImportPDFPage");
  call.trace.LogInt64(pageNum, "PageNum");
  call.trace.LogDouble(scaleX, "ScaleX");
  call.trace.LogDouble(scaleY, "ScaleY");
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  // EndPage is called only if a page is open, and it must come before Append starts the new one.
  if (Tarvoni::HaveOpenPage(pdf)) Tarvoni::EndPage(pdf);
  // A failed Append gives -1, which differs from the 0 returned when there is no engine.
  if (!Tarvoni::Append(pdf)) return call.ResultInt(-1);
  // The result is stored rather than returned at once, because the new page still has to be
  // closed, whether or not the import worked.
  const std::int32_t result = Tarvoni::ImportPageEx(pdf, static_cast<std::uint32_t>(pageNum), scaleX, scaleY);
  Tarvoni::EndPage(pdf);
  call.Finish();
  return result;
}

}  // namespace

// The pasted name must match a function above: a row called ImportPage needs ImportPageMethod, and
// its wrapper returns the entry made from that function's address.
#define TARVONI_MAIN_DEFINE_IMPORT_WRAPPER(name, ...) \
  void* Wrapper_##name() { return EntryFunction(&name##Method); }
TARVONI_MAIN_IMPORT(TARVONI_MAIN_DEFINE_IMPORT_WRAPPER)
#undef TARVONI_MAIN_DEFINE_IMPORT_WRAPPER
