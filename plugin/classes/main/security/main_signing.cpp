// Wrappers of the signing methods of the main document class. The open and
// owner passwords go to the engine as UTF-8 text, the certificate's as
// Windows-Latin-1 text; all are traced only as hidden; the
// external-signing record is filled from a TarvoniSigParmsZVK object and
// the signed ranges go back into it.
#include <cstdint>

#include "classes/class_records.h"
#include "classes/main/main_frame.h"
#include "classes/main/security/main_signing_members.h"
#include "classes/main/security/utf8_password_scope.h"
#include "classes/record_fields.h"
#include "classes/records/sig_parms_record.h"
#include "host/folder_item_path.h"
#include "host/host_entries.h"
#include "host/host_string_builder.h"
#include "host/host_strings.h"

using Tarvoni::IPDF;

namespace {

// Gives null for an empty path as well as for a missing one.
const char* NativePath(FolderItemPath& path) {
  const char* native = path.GetPath();
  return native && *native ? native : nullptr;
}

// Has no open or owner password, so no UTF-8 scope is set up, and the certificate password, reason
// and location all go as ANSI text.
bool CloseAndSignFileMethod(HostObject object, HostFolderItem certFile, HostString password, HostString reason,
                            HostString location) {
  MainCall call(object, "CloseAndSignFile");
  call.trace.LogFolderItem(certFile, "CertFile");
  call.trace.LogSecret(password, "aPassword");
  call.trace.LogString(reason, "aReason");
  call.trace.LogString(location, "aLocation");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  if (!call.TextsHaveEncoding({password, reason, location})) return false;
  FolderItemPath path(certFile);
  HostStringConverter pw, why, where;
  pw.Attach(password);
  why.Attach(reason);
  where.Attach(location);
  return call.ResultBool(Tarvoni::CloseAndSignFile(pdf, NativePath(path), pw.Ansi(), why.Ansi(), where.Ansi()));
}

// Joins the encrypted close with signing, so two encodings meet: the open and owner passwords,
// reason and location go as UTF-8, the certificate's password as ANSI.
bool CloseAndSignFileExMethod(HostObject object, HostString openPwd, HostString ownerPwd, std::int32_t keyLen,
                              std::int32_t restrict, HostFolderItem certFile, HostString password, HostString reason,
                              HostString location) {
  MainCall call(object, "CloseAndSignFileEx");
  call.trace.LogSecret(openPwd, "aOpenPwd");
  call.trace.LogSecret(ownerPwd, "aOwnerPwd");
  call.trace.LogInt64(keyLen, "KeyLen");
  call.trace.LogInt64(restrict, "Restrict");
  call.trace.LogFolderItem(certFile, "CertFile");
  call.trace.LogSecret(password, "aPassword");
  call.trace.LogString(reason, "aReason");
  call.trace.LogString(location, "aLocation");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  // All five texts are checked before the path is read or a converter is filled.
  if (!call.TextsHaveEncoding({password, reason, location, openPwd, ownerPwd})) return false;
  FolderItemPath path(certFile);
  HostStringConverter open, owner, pw, why, where;
  open.Attach(openPwd);
  owner.Attach(ownerPwd);
  pw.Attach(password);
  why.Attach(reason);
  where.Attach(location);
  // Reason and location are read as UTF-8 as well while the passwords are.
  UTF8PasswordScope utf8(pdf);
  // Within the scope why and where must use UTF8(), unlike in CloseAndSignFile; with Ansi() a
  // character beyond ASCII would be misread. Only pw keeps Ansi().
  return call.ResultBool(Tarvoni::CloseAndSignFileEx(pdf, open.UTF8(), owner.UTF8(), keyLen,
                                                     static_cast<std::uint32_t>(restrict), NativePath(path),
                                                     pw.Ansi(), why.UTF8(), where.UTF8()));
}

// A byte string of exactly length bytes; nil for none.
HostString RangeString(const std::uint8_t* bytes, std::uint32_t length) {
  // The length is passed on explicitly, so zero bytes inside a range do not end the string, and
  // the encoding None marks it as bytes, not text.
  if (!bytes || length == 0) return nullptr;
  return BuildHostString(bytes, length, HostEncoding::None);
}

// Signing in two steps starts here: the engine closes the file and hands out the byte ranges to
// sign, and one of the FinishSignature methods later brings the PKCS7 data.
bool CloseAndSignFileExtMethod(HostObject object, HostObject sigParams) {
  MainCall call(object, "CloseAndSignFileExt");
  call.trace.LogPointer(sigParams, "o");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  // An object that yields no record ends the call with false before the engine is asked to do
  // anything.
  SigParmsData* d = RecordData<SigParmsData>(sigParams, TarvoniSigParmsZVKClass);
  if (!d) {
    call.Finish();
    return false;
  }
  if (!call.TextsHaveEncoding({d->Reason, d->Location, d->ContactInfo, d->Signer, d->OpenPwd, d->OwnerPwd}))
    return false;
  // The converters stand outside the inner block because parms only stores pointers to their
  // texts; they have to live until the engine has returned.
  HostStringConverter reason, location, contact, signer, open, owner;
  reason.Attach(d->Reason);
  location.Attach(d->Location);
  contact.Attach(d->ContactInfo);
  signer.Attach(d->Signer);
  open.Attach(d->OpenPwd);
  owner.Attach(d->OwnerPwd);
  // The braces set each field to zero, so those not filled below, the output ranges among them,
  // reach the engine as null or 0.
  Tarvoni::TPDFSigParms parms{};
  parms.StructSize = sizeof(parms);
  parms.PKCS7ObjLen = static_cast<std::uint32_t>(d->PKCS7ObjLen);
  parms.HashType = d->HashType;
  // The four descriptive texts go into the wide fields as UTF-16 and so do not depend on the UTF-8
  // scope; the two passwords below do.
  parms.ContactInfoW = contact.UTF16();
  parms.LocationW = location.UTF16();
  parms.ReasonW = reason.UTF16();
  parms.SignerW = signer.UTF16();
  parms.Encrypt = d->Encrypt;
  parms.OpenPwd = open.UTF8();
  parms.OwnerPwd = owner.UTF8();
  parms.KeyLen = d->KeyLen;
  parms.Restrict = static_cast<std::uint32_t>(d->Restrict);
  // The ranges of an earlier call go whatever happens now.
  ReleaseField(d->Range1);
  ReleaseField(d->Range2);
  // The lengths are cleared along with the strings, so the record never pairs a released range
  // with an old length.
  d->Range1Length = 0;
  d->Range2Length = 0;
  std::int32_t flag = 0;
  {
    // The inner block ends the UTF-8 scope right after the engine call, before the host strings
    // are built.
    UTF8PasswordScope utf8(pdf);
    flag = Tarvoni::CloseAndSignFileExt(pdf, &parms);
  }
  // The ranges are copied whatever flag says; if the engine set none, RangeString gives nil for
  // them.
  d->Range1 = RangeString(parms.Range1, parms.Range1Len);
  d->Range2 = RangeString(parms.Range2, parms.Range2Len);
  // The length follows the string actually built: with a null range and a reported length of 500,
  // the record gets 0.
  d->Range1Length = d->Range1 ? static_cast<std::int32_t>(parms.Range1Len) : 0;
  d->Range2Length = d->Range2 ? static_cast<std::int32_t>(parms.Range2Len) : 0;
  return call.ResultInt(flag) != 0;
}

// Second step of external signing, with the PKCS7 data in a string. It is binary, so there is no
// encoding check and no conversion; the bytes are locked in place and passed with their length.
bool FinishSignatureSMethod(HostObject object, HostString pkcs7) {
  MainCall call(object, "FinishSignatureS");
  call.trace.LogString(pkcs7, "s");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  // The lock object is a local, so the data stays locked until the engine has returned.
  HostLockedData data;
  data.LockString(pkcs7);
  return call.ResultInt(Tarvoni::FinishSignature(pdf, data.data, static_cast<std::uint32_t>(data.length))) != 0;
}

// The same step for data in a memory block, which is locked from offset 0 over its whole size.
bool FinishSignatureMMethod(HostObject object, HostMemoryBlock pkcs7) {
  MainCall call(object, "FinishSignatureM");
  call.trace.LogMemoryBlock(pkcs7, "PKCS7");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  HostLockedData data;
  data.LockMemoryBlock(pkcs7, 0, MemoryBlockSize(pkcs7));
  return call.ResultInt(Tarvoni::FinishSignature(pdf, data.data, static_cast<std::uint32_t>(data.length))) != 0;
}

// Signing with certificate data or a system store is not offered: the
// document is signed through its signature field and FinishSignature.
bool CloseAndSignPDFFileMethod(HostObject object, HostFolderItem outputFile, HostString certificateData,
                               HostString password, HostString contactInfo, HostString location, HostString reason) {
  // The engine is not even asked for: the arguments are traced, the certificate data and password
  // only as hidden, and the result is always false.
  MainCall call(object, "CloseAndSignPDFFile");
  call.trace.LogFolderItem(outputFile, "file");
  call.trace.LogSecret(certificateData, "data");
  call.trace.LogSecret(password, "pass");
  call.trace.LogString(contactInfo, "ContactInfo");
  call.trace.LogString(location, "Location");
  call.trace.LogString(reason, "Reason");
  return call.ResultBool(0);
}

// Like CloseAndSignPDFFile this traces its arguments and returns false; no dialog is opened and no
// store is read.
bool CloseAndSignPDFFileWithDialogMethod(HostObject object, HostFolderItem outputFile, HostString storeName,
                                         HostString contactInfo, HostString location, HostString reason) {
  MainCall call(object, "CloseAndSignPDFFileWithDialog");
  call.trace.LogFolderItem(outputFile, "file");
  call.trace.LogString(storeName, "name");
  call.trace.LogString(contactInfo, "ContactInfo");
  call.trace.LogString(location, "Location");
  call.trace.LogString(reason, "Reason");
  return call.ResultBool(0);
}

}  // namespace

// Builds each wrapper from the listed name, so FinishSignatureS becomes Wrapper_FinishSignatureS
// around FinishSignatureSMethod.
#define TARVONI_MAIN_DEFINE_SIGNING_WRAPPER(name, ...) \
  void* Wrapper_##name() { return EntryFunction(&name##Method); }
// Stands after the unnamed namespace, so the wrappers can be linked from other sources while the
// Method functions stay private to this one.
TARVONI_MAIN_SIGNING(TARVONI_MAIN_DEFINE_SIGNING_WRAPPER)
#undef TARVONI_MAIN_DEFINE_SIGNING_WRAPPER
