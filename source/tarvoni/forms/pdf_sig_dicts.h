#pragma once
// The dictionaries of signature fields (signature value, seed value with its
// certificate, MDP and time-stamp parts, lock) and the barcode parameters
// of barcode fields.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/drv_base_object.h"
#include "foundation/drv_object_types.h"
#include "foundation/drv_string.h"
#include "tarvoni/forms/pdf_field_kinds.h"
#include "tarvoni/security/pdf_signing_record.h"

namespace DOCDRV {
class CStream;
}

namespace Tarvoni {

class IObjectWriter;
struct TPDFBarcode;

// Names are kept without their "/".
using CNameList = std::vector<std::string>;

// The signature value dictionary (/V of a signature field) as read from a
// file; signing makes its own.
class CPDFSigFieldCert : public DOCDRV::CBaseObject {
 public:
  CPDFSigFieldCert() : DOCDRV::CBaseObject(97) {}
  std::vector<std::int32_t> ByteRange;
  CStringList Cert;
  // Changes made since the previous signature (pages, fields, fill-ins):
  // empty or three numbers.
  std::vector<std::int32_t> Changes;
  DOCDRV::CString ContactInfo, Location, Name, Reason;
  // The signature bytes (/Contents) of a dictionary read from a file: set
  // for a field that is signed. Never written again.
  DOCDRV::CString Contents;
  std::string Filter, SubFilter, PropAuthType;
  // The signing time (/M) as read; written again when the field has no
  // date of its own.
  DOCDRV::CString SignTime;
  std::int32_t PropAuthTime = 0, Revision = 0, Version = 0;
  // Set while the document is written to be signed: /Contents is written
  // as a placeholder of zeros and /ByteRange with room for its numbers,
  // and their offsets go into the record.
  TSigningRecord* Signing = nullptr;

  // Without a signing record the stored form: no /Contents and no
  // /ByteRange, since the bytes they covered are not in this file.
  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out, const DOCDRV::CString& date);
};

class CPDFSigFieldSeedCert : public DOCDRV::CBaseObject {
 public:
  CPDFSigFieldSeedCert() : DOCDRV::CBaseObject(DOCDRV::otSigFieldSeedCert) {}
  std::int32_t Flags = 0;
  CStringList Issuer, KeyUsage, OID, Subject;
  DOCDRV::CString URL;
  std::string URLType;
  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out);
};

// The MDP part of a seed value: the permissions a certifying signature must
// grant. Written inside the seed value with the keys it came with.
class CPDFSigFieldSeedMDP : public DOCDRV::CBaseObject {
 public:
  CPDFSigFieldSeedMDP() : DOCDRV::CBaseObject(DOCDRV::otSigFieldSeedMDP) {}
  std::int32_t P = 0;
  void Write(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number);
};

// The time-stamp part of a seed value: the server that stamps the signature.
class CPDFSigFieldSeedTimeStamp : public DOCDRV::CBaseObject {
 public:
  CPDFSigFieldSeedTimeStamp() : DOCDRV::CBaseObject(DOCDRV::otSigFieldSeedTimeStamp) {}
  std::int32_t Flags = 0;
  DOCDRV::CString URL;
  void Write(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number);
};

class CPDFSigFieldSeed : public DOCDRV::CBaseObject {
 public:
  CPDFSigFieldSeed() : DOCDRV::CBaseObject(DOCDRV::otSigFieldSeed) {}
  bool AddRevInfo = false;
  DOCDRV::CString AppearanceFilter;
  std::unique_ptr<CPDFSigFieldSeedCert> Cert;
  CNameList DigestMethod;
  std::string Filter;
  std::int32_t Flags = 0;
  CStringList LegalAttestation;
  std::string Lock;
  std::unique_ptr<CPDFSigFieldSeedMDP> MDP;  // null: none
  CStringList Reasons;
  CNameList SubFilter;
  std::unique_ptr<CPDFSigFieldSeedTimeStamp> TimeStamp;  // null: none
  float Version = 0;

  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) override;
  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out);
};

class CPDFSigFieldLock : public DOCDRV::CBaseObject {
 public:
  CPDFSigFieldLock() : DOCDRV::CBaseObject(DOCDRV::otSigFieldLock) {}
  std::string Action;  // All, Include or Exclude
  CStringList Fields;
  float Permission = 0;
  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out);
};

// Barcode parameters (/PMD) of a barcode field.
class CPDFPMD : public DOCDRV::CBaseObject {
 public:
  CPDFPMD() : DOCDRV::CBaseObject(DOCDRV::otPMD) {}
  // The nine numbers of the caller's record; caption and symbology are the caller's.
  explicit CPDFPMD(const TPDFBarcode& record);
  DOCDRV::CString Caption;
  float ECC = 0, Height = 1, CodeWordCol = 0, CodeWordRow = 0;
  std::int32_t Resolution = 300;
  std::string Symbology;
  float Version = 1, Width = 1, XSymHeight = 1, XSymWidth = 1;

  void Write(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number);
};

// "key[" with the strings and "]".
void WriteStringArray(IObjectWriter& pdf, DOCDRV::CStream& out, const char* key, const CStringList& list,
                      std::int32_t number);

} // namespace Tarvoni
