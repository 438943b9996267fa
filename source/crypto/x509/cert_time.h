#pragma once
// Writing certificate times: UTCTime for years before 2050, GeneralizedTime
// from 2050 on (RFC 5280 4.1.2.5).

#include <ctime>

#include "crypto/asn1/der.h"

namespace DOCDRV {

// Appends the time element of a broken-down UTC time; 0, or -1 for a year
// outside 0..9999.
int CertWriteTime(const std::tm& time, Bytes& out);

}  // namespace DOCDRV
