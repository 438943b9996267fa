/*
 * Lists the signing methods once, as rows of an X-macro, and expands that list into one wrapper
 * prototype per row. A row pairs the C++ identifier with the declaration string that gives the
 * host its method name, parameters and defaults.
 */
#pragma once
// The signing methods of the main document class: closing with a signature
// from a certificate file, external signing, and finishing it.

#include "classes/main/main_members.h"

// Both FinishSignature rows share one host name and differ in the parameter type, a string or a
// Memoryblock. Their first columns still have to differ, since the wrappers take no parameters and
// C++ could not overload them.
#define TARVONI_MAIN_SIGNING(X)                                                                                 \
  X(CloseAndSignFile, "CloseAndSignFile(CertFile as folderitem, Password as string, Reason as string, Location as string) as Boolean") \
  X(CloseAndSignFileEx, "CloseAndSignFileEx(OpenPwd as string, OwnerPwd as string, KeyLen as integer, Restrict as integer, CertFile as folderitem, Password as string, Reason as string, Location as string) as Boolean") \
  X(CloseAndSignFileExt, "CloseAndSignFileExt(SigParams as TarvoniSigParmsZVK) as boolean")                   \
  X(FinishSignatureS, "FinishSignature(PKCS7 as string) as boolean")                                             \
  X(FinishSignatureM, "FinishSignature(PKCS7 as Memoryblock) as boolean")                                        \
  X(CloseAndSignPDFFile, "CloseAndSignPDFFile(OutputFile as FolderItem, CertificateData as String, Password as String, ContactInfo as String = \"\", Location as String = \"\", Reason as String = \"\") as boolean") \
  X(CloseAndSignPDFFileWithDialog, "CloseAndSignPDFFileWithDialog(OutputFile as FolderItem, StoreName as String = \"MY\", ContactInfo as String = \"\", Location as String = \"\", Reason as String = \"\") as boolean")

// The variadic part takes the declaration string, which a prototype has no use for.
#define TARVONI_MAIN_DECLARE_SIGNING_WRAPPER(name, ...) void* Wrapper_##name();
TARVONI_MAIN_SIGNING(TARVONI_MAIN_DECLARE_SIGNING_WRAPPER)
#undef TARVONI_MAIN_DECLARE_SIGNING_WRAPPER
