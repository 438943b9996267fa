#include "crypto/x509/cert_time.h"

#include <cstdio>

#include "crypto/error/crypto_error.h"

namespace DOCDRV {

int CertWriteTime(const std::tm& t, Bytes& out) {
  const int year = t.tm_year + 1900;
  if (year < 0 || year > 9999) {
    CryptoSetError(kErrBadParameter, kModX509, 0x21, 0);
    return -1;
  }
  char text[24];
  const bool utc = t.tm_year < 150;
  std::snprintf(text, sizeof(text), utc ? "%.2d%.2d%.2d%.2d%.2d%.2dZ" : "%.4d%.2d%.2d%.2d%.2d%.2dZ",
                utc ? year % 100 : year, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  const std::string s(text);
  Asn1SetTLV(out, utc ? kTagUtcTime : kTagGeneralizedTime,
             reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
  return 0;
}

}  // namespace DOCDRV
