#pragma once
// Copies and comparison of certificates, and lists of certificates and of
// revocation lists with the lookups the signing and token code use: by
// serial number, by issuer text and by subject text.

#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "crypto/x509/cert.h"
#include "crypto/x509/crl.h"

namespace DOCDRV {

// A deep copy; null with the error word set when the certificate has no
// key to copy.
std::unique_ptr<Cert> CertDup(const Cert& cert);
// 0 when version, serial, issuer, subject, validity, public key and the
// extensions (kind and criticality, in order) agree; -1 otherwise.
int CertCompare(const Cert& a, const Cert& b);
// The serial number's value when it fits 32 bits (positive, at most four
// octets after a leading zero); false for longer or malformed serials.
bool CertSerialValue(const Cert& cert, std::uint32_t* value);

struct CertListEntry {
  std::int32_t tag = 0;  // the caller's own, copied with the entry
  std::string subjectText, issuerText;
  std::unique_ptr<Cert> cert;
};

struct CrlListEntry {
  std::int32_t tag = 0;
  std::string issuerText;
  std::unique_ptr<Crl> crl;
};

using CertList = std::list<CertListEntry>;
using CrlList = std::list<CrlListEntry>;

// An entry holding a copy of the certificate (of the list) and its texts;
// false with the error word set when the copy fails.
bool CertListEntryNew(const Cert& cert, CertListEntry* entry);
bool CrlListEntryNew(const Crl& crl, CrlListEntry* entry);

// Links entry in after at (at == end(): at the front); returns its place.
CertList::iterator CertListInsertAfter(CertList& list, CertList::iterator at, CertListEntry entry);
CrlList::iterator CrlListInsertAfter(CrlList& list, CrlList::iterator at, CrlListEntry entry);
// Unlinks and frees the entry; returns the entry after it.
CertList::iterator CertListRemove(CertList& list, CertList::iterator at);
CrlList::iterator CrlListRemove(CrlList& list, CrlList::iterator at);
// Moves every entry of other behind the last entry of list.
void CertListAppend(CertList& list, CertList&& other);
void CrlListAppend(CrlList& list, CrlList&& other);
std::size_t CertListCount(const CertList& list);
std::size_t CrlListCount(const CrlList& list);

// The first entry whose certificate has the serial number value (a serial
// longer than 32 bits never matches), whose issuer text or subject text
// equals text exactly; null when there is none.
const CertListEntry* CertListFindSerial(const CertList& list, std::uint32_t serial);
const CertListEntry* CertListFindIssuer(const CertList& list, const std::string& text);
const CertListEntry* CertListFindSubject(const CertList& list, const std::string& text);
const CrlListEntry* CrlListFindIssuer(const CrlList& list, const std::string& text);

}  // namespace DOCDRV
