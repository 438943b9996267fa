#pragma once
// The PKCS #11 (Cryptoki) interface: its types, constants and function list
// as p11-kit's development package installs them. Only the header is used;
// token modules are loaded at run time (TokenModule).

#include <p11-kit-1/p11-kit/pkcs11.h>
