// The security members of TarvoniZVK (this folder): encryption (here) and
// signing (main_signing).
//
// Wrappers of the encryption methods of the main document class. Passwords
// go to the engine as UTF-8 text, so that every character the caller typed
// protects the file, and are traced only as hidden.
#include <cstdint>

#include "classes/main/security/main_encryption_members.h"
#include "classes/main/main_frame.h"
#include "classes/main/security/utf8_password_scope.h"
#include "host/folder_item_path.h"
#include "host/host_entries.h"
#include "host/host_exceptions.h"
#include "host/host_strings.h"

using Tarvoni::IPDF;

namespace {

// The native path of a folder item, null when it has none.
const char* NativePath(FolderItemPath& path) {
  // An empty path counts as none, so the engine gets either null or a text of at least one
  // character.
  const char* native = path.GetPath();
  return native && *native ? native : nullptr;
}

// Unlike the six file methods further down, this one asks for the engine first, then checks the
// encodings and then the folder item. A nil item therefore raises its exception only when the
// first two tests have passed.
bool OpenOutputFileEncryptedMethod(HostObject object, HostFolderItem file, HostString openPwd, HostString ownerPwd,
                                   std::int32_t keyLen, std::int32_t restrict) {
  MainCall call(object, "OpenOutputFileEncrypted");
  call.trace.LogFolderItem(file, "file");
  call.trace.LogSecret(openPwd, "OpenPwd");
  call.trace.LogSecret(ownerPwd, "OwnerPwd");
  call.trace.LogInt64(keyLen, "KeyLen");
  call.trace.LogInt64(restrict, "Restrict");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  // A text that fails this test ends the call before a converter sees it.
  if (!call.TextsHaveEncoding({openPwd, ownerPwd})) return false;
  if (!file) {
    RaiseNilObjectException("folderitem is nil");
    return false;
  }
  FolderItemPath path(file);
  // The path and the converters are named locals because the engine works with pointers obtained
  // from them; as temporaries of an earlier statement they would be gone by the time of the call.
  HostStringConverter open, owner;
  open.Attach(openPwd);
  owner.Attach(ownerPwd);
  // Declared after the converters and kept until the function returns. The engine call in the
  // return statement is finished before locals are destroyed, so it runs wholly within the scope.
  UTF8PasswordScope utf8(pdf);
  // Traced as the engine's integer flag, unlike the encrypted close.
  return call.ResultInt(Tarvoni::OpenOutputFileEncryptedA(pdf, NativePath(path), open.UTF8(), owner.UTF8(), keyLen,
                                                          static_cast<std::uint32_t>(restrict))) != 0;
}

// Takes no file. The engine and encoding tests come in the same order as in
// OpenOutputFileEncrypted.
bool CloseFileExMethod(HostObject object, HostString openPwd, HostString ownerPwd, std::int32_t keyLen,
                       std::int32_t restrict) {
  MainCall call(object, "CloseFileEx");
  call.trace.LogSecret(openPwd, "OpenPwd");
  call.trace.LogSecret(ownerPwd, "OwnerPwd");
  call.trace.LogInt64(keyLen, "KeyLen");
  call.trace.LogInt64(restrict, "Restrict");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  if (!call.TextsHaveEncoding({openPwd, ownerPwd})) return false;
  HostStringConverter open, owner;
  open.Attach(openPwd);
  owner.Attach(ownerPwd);
  UTF8PasswordScope utf8(pdf);
  // restrict arrives signed and is passed on with the same bits: -4 becomes 4294967292. The other
  // methods that take it do the same.
  return call.ResultBool(
      Tarvoni::CloseFileEx(pdf, open.UTF8(), owner.UTF8(), keyLen, static_cast<std::uint32_t>(restrict)));
}

// The six file methods check in this order: nil folder item, text
// encodings, then the engine object.
std::int32_t EncryptPDFMethod(HostObject object, HostFolderItem file, HostString openPwd, HostString ownerPwd,
                              std::int32_t keyLen, std::int32_t restrict) {
  // The traced name is not the method's own: the folder item variants are traced with the ending
  // Wfile and the path text variants with the ending A. Searching a trace for EncryptPDFAnsi finds
  // nothing.
  MainCall call(object, "EncryptPDFWfile");
  call.trace.LogFolderItem(file, "file");
  call.trace.LogSecret(openPwd, "OpenPwd");
  call.trace.LogSecret(ownerPwd, "OwnerPwd");
  call.trace.LogInt64(keyLen, "KeyLen");
  call.trace.LogInt64(restrict, "Restrict");
  if (!file) {
    RaiseNilObjectException("folderitem is nil");
    return 0;
  }
  if (!call.TextsHaveEncoding({openPwd, ownerPwd})) return 0;
  // Built only after the nil test, so the path object here always gets a real folder item.
  FolderItemPath path(file);
  HostStringConverter open, owner;
  open.Attach(openPwd);
  owner.Attach(ownerPwd);
  // The engine is fetched last, so a nil folder item or a text without encoding is dealt with even
  // when the document has no engine.
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  UTF8PasswordScope utf8(pdf);
  // The engine's integer goes back to the caller as it is, not reduced to a flag; the early exits
  // above return 0.
  return call.ResultInt(Tarvoni::EncryptPDFA(pdf, NativePath(path), open.UTF8(), owner.UTF8(), keyLen,
                                             static_cast<std::uint32_t>(restrict)));
}

// Takes the path as text instead of a folder item. There is no nil test, but the path joins the
// encoding check together with the passwords.
std::int32_t EncryptPDFAnsiMethod(HostObject object, HostString pathText, HostString openPwd, HostString ownerPwd,
                                  std::int32_t keyLen, std::int32_t restrict) {
  MainCall call(object, "EncryptPDFA");
  call.trace.LogString(pathText, "file");
  call.trace.LogSecret(openPwd, "OpenPwd");
  call.trace.LogSecret(ownerPwd, "OwnerPwd");
  call.trace.LogInt64(keyLen, "KeyLen");
  call.trace.LogInt64(restrict, "Restrict");
  if (!call.TextsHaveEncoding({pathText, openPwd, ownerPwd})) return 0;
  HostStringConverter path, open, owner;
  path.Attach(pathText);
  open.Attach(openPwd);
  owner.Attach(ownerPwd);
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  UTF8PasswordScope utf8(pdf);
  // One call mixes two encodings: the path goes as ANSI text and the passwords as UTF-8. The
  // engine function is the same as in the folder item variant.
  return call.ResultInt(Tarvoni::EncryptPDFA(pdf, path.Ansi(), open.UTF8(), owner.UTF8(), keyLen,
                                             static_cast<std::uint32_t>(restrict)));
}

// Has a single password; pwdType is handed to the engine unchecked and unchanged, so the engine
// decides which values it accepts.
std::int32_t DecryptPDFMethod(HostObject object, HostFolderItem file, std::int32_t pwdType, HostString password) {
  MainCall call(object, "DecryptPDFWfile");
  call.trace.LogFolderItem(file, "file");
  call.trace.LogInt64(pwdType, "PwdType");
  call.trace.LogSecret(password, "Password");
  if (!file) {
    RaiseNilObjectException("folderitem is nil");
    return 0;
  }
  if (!call.TextsHaveEncoding({password})) return 0;
  FolderItemPath path(file);
  HostStringConverter pw;
  pw.Attach(password);
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  // The scope opens after the last early exit, so a call that stops before it leaves the engine's
  // password handling alone.
  UTF8PasswordScope utf8(pdf);
  return call.ResultInt(Tarvoni::DecryptPDFA(pdf, NativePath(path), pwdType, pw.UTF8()));
}

// The path text variant of DecryptPDF, with the same split as in EncryptPDFAnsi: ANSI for the
// path, UTF-8 for the password.
std::int32_t DecryptPDFAnsiMethod(HostObject object, HostString pathText, std::int32_t pwdType, HostString password) {
  MainCall call(object, "DecryptPDFA");
  call.trace.LogString(pathText, "file");
  call.trace.LogInt64(pwdType, "PwdType");
  call.trace.LogSecret(password, "Password");
  if (!call.TextsHaveEncoding({pathText, password})) return 0;
  HostStringConverter path, pw;
  path.Attach(pathText);
  pw.Attach(password);
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  UTF8PasswordScope utf8(pdf);
  return call.ResultInt(Tarvoni::DecryptPDFA(pdf, path.Ansi(), pwdType, pw.UTF8()));
}

// Decrypting and encrypting arguments meet in one engine call: pwdType and inPwd as in DecryptPDF,
// then openPwd, ownerPwd, keyLen and restrict as in EncryptPDF.
std::int32_t ReEncryptPDFMethod(HostObject object, HostFolderItem file, std::int32_t pwdType, HostString inPwd,
                                HostString openPwd, HostString ownerPwd, std::int32_t keyLen, std::int32_t restrict) {
  MainCall call(object, "ReEncryptPDFWfile");
  call.trace.LogFolderItem(file, "file");
  call.trace.LogInt64(pwdType, "PwdType");
  call.trace.LogSecret(inPwd, "InPwd");
  call.trace.LogSecret(openPwd, "OpenPwd");
  call.trace.LogSecret(ownerPwd, "OwnerPwd");
  call.trace.LogInt64(keyLen, "KeyLen");
  call.trace.LogInt64(restrict, "Restrict");
  if (!file) {
    RaiseNilObjectException("folderitem is nil");
    return 0;
  }
  // All three passwords are checked together, so one without an encoding stops the call before the
  // file's path is even read.
  if (!call.TextsHaveEncoding({inPwd, openPwd, ownerPwd})) return 0;
  FolderItemPath path(file);
  HostStringConverter in, open, owner;
  in.Attach(inPwd);
  open.Attach(openPwd);
  owner.Attach(ownerPwd);
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  UTF8PasswordScope utf8(pdf);
  // The three password arguments have the same type, so the compiler does not notice if two are
  // exchanged; their order here has to be kept.
  return call.ResultInt(Tarvoni::ReEncryptPDFA(pdf, NativePath(path), pwdType, in.UTF8(), open.UTF8(), owner.UTF8(),
                                               keyLen, static_cast<std::uint32_t>(restrict)));
}

// Same steps as ReEncryptPDF, with four texts to check and convert because the path is one of
// them.
std::int32_t ReEncryptPDFAnsiMethod(HostObject object, HostString pathText, std::int32_t pwdType, HostString inPwd,
                                    HostString openPwd, HostString ownerPwd, std::int32_t keyLen,
                                    std::int32_t restrict) {
  MainCall call(object, "ReEncryptPDFA");
  call.trace.LogString(pathText, "file");
  call.trace.LogInt64(pwdType, "PwdType");
  call.trace.LogSecret(inPwd, "InPwd");
  call.trace.LogSecret(openPwd, "OpenPwd");
  call.trace.LogSecret(ownerPwd, "OwnerPwd");
  call.trace.LogInt64(keyLen, "KeyLen");
  call.trace.LogInt64(restrict, "Restrict");
  if (!call.TextsHaveEncoding({pathText, inPwd, openPwd, ownerPwd})) return 0;
  HostStringConverter path, in, open, owner;
  path.Attach(pathText);
  in.Attach(inPwd);
  open.Attach(openPwd);
  owner.Attach(ownerPwd);
  IPDF* pdf = call.Engine();
  // No engine means 0, and the converters already filled are cleaned up by their destructors.
  if (!pdf) return 0;
  UTF8PasswordScope utf8(pdf);
  return call.ResultInt(Tarvoni::ReEncryptPDFA(pdf, path.Ansi(), pwdType, in.UTF8(), open.UTF8(), owner.UTF8(), keyLen,
                                               static_cast<std::uint32_t>(restrict)));
}

}  // namespace

// The name is pasted into both functions: EncryptPDFAnsi gives Wrapper_EncryptPDFAnsi, which
// returns the entry for EncryptPDFAnsiMethod. The variadic part takes the declaration text, which
// is not needed here.
#define TARVONI_MAIN_DEFINE_ENCRYPTION_WRAPPER(name, ...) \
  void* Wrapper_##name() { return EntryFunction(&name##Method); }
// Expands to one wrapper per entry of the list, so an entry without a matching Method function
// above fails to compile.
TARVONI_MAIN_ENCRYPTION(TARVONI_MAIN_DEFINE_ENCRYPTION_WRAPPER)
#undef TARVONI_MAIN_DEFINE_ENCRYPTION_WRAPPER
