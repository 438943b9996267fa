/*
 * Operations on key records that switch on the kind field and pass the work to the matching copy
 * constructor, comparison or setter. The kind is constant from construction on, and every downcast
 * here rests on it. A cipher key starts empty from KeyNew and gets its key bytes through
 * KeySetSecret and its chaining value through KeySetIV, while RSA, DSA and EC records can be
 * copied, compared and printed. A kind that an operation does not serve ends in its default case,
 * which records "unsupported algorithm" with that operation's location.
 */
#include "crypto/keys/crypto_key.h"

#include <cstdio>

#include "crypto/asn1/oid_table.h"
#include "crypto/bignum/bignum_text.h"
#include "crypto/cipher/des.h"
#include "crypto/cipher/rc2.h"
#include "crypto/dsa/dsa_key.h"
#include "crypto/ec/ec_key.h"
#include "crypto/error/crypto_error.h"
#include "crypto/pkcs11/p11_token_key.h"
#include "crypto/rsa/rsa_key.h"

namespace DOCDRV {

namespace {
// One location per operation, so the error words recorded by the functions below differ from each
// other even though reason and module are the same.
constexpr std::uint32_t kLocNew = 0x10;
constexpr std::uint32_t kLocPrint = 0x11;
constexpr std::uint32_t kLocSetSecret = 0x12;
constexpr std::uint32_t kLocSetIv = 0x13;
constexpr std::uint32_t kLocDup = 0x20;
constexpr std::uint32_t kLocCompare = 0x21;
constexpr std::uint32_t kLocMatch = 0x22;

// The cast has no run-time check: a record of another kind would be read as the wrong type, which
// is undefined behaviour. Call it only where the kind has just been tested.
template <class T>
const T& As(const CryptoKey& key) {
  return static_cast<const T&>(key);
}
}  // namespace

// The switch takes key kinds and cipher object ids from one integer, so the two sets of values
// must stay disjoint; a clash between two labels would not compile. The caller owns the result.
KeyPtr KeyNew(std::int32_t kind) {
  switch (kind) {
    case kKeyRsaPublic:
      return std::make_unique<RsaPublicKey>();
    case kKeyRsaPrivate:
      return std::make_unique<RsaPrivateKey>();
    // DSA and EC keys are made by their readers and generators, with their
    // parameters; an empty one would be a key without a group.
    case kKeyDes:
    case kOidDesCbc:
      return std::make_unique<DesContext>();
    case kKeyDes3:
    case kOidDesEde3Cbc:
      return std::make_unique<Des3Context>();
    case kKeyRc2:
    case kOidRc2Cbc:
      return std::make_unique<Rc2Context>();
    // The DSA, EC and token kinds end here too: KeyNew(537), a DSA public key, gives null and the
    // error word.
    default:
      CryptoSetError(kErrUnsupportedAlgorithm, kModKey, kLocNew, 0);
      return nullptr;
  }
}

// Each case copies through the concrete type's copy constructor. Copying through CryptoKey would
// compile as well, but would keep just the kind and the size and drop the key itself. A new kind
// therefore needs its own case here.
KeyPtr KeyDup(const CryptoKey* key) {
  if (!key) {
    CryptoSetError(kErrNullPointer, kModKey, kLocDup, 0);
    return nullptr;
  }
  switch (key->kind) {
    case kKeyRsaPublic:
      return std::make_unique<RsaPublicKey>(As<RsaPublicKey>(*key));
    case kKeyRsaPrivate:
      return std::make_unique<RsaPrivateKey>(As<RsaPrivateKey>(*key));
    case kKeyDsaPublic:
      return std::make_unique<CryptoDSAPublicKey>(As<CryptoDSAPublicKey>(*key));
    case kKeyDsaPrivate:
      return std::make_unique<CryptoDSAPrivateKey>(As<CryptoDSAPrivateKey>(*key));
    case kKeyEcPublic:
      return std::make_unique<EcPublicKey>(As<EcPublicKey>(*key));
    case kKeyEcPrivate:
      return std::make_unique<EcPrivateKey>(As<EcPrivateKey>(*key));
    case kKeyDes:
      return std::make_unique<DesContext>(As<DesContext>(*key));
    case kKeyDes3:
      return std::make_unique<Des3Context>(As<Des3Context>(*key));
    case kKeyRc2:
      return std::make_unique<Rc2Context>(As<Rc2Context>(*key));
    // Both token kinds are held in the same record type, so one case serves the pair and leaves
    // the copying to TokenKeyDup.
    case kKeyTokenRsaPublic:
    case kKeyTokenRsaPrivate:
      return TokenKeyDup(As<CryptoTokenKey>(*key));
    default:
      CryptoSetError(kErrUnsupportedAlgorithm, kModKey, kLocDup, 0);
      return nullptr;
  }
}

int KeyCompare(const CryptoKey& a, const CryptoKey& b) {
  // Equal kinds make the casts of both arguments valid below, although the switch looks at a.kind
  // alone. The size test settles cheap cases early: an RSA key of 256 bytes against one of 128
  // gives -1 before a number is compared.
  if (a.kind != b.kind || a.size != b.size) return -1;
  switch (a.kind) {
    case kKeyRsaPublic:
      return RsaComparePublic(As<RsaPublicKey>(a), As<RsaPublicKey>(b));
    case kKeyRsaPrivate:
      return RsaComparePrivate(As<RsaPrivateKey>(a), As<RsaPrivateKey>(b));
    case kKeyDsaPublic:
      return DSAPublicKeyCmp(As<CryptoDSAPublicKey>(a), As<CryptoDSAPublicKey>(b));
    case kKeyDsaPrivate:
      return DSAPrivateKeyCmp(As<CryptoDSAPrivateKey>(a), As<CryptoDSAPrivateKey>(b));
    case kKeyEcPublic:
      return EcPublicKeyCompare(As<EcPublicKey>(a), As<EcPublicKey>(b));
    case kKeyEcPrivate:
      return EcPrivateKeyCompare(As<EcPrivateKey>(a), As<EcPrivateKey>(b));
    // DES, triple-DES, RC2 and token keys have no comparison, so even such a key compared with
    // itself gives -1, here with an error word.
    default:
      CryptoSetError(kErrUnsupportedAlgorithm, kModKey, kLocCompare, 0);
      return -1;
  }
}

// The private key's kind selects the case, and the public key's kind is tested before its cast. A
// pair from different families, such as 532 with 537, gives -1 without an error word.
int KeyMatchesPublic(const CryptoKey& privateKey, const CryptoKey& publicKey) {
  switch (privateKey.kind) {
    case kKeyRsaPrivate:
      if (publicKey.kind != kKeyRsaPublic) return -1;
      // Folds every nonzero answer into -1, the one failure value callers are promised.
      return RsaMatchPublicPrivate(As<RsaPrivateKey>(privateKey), As<RsaPublicKey>(publicKey)) == 0
                 ? 0
                 : -1;
    case kKeyDsaPrivate:
      if (publicKey.kind != kKeyDsaPublic) return -1;
      return DSAKeyMatches(As<CryptoDSAPrivateKey>(privateKey), As<CryptoDSAPublicKey>(publicKey)) == 0 ? 0
                                                                                                         : -1;
    case kKeyEcPrivate:
      if (publicKey.kind != kKeyEcPublic) return -1;
      return EcMatchPublicPrivate(As<EcPrivateKey>(privateKey), As<EcPublicKey>(publicKey));
    // A public key passed as the first argument ends here, so swapped arguments are reported as an
    // unsupported algorithm and not as a mismatch.
    default:
      CryptoSetError(kErrUnsupportedAlgorithm, kModKey, kLocMatch, 0);
      return -1;
  }
}

// Eight bytes is the block size of all three ciphers, so one array type fits them. The casts are
// written out because As gives a const reference and the setters change the key.
int KeySetIV(CryptoKey& key, const std::uint8_t iv[8]) {
  switch (key.kind) {
    case kKeyDes:
      DesSetIV(static_cast<DesContext&>(key), iv);
      return 0;
    case kKeyDes3:
      Des3SetIV(static_cast<Des3Context&>(key), iv);
      return 0;
    case kKeyRc2:
      Rc2SetIV(static_cast<Rc2Context&>(key), iv);
      return 0;
    default:
      CryptoSetError(kErrUnsupportedAlgorithm, kModKey, kLocSetIv, 0);
      return -1;
  }
}

// The length is not checked here; it goes to the cipher's own setter, whose result is returned.
// Those setters take the length before the secret, the reverse of this function's order.
int KeySetSecret(CryptoKey& key, const std::uint8_t* secret, std::size_t length) {
  switch (key.kind) {
    case kKeyDes:
      return DesSetKey(static_cast<DesContext&>(key), length, secret);
    case kKeyDes3:
      return Des3SetKey(static_cast<Des3Context&>(key), length, secret);
    case kKeyRc2:
      return Rc2SetKey(static_cast<Rc2Context&>(key), length, secret);
    default:
      CryptoSetError(kErrUnsupportedAlgorithm, kModKey, kLocSetSecret, 0);
      return -1;
  }
}

// Clearing first means that a refused kind leaves the text empty and not with the caller's old
// content. The pointer itself must not be null.
int KeyPrivateText(const CryptoKey& key, std::string* text) {
  text->clear();
  // Puts the label on a line of its own and the number's bytes after it, appending to what is
  // already in the text.
  auto line = [text](const char* label, const BigNum& n) { *text += std::string(label) + "\n" + BnBytesText(n); };
  switch (key.kind) {
    case kKeyRsaPrivate: {
      const auto& k = As<RsaPrivateKey>(key);
      *text = "RSA Private Key:\n";
      line("modules:", k.n);
      line("publicExponent:", k.e);
      line("privateExponent:", k.d);
      line("prime1:", k.p);
      line("prime2:", k.q);
      line("exponent1:", k.dp);
      line("exponent2:", k.dq);
      line("coefficient:", k.qinv);
      return 0;
    }
    case kKeyDsaPrivate: {
      const auto& k = As<CryptoDSAPrivateKey>(key);
      *text = "DSA Private Key:\n";
      line("w (pub) :", k.y);
      line("k (prv) :", k.x);
      // A DSA key may have no parameters attached; the text then ends after the two key numbers
      // and the result is still 0.
      if (k.params) {
        *text += "DSA Parameter:\n";
        line("p (prime) :", k.params->p);
        line("q (prime) :", k.params->q);
        line("g (prime) :", k.params->g);
      }
      return 0;
    }
    case kKeyEcPrivate: {
      const auto& k = As<EcPrivateKey>(key);
      *text = "ECDSA Private Key:\n";
      line("W.x (pub) :", k.q.x);
      line("W.y (pub) :", k.q.y);
      line("k (private key) :", k.d);
      // Without a curve the parameter part is left out, as with DSA.
      if (k.curve) *text += EcParamsText(*k.curve);
      return 0;
    }
    default:
      CryptoSetError(kErrUnsupportedAlgorithm, kModKey, kLocPrint, 0);
      return -1;
  }
}

// Builds the whole text before writing, so an unsupported kind prints nothing. The private numbers
// go to standard output in the clear.
int KeyPrintPrivate(const CryptoKey& key) {
  std::string text;
  if (KeyPrivateText(key, &text) != 0) return -1;
  std::fputs(text.c_str(), stdout);
  return 0;
}

}  // namespace DOCDRV
