// RSA-2048 PKCS #1 v1.5 signatures of a SHA-256 digest with the toolkit,
// beside `openssl speed rsa2048` run once on the same machine. The key is
// made by openssl at start-up (nothing is stored in the tree).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "crypto/asn1/oid_table.h"
#include "crypto/keys/key_info.h"
#include "crypto/rsa/pkcs1.h"
#include "crypto/sign/signature.h"

namespace {

std::string Run(const std::string& command) {
  std::string out;
  if (FILE* p = popen((command + " 2>/dev/null").c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

const DOCDRV::CryptoKey* Key() {
  static const DOCDRV::KeyPtr key = [] {
    const std::string path = "/tmp/tarvoni-rsa-bench-" + std::to_string(getpid()) + ".der";
    Run("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -outform DER -out " + path);
    std::ifstream in(path, std::ios::binary);
    const DOCDRV::Bytes der((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    return DOCDRV::KeyDecodePrivate(der.data(), der.size());
  }();
  return key.get();
}

// Signatures per second from `openssl speed`'s summary line
// "rsa 2048 bits 0.000600s 0.000018s 1666.7 55555.6".
double OpenSslSignsPerSecond() {
  std::istringstream in(Run("openssl speed -seconds 2 rsa2048"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("rsa 2048 bits", 0) != 0) continue;
    std::istringstream fields(line.substr(13));
    std::string sign, verify;
    double signs = 0;
    fields >> sign >> verify >> signs;
    return signs;
  }
  return 0;
}

void BM_RsaSign2048(benchmark::State& state) {
  const DOCDRV::CryptoKey* key = Key();
  if (!key) {
    state.SkipWithError("openssl could not make a key");
    return;
  }
  const std::uint8_t data[] = "The bytes of a PDF signature's byte range.";
  DOCDRV::Bytes signature;
  for (auto _ : state) {
    DOCDRV::SigSignData(*key, data, sizeof(data), &signature, DOCDRV::kOidSha256WithRsa);
    benchmark::DoNotOptimize(signature.data());
  }
  state.counters["signs/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  static const double peer = OpenSslSignsPerSecond();
  state.counters["openssl signs/s"] = peer;
}
BENCHMARK(BM_RsaSign2048)->Unit(benchmark::kMillisecond);

}  // namespace
