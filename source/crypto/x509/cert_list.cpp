/*
 * Copies, compares and collects certificates and revocation lists in linked lists. A new list
 * entry holds a full copy of its certificate or revocation list together with the name texts, so
 * the searches by name need not open the copy. CertListFindSerial does open it, and gets the
 * number from the encoded serial through CertSerialValue. Insertion and appending move entries
 * without copying the certificates again.
 */
#include "crypto/x509/cert_list.h"

#include <algorithm>
#include <new>

#include "crypto/error/crypto_error.h"
#include "crypto/x509/cert_time.h"

namespace DOCDRV {

namespace {

constexpr std::uint32_t kLocDup = 18;

template <class List, class Match>
const typename List::value_type* FindFirst(const List& list, Match match) {
  const auto at = std::find_if(list.begin(), list.end(), match);
  return at == list.end() ? nullptr : &*at;
}

// end() stands for no position and puts the entry in front, which also covers an empty list. With
// A and B in the list, inserting X at A gives A, X, B, and at end() gives X, A, B. The returned
// iterator points to X, so further inserts can follow it.
template <class List, class Entry>
typename List::iterator InsertAfter(List& list, typename List::iterator at, Entry entry) {
  return list.insert(at == list.end() ? list.begin() : std::next(at), std::move(entry));
}

}  // namespace

// The fields are copied one by one, so a new member of Cert has to be added here too. A
// certificate without a key is refused with the same error as a failed allocation.
std::unique_ptr<Cert> CertDup(const Cert& cert) {
  if (!cert.publicKey) {
    CryptoSetError(kErrMemory, kModCert, kLocDup, 0);
    return nullptr;
  }
  // Every copy allocates: running out of memory is reported, not thrown.
  try {
    auto copy = std::make_unique<Cert>();
    copy->publicKey = KeyDup(cert.publicKey.get());
    if (!copy->publicKey) {
      CryptoSetError(kErrMemory, kModCert, kLocDup, 0);
      return nullptr;
    }
    copy->version = cert.version;
    copy->serialDer = cert.serialDer;
    copy->serial = cert.serial;
    copy->sigAlgorithm = cert.sigAlgorithm;
    copy->issuer = cert.issuer;
    copy->subject = cert.subject;
    copy->issuerText = cert.issuerText;
    copy->subjectText = cert.subjectText;
    copy->notBeforeKind = cert.notBeforeKind;
    copy->notAfterKind = cert.notAfterKind;
    copy->notBefore = cert.notBefore;
    copy->notAfter = cert.notAfter;
    copy->extensions = cert.extensions;
    copy->signature = cert.signature;
    copy->tbs = cert.tbs;
    copy->der = cert.der;
    return copy;
  } catch (const std::bad_alloc&) {
    CryptoSetError(kErrMemory, kModCert, kLocDup, 0);
    return nullptr;
  }
}

// 0 means equal and -1 different; there is no order to sort by. Times are compared as instants, so
// a UTCTime and a GeneralizedTime of the same second match. Extensions must agree in order, code
// and criticality; their values, the signature and the encoding take no part, so 0 does not
// promise identical octets.
int CertCompare(const Cert& a, const Cert& b) {
  if (a.version != b.version || a.serialDer != b.serialDer || DNCompare(a.issuer, b.issuer) != 0 ||
      DNCompare(a.subject, b.subject) != 0 || TimeUtcSeconds(a.notBefore) != TimeUtcSeconds(b.notBefore) ||
      TimeUtcSeconds(a.notAfter) != TimeUtcSeconds(b.notAfter))
    return -1;
  if (!a.publicKey || !b.publicKey) {
    if (a.publicKey || b.publicKey) return -1;
  } else if (KeyCompare(*a.publicKey, *b.publicKey) != 0) {
    return -1;
  }
  if (a.extensions.size() != b.extensions.size()) return -1;
  for (std::size_t i = 0; i < a.extensions.size(); ++i)
    if (a.extensions[i].kind != b.extensions[i].kind || a.extensions[i].critical != b.extensions[i].critical)
      return -1;
  return 0;
}

bool CertSerialValue(const Cert& cert, std::uint32_t* value) {
  const Bytes& der = cert.serialDer;
  // INTEGER, a short length, the content; a negative serial has no value.
  if (der.size() < 3 || der[0] != kTagInteger || der[1] != der.size() - 2 || (der[2] & 0x80)) return false;
  // Leading zeros are dropped, but never the last octet: 02 01 00 still gives 0, and 02 05 00 FF
  // FF FF FF leaves four octets and gives 4294967295.
  std::size_t start = 2;
  while (start + 1 < der.size() && der[start] == 0) ++start;
  if (der.size() - start > 4) return false;
  std::uint32_t v = 0;
  for (std::size_t i = start; i < der.size(); ++i) v = v << 8 | der[i];
  *value = v;
  return true;
}

bool CertListEntryNew(const Cert& cert, CertListEntry* entry) {
  // The copy comes first, so a failure leaves entry untouched.
  std::unique_ptr<Cert> copy = CertDup(cert);
  if (!copy) return false;
  entry->tag = 0;
  entry->subjectText = cert.subjectText;
  entry->issuerText = cert.issuerText;
  entry->cert = std::move(copy);
  return true;
}

bool CrlListEntryNew(const Crl& crl, CrlListEntry* entry) {
  entry->tag = 0;
  entry->issuerText = crl.issuerText;
  entry->crl = std::make_unique<Crl>(crl);
  return true;
}

CertList::iterator CertListInsertAfter(CertList& list, CertList::iterator at, CertListEntry entry) {
  return InsertAfter(list, at, std::move(entry));
}

CrlList::iterator CrlListInsertAfter(CrlList& list, CrlList::iterator at, CrlListEntry entry) {
  return InsertAfter(list, at, std::move(entry));
}

// The iterator must point to an entry, not be end(); the result is the position after the removed
// entry.
CertList::iterator CertListRemove(CertList& list, CertList::iterator at) { return list.erase(at); }

CrlList::iterator CrlListRemove(CrlList& list, CrlList::iterator at) { return list.erase(at); }

// splice relinks the nodes, so nothing is copied, iterators stay valid and other ends up empty.
// The two must be different lists.
void CertListAppend(CertList& list, CertList&& other) { list.splice(list.end(), other); }

void CrlListAppend(CrlList& list, CrlList&& other) { list.splice(list.end(), other); }

std::size_t CertListCount(const CertList& list) { return list.size(); }

std::size_t CrlListCount(const CrlList& list) { return list.size(); }

// Returns the first match in list order. Entries without a certificate, or whose serial is
// negative or needs more than 32 bits, do not match; Cert::serial is not consulted.
const CertListEntry* CertListFindSerial(const CertList& list, std::uint32_t serial) {
  return FindFirst(list, [serial](const CertListEntry& e) {
    std::uint32_t value = 0;
    return e.cert && CertSerialValue(*e.cert, &value) && value == serial;
  });
}

const CertListEntry* CertListFindIssuer(const CertList& list, const std::string& text) {
  return FindFirst(list, [&text](const CertListEntry& e) { return e.issuerText == text; });
}

const CertListEntry* CertListFindSubject(const CertList& list, const std::string& text) {
  return FindFirst(list, [&text](const CertListEntry& e) { return e.subjectText == text; });
}

const CrlListEntry* CrlListFindIssuer(const CrlList& list, const std::string& text) {
  return FindFirst(list, [&text](const CrlListEntry& e) { return e.issuerText == text; });
}

}  // namespace DOCDRV
