// PKCS #12 containers made by `openssl pkcs12 -export` (legacy 3DES/RC2, the
// current AES-256/PBKDF2 defaults, AES-128 and AES-192 and SHA-2 MACs) load
// with their MAC checked; schemes not offered are refused by name; ones
// written here load in openssl; wrong passwords and damaged files fail with
// toolkit errors.
#include <gtest/gtest.h>

#include "crypto/asn1/oid_table.h"
#include "crypto/error/crypto_error.h"
#include "crypto/keys/crypto_key.h"
#include "crypto/pkcs12/p12_container.h"
#include "crypto_test_util.h"

namespace p12_openssl_test {

namespace {

using namespace DOCDRV;
using crypto_test::OpenSsl;
using crypto_test::ReadFile;
using crypto_test::ToHex;
using crypto_test::WriteFile;

const char kPassword[] = "p\xc3\xa4ss word";  // not ASCII: UCS-2 and UTF-8 forms differ

std::string Location() { return CryptoLocationName(CryptoGetError() >> 16); }
std::string Reason() { return CryptoReasonText(CryptoGetError()); }

// A CA and a leaf certificate with its key, in PEM and DER, made once per
// key size in this process.
class P12OpenSslTest : public ::testing::Test {
 protected:
  std::string MakeChain(int bits) {
    const std::string dir = crypto_test::TestDir();
    const std::string b = std::to_string(bits);
    OpenSsl("req -x509 -newkey rsa:2048 -nodes -sha256 -days 30 -keyout " + dir +
            "/ca.key -out " + dir + "/ca.pem -subj '/O=Tarvoni Test/CN=Test CA'");
    OpenSsl("req -newkey rsa:" + b + " -nodes -keyout " + dir + "/leaf.key -out " + dir +
            "/leaf.csr -subj '/C=JP/O=Tarvoni Test/CN=Hanako Test'");
    OpenSsl("x509 -req -in " + dir + "/leaf.csr -CA " + dir + "/ca.pem -CAkey " + dir +
            "/ca.key -set_serial 7 -days 10 -sha256 -out " + dir + "/leaf.pem");
    for (const char* name : {"ca", "leaf"})
      OpenSsl(std::string("x509 -in ") + dir + "/" + name + ".pem -outform DER -out " + dir + "/" +
              name + ".der");
    return dir;
  }
  std::string Export(const std::string& dir, const std::string& options,
                     const char* password = kPassword) {
    const std::string out = dir + "/c.p12";
    OpenSsl("pkcs12 -export " + options + " -in " + dir + "/leaf.pem -inkey " + dir +
            "/leaf.key -certfile " + dir + "/ca.pem -name 'Hanako \xc3\xa9' -passout 'pass:" +
            password + "' -out " + out);
    return out;
  }
  // The container holds the key and both certificates, and the key belongs
  // to the leaf certificate. An openssl file (certificates, then the key)
  // reads newest first; a file written here holds the key first, then the
  // certificates from the leaf up.
  void ExpectChain(const P12Container& c, const std::string& dir, bool writtenHere = false) {
    ASSERT_EQ(c.bags.size(), 3u);
    const P12Bag& key = writtenHere ? *c.bags[2] : *c.bags[0];
    const P12Bag& ca = writtenHere ? *c.bags[0] : *c.bags[1];
    const P12Bag& leaf = writtenHere ? *c.bags[1] : *c.bags[2];
    ASSERT_EQ(key.kind, kOidShroudedKeyBag);
    ASSERT_TRUE(key.key);
    EXPECT_EQ(key.key->kind, kKeyRsaPrivate);
    ASSERT_EQ(leaf.kind, kOidCertBag);
    ASSERT_EQ(ca.kind, kOidCertBag);
    EXPECT_TRUE(leaf.cert->der == ReadFile(dir + "/leaf.der"));
    EXPECT_TRUE(ca.cert->der == ReadFile(dir + "/ca.der"));
    EXPECT_EQ(KeyMatchesPublic(*key.key, *leaf.cert->publicKey), 0);
    EXPECT_EQ(KeyMatchesPublic(*key.key, *ca.cert->publicKey), -1);
    EXPECT_EQ(ToHex(key.localKeyId), ToHex(leaf.localKeyId));
    EXPECT_EQ(key.localKeyId.size(), 20u);
    const std::string named = "Friendly Name: Hanako \xc3\xa9\nLocal Key ID: ";
    EXPECT_EQ(P12BagAttributesText(key).substr(0, named.size()), named);
    EXPECT_EQ(P12BagAttributesText(ca), "Friendly Name: NULL\nLocal Key ID: 00 00 00 00 \n");
  }
};

TEST_F(P12OpenSslTest, LoadsContainersOfEveryScheme) {
  struct Case {
    int bits;
    const char* options;
  } cases[] = {
      {2048, ""},                                                  // AES-256, PBKDF2, SHA-256 MAC
      {2048, "-legacy"},                                           // 3DES key, RC2-40 certificates
      {3072, "-keypbe PBE-SHA1-3DES -certpbe PBE-SHA1-3DES -macalg sha1"},
      {2048, "-keypbe aes-128-cbc -certpbe NONE -iter 1000 -maciter"},  // certificates unencrypted
      {2048, "-keypbe aes-128-cbc -certpbe aes-128-cbc"},
      {2048, "-keypbe aes-192-cbc -certpbe aes-192-cbc -macalg sha384"},
      {2048, "-keypbe aes-256-cbc -certpbe aes-192-cbc -macalg sha512"},
      {2048, "-keypbe des-ede3-cbc -certpbe aes-256-cbc -macalg sha1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    const std::string dir = MakeChain(c.bits);
    const std::string file = Export(dir, c.options);
    P12ContainerPtr container = P12LoadFile(file, kPassword);
    ASSERT_TRUE(container) << CryptoErrorMessage();
    EXPECT_EQ(container->version, 3);
    ExpectChain(*container, dir);
    EXPECT_EQ(container->bags[0]->key->size, c.bits / 8);
  }
}

// Older toolkits took each byte of a UTF-8 password as one character for
// the MAC and the key derivation. openssl makes such a file when it is given
// the password's bytes re-encoded as Latin-1 characters.
TEST_F(P12OpenSslTest, LoadsContainersWhosePasswordWasTakenByteByByte) {
  const char kBytesAsCharacters[] = "p\xc3\x83\xc2\xa4ss word";
  const std::string dir = MakeChain(2048);
  const std::string file =
      Export(dir, "-keypbe PBE-SHA1-3DES -certpbe PBE-SHA1-3DES -macalg sha1", kBytesAsCharacters);
  P12ContainerPtr container = P12LoadFile(file, kPassword);
  ASSERT_TRUE(container) << CryptoErrorMessage();
  ExpectChain(*container, dir);
}

TEST_F(P12OpenSslTest, WrongPasswordAndDamagedFilesFail) {
  const std::string dir = MakeChain(2048);
  const std::string file = Export(dir, "-legacy");
  CryptoClearError();
  EXPECT_FALSE(P12LoadFile(file, "wrong"));
  EXPECT_EQ(Reason(), "pkcs12 bad mac");
  EXPECT_EQ(Location(), "PKCS12:P12MAC(2)");
  EXPECT_FALSE(P12LoadFile(file, nullptr));
  EXPECT_EQ(Reason(), "pkcs12 bad mac");
  // PEM is not read.
  OpenSsl("pkcs12 -legacy -in " + file + " -nodes -passin 'pass:" + kPassword + "' -out " + dir + "/c.pem");
  EXPECT_FALSE(P12LoadFile(dir + "/c.pem", kPassword));
  EXPECT_EQ(Reason(), "not asn1 format");
  EXPECT_FALSE(P12LoadFile(dir + "/missing.p12", kPassword));
  EXPECT_EQ(Reason(), "cannot open file");
  // Every truncation and a flipped byte anywhere fail without a crash.
  const Bytes der = ReadFile(file);
  for (std::size_t n = 1; n < der.size(); n += 13) {
    CryptoClearError();
    EXPECT_FALSE(P12Parse(der.data(), n, kPassword)) << n;
    EXPECT_NE(CryptoGetError(), 0u) << n;
  }
  // A damaged byte fails, except in the MAC algorithm's parameters, which
  // carry nothing; what loads then is the whole container.
  for (std::size_t i = 0; i < der.size(); i += 11) {
    Bytes damaged = der;
    damaged[i] ^= 0x40;
    P12ContainerPtr c = P12Parse(damaged.data(), damaged.size(), kPassword);
    if (c) {
      EXPECT_EQ(c->bags.size(), 3u) << i;
      EXPECT_GT(i, der.size() - 64) << i;
    }
  }
}

// A scheme the toolkit does not offer is refused as such, not taken for a
// wrong password.
TEST_F(P12OpenSslTest, UnsupportedSchemesAreNamed) {
  const std::string dir = MakeChain(2048);
  for (const char* options : {"-keypbe camellia-256-cbc -certpbe NONE", "-keypbe aes-256-cbc -certpbe aria-128-cbc"}) {
    SCOPED_TRACE(options);
    CryptoClearError();
    EXPECT_FALSE(P12LoadFile(Export(dir, options), kPassword));
    EXPECT_EQ(Reason(), "unsupported algorithm");
  }
}

TEST_F(P12OpenSslTest, WrittenContainersLoadInOpenSslAndHere) {
  const std::string dir = MakeChain(2048);
  P12ContainerPtr source = P12LoadFile(Export(dir, ""), kPassword);
  ASSERT_TRUE(source) << CryptoErrorMessage();
  P12WriteOptions legacy;
  legacy.keyAlgorithm = kOidPbeSha1Des3Key3;
  legacy.certAlgorithm = kOidPbeSha1Rc2_40;
  legacy.macDigest = kOidSha1;
  for (const P12WriteOptions& options : {P12WriteOptions(), legacy}) {
    const std::string mine = dir + "/mine.p12";
    ASSERT_EQ(P12SaveFile(*source, mine, "n3w", options), 0) << CryptoErrorMessage();
    const std::string info = OpenSsl("pkcs12 -in " + mine +
                                     " -info -nodes -passin pass:n3w -provider legacy -provider default 2>&1");
    // openssl fails (and OpenSsl reports it) when the MAC does not verify.
    EXPECT_NE(info.find(options.macDigest == kOidSha1 ? "MAC: sha1" : "MAC: sha256"),
              std::string::npos)
        << info;
    EXPECT_NE(info.find("friendlyName: Hanako"), std::string::npos) << info;
    // The key openssl reads back is the leaf's.
    WriteFile(dir + "/info.pem", Bytes(info.begin(), info.end()));
    EXPECT_EQ(OpenSsl("pkey -in " + dir + "/info.pem -pubout"),
              OpenSsl("x509 -in " + dir + "/leaf.pem -noout -pubkey"));
    P12ContainerPtr back = P12LoadFile(mine, "n3w");
    ASSERT_TRUE(back) << CryptoErrorMessage();
    ExpectChain(*back, dir, true);
  }
}

// A container read from an open stream, a file or a pipe, is the one read
// from its path; streams without a container are refused by name.
TEST_F(P12OpenSslTest, LoadsFromAnOpenStream) {
  const std::string dir = MakeChain(2048);
  const std::string file = Export(dir, "-legacy");
  std::unique_ptr<FILE, int (*)(FILE*)> stream(std::fopen(file.c_str(), "rb"), &std::fclose);
  ASSERT_TRUE(stream);
  P12ContainerPtr container = P12LoadHandle(stream.get(), kPassword);
  ASSERT_TRUE(container) << CryptoErrorMessage();
  ExpectChain(*container, dir);
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(("cat '" + file + "'").c_str(), "r"), &pclose);
  ASSERT_TRUE(pipe);
  container = P12LoadHandle(pipe.get(), kPassword);
  ASSERT_TRUE(container) << CryptoErrorMessage();
  ExpectChain(*container, dir);
  // No stream, and a stream already read to its end, give nothing to read.
  struct Case {
    FILE* stream;
    const char* reason;
  } cases[] = {{nullptr, "cannot open file"}, {stream.get(), "cannot open file"}};
  for (const Case& c : cases) {
    EXPECT_FALSE(P12LoadHandle(c.stream, kPassword));
    EXPECT_EQ(Reason(), c.reason);
    EXPECT_EQ(Location(), "ASN1:ASN1FILE(0)");
  }
  WriteFile(dir + "/text.p12", Bytes{'-', '-', '-', '-', '-'});
  std::unique_ptr<FILE, int (*)(FILE*)> text(std::fopen((dir + "/text.p12").c_str(), "rb"), &std::fclose);
  EXPECT_FALSE(P12LoadHandle(text.get(), kPassword));
  EXPECT_EQ(Reason(), "not asn1 format");
  EXPECT_EQ(Location(), "ASN1:ASN1FILE(0)");
}

// Rewrites an openssl-made legacy container (SHA-1 MAC) outside the
// toolkit and signs the result again with the password: "indefinite" gives
// the AuthenticatedSafe an indefinite length, "indefinite-bags" the key's
// SafeContents, "indefinite-pfx" the PFX itself; "unknown-attribute" adds an
// attribute of an unregistered type to the key bag, "damaged-key" flips the
// last byte of the encrypted key, "version-2" writes version 2.
const char kRewriteScript[] = R"PY(
import hashlib, hmac, sys
def parse(b, i):
    t = b[i]; l = b[i + 1]; j = i + 2
    if l == 0x80:
        kids = []
        while b[j:j + 2] != b'\0\0':
            k, j = parse(b, j); kids.append(k)
        return [t, kids], j + 2
    if l & 0x80:
        n = l & 0x7f; l = int.from_bytes(b[j:j + n], 'big'); j += n
    c = b[j:j + l]
    if t & 0x20:
        kids = []; k = 0
        while k < len(c):
            x, k = parse(c, k); kids.append(x)
        return [t, kids], j + l
    return [t, c], j + l
def length(n):
    if n < 128: return bytes([n])
    s = n.to_bytes((n.bit_length() + 7) // 8, 'big'); return bytes([0x80 | len(s)]) + s
def der(node):
    t, c = node
    body = b''.join(der(k) for k in c) if isinstance(c, list) else c
    return bytes([t]) + length(len(body)) + body
def ber(node):
    return bytes([node[0], 0x80]) + b''.join(der(k) for k in node[1]) + b'\0\0'
def kdf(pw, salt, it, n):
    v = 64; d = bytes([3]) * v
    rep = lambda b: (b * (v * ((len(b) + v - 1) // v) // len(b) + 1))[:v * ((len(b) + v - 1) // v)]
    i = rep(salt) + rep(pw); a = d + i
    for _ in range(it): a = hashlib.sha1(a).digest()
    return a[:n]
src, out, mode, password = sys.argv[1:5]
pfx, _ = parse(open(src, 'rb').read(), 0)
octets = pfx[1][1][1][1][1][0]
safe, _ = parse(octets[1], 0)
for info in safe[1]:
    if info[1][0][1] == bytes.fromhex('2a864886f70d010701'):   # data: the key bag
        contents = info[1][1][1][0]
        bags, _ = parse(contents[1], 0)
        bag = bags[1][0]
        if mode == 'unknown-attribute':
            bag[1][2][1].append([0x30, [[0x06, bytes.fromhex('2a030405060701')], [0x31, [[0x05, b'']]]]])
        if mode == 'damaged-key':
            ct = bag[1][1][1][0][1][1]
            ct[1] = ct[1][:-1] + bytes([ct[1][-1] ^ 1])
        contents[1] = ber(bags) if mode == 'indefinite-bags' else der(bags)
body = ber(safe) if mode == 'indefinite' else der(safe)
octets[1] = body
mac = pfx[1][2]
salt = mac[1][1][1]; it = int.from_bytes(mac[1][2][1], 'big')
pw = b''.join(b'\0' + bytes([ord(ch)]) for ch in password) + b'\0\0'
mac[1][0][1][1][1] = hmac.new(kdf(pw, salt, it, 20), body, hashlib.sha1).digest()
if mode == 'version-2':
    pfx[1][0][1] = b'\x02'
open(out, 'wb').write(ber(pfx) if mode == 'indefinite-pfx' else der(pfx))
)PY";

// Containers other writers produce that the parser must take or name.
class P12RewrittenTest : public P12OpenSslTest {
 protected:
  std::string Rewrite(const std::string& dir, const std::string& mode) {
    const std::string script = dir + "/rewrite.py";
    WriteFile(script, Bytes(kRewriteScript, kRewriteScript + sizeof kRewriteScript - 1));
    const std::string out = dir + "/" + mode + ".p12";
    int status = 0;
    const std::string log = test_tools::RunTool("/usr/bin/python3 " + script + " " + Export(dir, "-legacy") + " " +
                                                out + " " + mode + " secret", &status);
    EXPECT_EQ(status, 0) << log;
    return out;
  }
  std::string Export(const std::string& dir, const std::string& options) {
    OpenSsl("pkcs12 -export " + options + " -in " + dir + "/leaf.pem -inkey " + dir + "/leaf.key -certfile " + dir +
            "/ca.pem -name Hanako -passout pass:secret -out " + dir + "/plain.p12");
    return dir + "/plain.p12";
  }
};

// A BER writer may give the AuthenticatedSafe, a SafeContents or the PFX
// an indefinite length; openssl reads such containers and so does the
// toolkit.
TEST_F(P12RewrittenTest, IndefiniteLengthsLoad) {
  const std::string dir = MakeChain(2048);
  for (const char* mode : {"indefinite", "indefinite-bags", "indefinite-pfx"}) {
    SCOPED_TRACE(mode);
    const std::string file = Rewrite(dir, mode);
    const std::string hex = ToHex(ReadFile(file));
    if (std::string(mode) == "indefinite") {
      // The data ContentInfo's OCTET STRING holds a SEQUENCE of length 0x80.
      const std::size_t data = hex.find("2a864886f70d010701");
      ASSERT_NE(data, std::string::npos);
      EXPECT_EQ(hex.substr(data + 18 + 16, 4), "3080");
    }
    if (std::string(mode) == "indefinite-pfx") {
      EXPECT_EQ(hex.substr(0, 4), "3080");
    }
    OpenSsl("pkcs12 -in " + file + " -legacy -nodes -passin pass:secret -out /dev/null");
    P12ContainerPtr container = P12LoadFile(file, "secret");
    ASSERT_TRUE(container) << CryptoErrorMessage();
    ASSERT_EQ(container->bags.size(), 3u);
    EXPECT_EQ(container->bags[0]->kind, kOidShroudedKeyBag);
    EXPECT_TRUE(container->bags[2]->cert->der == ReadFile(dir + "/leaf.der"));
  }
}

// The parser's errors are named at its own location; an attribute of an
// unknown type is noted and the bag still read.
TEST_F(P12RewrittenTest, ParserErrorsAreNamed) {
  const std::string dir = MakeChain(2048);
  struct Case {
    const char* mode;
    bool loads;
    const char* reason;
    const char* location;
  } cases[] = {
      {"version-2", false, "bad version", "ASN1:ASN1P12(0)"},
      {"damaged-key", false, "bad format", "ASN1:ASN1P12(5)"},
      {"unknown-attribute", true, "unsupported parameter", "ASN1:ASN1P12(6)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const std::string file = Rewrite(dir, c.mode);
    CryptoClearError();
    P12ContainerPtr container = P12LoadFile(file, "secret");
    EXPECT_EQ(container != nullptr, c.loads);
    if (container) {
      EXPECT_EQ(container->bags.size(), 3u);
    }
    EXPECT_EQ(Reason(), c.reason);
    EXPECT_EQ(Location(), c.location);
  }
}

}  // namespace

}  // namespace p12_openssl_test
