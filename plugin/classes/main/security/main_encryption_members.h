/*
 * Keeps the encryption methods in one list macro, from which the wrappers are declared here and
 * defined in the source file, so both follow the same names.
 */
#pragma once
// The encryption methods of the main document class: encrypted output, the
// encrypted close, and encrypting, decrypting and re-encrypting files.

#include "classes/main/main_members.h"

// Each entry pairs the name used for the wrapper and its Method function with the declaration the
// host sees. The parameters in the text must match that function's in order and type, since the
// compiler does not compare them.
#define TARVONI_MAIN_ENCRYPTION(X)                                                                         \
  X(OpenOutputFileEncrypted, "OpenOutputFileEncrypted(File as folderitem, OpenPwd as string, OwnerPwd as string, KeyLen as integer, Restrict as integer) as Boolean") \
  X(CloseFileEx, "CloseFileEx(OpenPwd as string, OwnerPwd as string, KeyLen as integer, Restrict as integer) as Boolean") \
  X(EncryptPDF, "EncryptPDF(File as folderitem, OpenPwd as string, OwnerPwd as string, KeyLen as integer, Restrict as integer) as integer") \
  X(EncryptPDFAnsi, "EncryptPDFAnsi(Path as string, OpenPwd as string, OwnerPwd as string, KeyLen as integer, Restrict as integer) as integer") \
  X(DecryptPDF, "DecryptPDF(File as folderitem, PwdType as integer, Password as string) as integer")         \
  X(DecryptPDFAnsi, "DecryptPDFAnsi(Path as string, PwdType as integer, Password as string) as integer")     \
  X(ReEncryptPDF, "ReEncryptPDF(File as folderitem, PwdType as integer, InPwd as string, OpenPwd as string, OwnerPwd as string, KeyLen as integer, Restrict as integer) as integer") \
  X(ReEncryptPDFAnsi, "ReEncryptPDFAnsi(Path as string, PwdType as integer, InPwd as string, OpenPwd as string, OwnerPwd as string, KeyLen as integer, Restrict as integer) as integer")

// Uses the name alone; the dots swallow the declaration text.
#define TARVONI_MAIN_DECLARE_ENCRYPTION_WRAPPER(name, ...) void* Wrapper_##name();
TARVONI_MAIN_ENCRYPTION(TARVONI_MAIN_DECLARE_ENCRYPTION_WRAPPER)
#undef TARVONI_MAIN_DECLARE_ENCRYPTION_WRAPPER
