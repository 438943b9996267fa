// The toolkit's digests and ciphers over 64 MiB, and a detached signature of
// a 50 MB file with an RSA-2048 key, each beside OpenSSL 3 doing the same in
// the same run: libcrypto's EVP interface on the same buffer, and the
// `openssl cms -sign` command on the same file with the same key. Each
// benchmark reports both processor times and their ratio (toolkit / OpenSSL;
// the goal is at most 1.2).
//
//   build/bench/crypto_peers_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "crypto/asn1/oid_table.h"
#include "crypto/drv_aes.h"
#include "crypto/drv_md5.h"
#include "crypto/drv_sha.h"
#include "crypto/drv_sha512.h"
#include "crypto/pkcs12/p12_container.h"
#include "crypto/pkcs7/signed_data.h"

namespace {

using Buffer = std::vector<std::uint8_t>;

constexpr std::size_t kBufferSize = std::size_t{64} << 20;
constexpr std::size_t kSignedFileSize = 50'000'000;

const Buffer& Data() {
  static const Buffer data = [] {
    Buffer b(kBufferSize);
    std::mt19937_64 rng(59);
    for (std::size_t i = 0; i < b.size(); i += 8) {
      const std::uint64_t v = rng();
      for (int k = 0; k < 8; ++k) b[i + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(v >> (8 * k));
    }
    return b;
  }();
  return data;
}

// Processor time, so that the comparison holds on a busy machine: the
// calling thread's for work done here, the children's for a command.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

double ChildSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  auto seconds = [](const timeval& v) { return static_cast<double>(v.tv_sec) + 1e-6 * static_cast<double>(v.tv_usec); };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs the toolkit and OpenSSL alternately in every iteration; the
// benchmark's time is the toolkit's processor time, the counters give both
// and the ratio. theirsInChild: OpenSSL runs as a command.
template <class Ours, class Theirs>
void SideBySide(benchmark::State& state, std::size_t bytes, Ours ours, Theirs theirs, bool theirsInChild = false) {
  double oursTotal = 0, theirsTotal = 0;
  for (auto _ : state) {
    double start = ThreadSeconds();
    ours();
    const double o = ThreadSeconds() - start;
    start = theirsInChild ? ChildSeconds() : ThreadSeconds();
    theirs();
    theirsTotal += (theirsInChild ? ChildSeconds() : ThreadSeconds()) - start;
    oursTotal += o;
    state.SetIterationTime(o);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["toolkit_cpu_ms"] = 1000 * oursTotal / n;
  state.counters["openssl_cpu_ms"] = 1000 * theirsTotal / n;
  state.counters["ratio"] = oursTotal / theirsTotal;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}

void EvpDigest(const char* name, const Buffer& data, std::uint8_t* out) {
  EVP_MD* md = EVP_MD_fetch(nullptr, name, nullptr);
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EVP_DigestInit_ex(ctx, md, nullptr);
  EVP_DigestUpdate(ctx, data.data(), data.size());
  EVP_DigestFinal_ex(ctx, out, nullptr);
  EVP_MD_CTX_free(ctx);
  EVP_MD_free(md);
}

template <class Digest>
void DigestSideBySide(benchmark::State& state, const char* evpName, std::size_t size) {
  const Buffer& data = Data();
  std::uint8_t ours[64] = {}, theirs[64] = {};
  SideBySide(
      state, data.size(),
      [&] {
        Digest d;
        d.Update(data.data(), data.size());
        d.Final(ours);
      },
      [&] { EvpDigest(evpName, data, theirs); });
  if (std::memcmp(ours, theirs, size) != 0) state.SkipWithError("the digests differ");
}

void BM_Md5(benchmark::State& state) { DigestSideBySide<DOCDRV::CMD5>(state, "MD5", 16); }
void BM_Sha1(benchmark::State& state) { DigestSideBySide<DOCDRV::CSHA1>(state, "SHA1", 20); }
void BM_Sha256(benchmark::State& state) { DigestSideBySide<DOCDRV::CSHA256>(state, "SHA256", 32); }
void BM_Sha512(benchmark::State& state) { DigestSideBySide<DOCDRV::CSHA512>(state, "SHA512", 64); }
BENCHMARK(BM_Md5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sha1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sha256)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sha512)->UseManualTime()->Unit(benchmark::kMillisecond);

// AES-CBC of the buffer with a key of `bits`, encrypting or decrypting.
void BM_AesCbc(benchmark::State& state) {
  const int bits = static_cast<int>(state.range(0));
  const bool encrypt = state.range(1) != 0;
  const Buffer& data = Data();
  std::uint8_t key[32], iv[16];
  for (int i = 0; i < 32; ++i) key[i] = static_cast<std::uint8_t>(7 * i + 1);
  for (int i = 0; i < 16; ++i) iv[i] = static_cast<std::uint8_t>(3 * i);
  // The toolkit decrypts a buffer that holds the IV in front of the data.
  Buffer ours(16 + data.size()), theirs(data.size());
  EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, bits == 128 ? "AES-128-CBC" : "AES-256-CBC", nullptr);
  SideBySide(
      state, data.size(),
      [&] {
        DOCDRV::CAES aes;
        std::memcpy(ours.data(), iv, 16);
        std::memcpy(ours.data() + 16, data.data(), data.size());
        if (encrypt) {
          std::uint8_t start[16];
          std::memcpy(start, iv, 16);
          aes.SetEncryptKey(bits, key);
          aes.EncryptCBC(start, ours.data() + 16, static_cast<std::uint32_t>(data.size()));
        } else {
          aes.SetDecryptKey(bits, key);
          aes.DecryptCBC(ours.data(), static_cast<std::uint32_t>(data.size()));
        }
      },
      [&] {
        // The same copy of the input, then the cipher.
        std::memcpy(theirs.data(), data.data(), data.size());
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        EVP_CipherInit_ex(ctx, cipher, nullptr, key, iv, encrypt ? 1 : 0);
        EVP_CIPHER_CTX_set_padding(ctx, 0);
        int n = 0;
        EVP_CipherUpdate(ctx, theirs.data(), &n, theirs.data(), static_cast<int>(theirs.size()));
        EVP_CIPHER_CTX_free(ctx);
      });
  EVP_CIPHER_free(cipher);
  if (std::memcmp(ours.data() + (encrypt ? 16 : 0), theirs.data(), theirs.size()) != 0)
    state.SkipWithError("the ciphertexts differ");
}
BENCHMARK(BM_AesCbc)
    ->ArgNames({"bits", "encrypt"})
    ->Args({128, 1})
    ->Args({128, 0})
    ->Args({256, 1})
    ->Args({256, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

// The file's bytes mapped into memory, as a caller hands a file to the
// toolkit without copying it (openssl reads it in pieces).
class MappedFile {
 public:
  explicit MappedFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY);
    struct stat info {};
    if (fd < 0 || fstat(fd, &info) != 0) {
      if (fd >= 0) close(fd);
      return;
    }
    void* p = mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (p == MAP_FAILED) return;
    m_Data = static_cast<const std::uint8_t*>(p);
    m_Size = static_cast<std::size_t>(info.st_size);
  }
  ~MappedFile() {
    if (m_Data) munmap(const_cast<std::uint8_t*>(m_Data), m_Size);
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  const std::uint8_t* Data() const { return m_Data; }
  std::size_t Size() const { return m_Size; }

 private:
  const std::uint8_t* m_Data = nullptr;
  std::size_t m_Size = 0;
};

// A 2048-bit key with its certificate (PEM for openssl, a PKCS #12 file for
// the toolkit) and the 50 MB file, made once in a temporary folder.
struct SigningSetup {
  std::string dir;
  bool ready = false;
  SigningSetup() {
    char name[] = "/tmp/tarvoni-sign-bench-XXXXXX";
    if (!mkdtemp(name)) return;
    dir = name;
    std::ofstream(dir + "/content.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(Data().data()), kSignedFileSize);
    ready = Run("openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days 30 -keyout " + dir + "/key.pem -out " +
                dir + "/cert.pem -subj '/CN=Signing Bench'") == 0 &&
            Run("openssl pkcs12 -export -in " + dir + "/cert.pem -inkey " + dir + "/key.pem -passout pass:bench -out " +
                dir + "/id.p12") == 0;
  }
  ~SigningSetup() {
    if (!dir.empty()) Run("rm -rf '" + dir + "'");
  }
};

void BM_SignFile(benchmark::State& state) {
  static const SigningSetup setup;
  if (!setup.ready) {
    state.SkipWithError("openssl could not make the key and certificate");
    return;
  }
  const DOCDRV::P12ContainerPtr id = DOCDRV::P12LoadFile(setup.dir + "/id.p12", "bench");
  if (!id) {
    state.SkipWithError("the toolkit could not load the PKCS #12 file");
    return;
  }
  const std::string file = setup.dir + "/content.bin";
  const std::string command = "openssl cms -sign -binary -md sha256 -in " + file + " -signer " + setup.dir +
                              "/cert.pem -inkey " + setup.dir + "/key.pem -outform DER -out " + setup.dir +
                              "/openssl.p7s";
  bool signedBoth = true;
  SideBySide(
      state, kSignedFileSize,
      [&] {
        // Open the file and sign it, as the command does.
        const MappedFile content(file);
        const DOCDRV::P7SignedDataPtr message =
            content.Data() ? DOCDRV::P7NewSignedData(*id, content.Data(), content.Size(), DOCDRV::kOidSha256, true)
                           : nullptr;
        DOCDRV::Bytes der;
        signedBoth = signedBoth && message && DOCDRV::P7EncodeSignedData(*message, der) == 0;
        benchmark::DoNotOptimize(der.data());
      },
      [&] { signedBoth = signedBoth && Run(command) == 0; }, true);
  if (!signedBoth) state.SkipWithError("signing failed");
}
BENCHMARK(BM_SignFile)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
