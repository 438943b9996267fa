#pragma once
// The part of the PKCS #11 (Cryptoki) interface the toolkit calls, declared
// as the standard lays it out for Unix modules: unsigned long for every
// CK_ULONG type and the function list in its standard order. Only the
// entries up to C_Sign are declared; the module owns the list.

#include <cstdint>

namespace DOCDRV {
namespace p11 {

using CK_ULONG = unsigned long;
using CK_RV = CK_ULONG;
using CK_BBOOL = unsigned char;
using CK_SLOT_ID = CK_ULONG;
using CK_SESSION_HANDLE = CK_ULONG;
using CK_OBJECT_HANDLE = CK_ULONG;

struct CK_VERSION {
  unsigned char major, minor;
};

struct CK_ATTRIBUTE {
  CK_ULONG type;
  void* pValue;
  CK_ULONG ulValueLen;
};

struct CK_MECHANISM {
  CK_ULONG mechanism;
  void* pParameter;
  CK_ULONG ulParameterLen;
};

struct CK_TOKEN_INFO {
  unsigned char label[32];
  unsigned char manufacturerID[32];
  unsigned char model[16];
  unsigned char serialNumber[16];
  CK_ULONG flags;
  CK_ULONG ulMaxSessionCount, ulSessionCount, ulMaxRwSessionCount, ulRwSessionCount;
  CK_ULONG ulMaxPinLen, ulMinPinLen;
  CK_ULONG ulTotalPublicMemory, ulFreePublicMemory, ulTotalPrivateMemory, ulFreePrivateMemory;
  CK_VERSION hardwareVersion, firmwareVersion;
  unsigned char utcTime[16];
};

using Unused = void*;

struct CK_FUNCTION_LIST {
  CK_VERSION version;
  CK_RV (*C_Initialize)(void* initArgs);
  CK_RV (*C_Finalize)(void* reserved);
  Unused C_GetInfo;
  Unused C_GetFunctionList;
  CK_RV (*C_GetSlotList)(CK_BBOOL tokenPresent, CK_SLOT_ID* slots, CK_ULONG* count);
  Unused C_GetSlotInfo;
  CK_RV (*C_GetTokenInfo)(CK_SLOT_ID slot, CK_TOKEN_INFO* info);
  Unused C_GetMechanismList;
  Unused C_GetMechanismInfo;
  Unused C_InitToken;
  Unused C_InitPIN;
  Unused C_SetPIN;
  CK_RV (*C_OpenSession)(CK_SLOT_ID slot, CK_ULONG flags, void* application, void* notify,
                         CK_SESSION_HANDLE* session);
  CK_RV (*C_CloseSession)(CK_SESSION_HANDLE session);
  Unused C_CloseAllSessions;
  Unused C_GetSessionInfo;
  Unused C_GetOperationState;
  Unused C_SetOperationState;
  CK_RV (*C_Login)(CK_SESSION_HANDLE session, CK_ULONG userType, const unsigned char* pin, CK_ULONG pinLength);
  CK_RV (*C_Logout)(CK_SESSION_HANDLE session);
  Unused C_CreateObject;
  Unused C_CopyObject;
  Unused C_DestroyObject;
  Unused C_GetObjectSize;
  CK_RV (*C_GetAttributeValue)(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object, CK_ATTRIBUTE* attributes,
                               CK_ULONG count);
  Unused C_SetAttributeValue;
  CK_RV (*C_FindObjectsInit)(CK_SESSION_HANDLE session, CK_ATTRIBUTE* attributes, CK_ULONG count);
  CK_RV (*C_FindObjects)(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE* objects, CK_ULONG max, CK_ULONG* count);
  CK_RV (*C_FindObjectsFinal)(CK_SESSION_HANDLE session);
  Unused C_EncryptInit;
  Unused C_Encrypt;
  Unused C_EncryptUpdate;
  Unused C_EncryptFinal;
  Unused C_DecryptInit;
  Unused C_Decrypt;
  Unused C_DecryptUpdate;
  Unused C_DecryptFinal;
  Unused C_DigestInit;
  Unused C_Digest;
  Unused C_DigestUpdate;
  Unused C_DigestKey;
  Unused C_DigestFinal;
  CK_RV (*C_SignInit)(CK_SESSION_HANDLE session, CK_MECHANISM* mechanism, CK_OBJECT_HANDLE key);
  CK_RV (*C_Sign)(CK_SESSION_HANDLE session, const unsigned char* data, CK_ULONG length, unsigned char* signature,
                  CK_ULONG* signatureLength);
};

using CK_C_GetFunctionList = CK_RV (*)(CK_FUNCTION_LIST** list);

constexpr CK_RV CKR_OK = 0;
constexpr CK_RV CKR_USER_ALREADY_LOGGED_IN = 0x100;
constexpr CK_RV CKR_CRYPTOKI_ALREADY_INITIALIZED = 0x191;
constexpr CK_ULONG CKF_RW_SESSION = 2, CKF_SERIAL_SESSION = 4;
constexpr CK_ULONG CKU_USER = 1;
constexpr CK_ULONG CKA_CLASS = 0x000, CKA_TOKEN = 0x001, CKA_LABEL = 0x003, CKA_VALUE = 0x011,
                   CKA_CERTIFICATE_TYPE = 0x080, CKA_KEY_TYPE = 0x100, CKA_ID = 0x102, CKA_MODULUS = 0x120,
                   CKA_EC_PARAMS = 0x180;
constexpr CK_ULONG CKO_CERTIFICATE = 1, CKO_PRIVATE_KEY = 3;
constexpr CK_ULONG CKK_RSA = 0, CKK_EC = 3;
constexpr CK_ULONG CKC_X_509 = 0;
constexpr CK_ULONG CKM_RSA_PKCS = 0x001, CKM_ECDSA = 0x1041;

}  // namespace p11
}  // namespace DOCDRV
