/*
 * Computes the digest in one call, with a hash object local to it.
 */
#include "tarvoni/api/engine_md5.h"

#include "crypto/drv_md5.h"

namespace Tarvoni {

void EngineMD5(const void* data, std::size_t length, std::uint8_t digest[16]) {
  DOCDRV::CMD5 md5;
  md5.Update(data, length);
  md5.Final(digest);
}

} // namespace Tarvoni
