// The toolkit's error word and the messages built from it.
#include "crypto/error/crypto_error.h"

#include <gtest/gtest.h>

#include <string>

namespace crypto_error_test {

namespace {

using namespace DOCDRV;

// Checks how one 32-bit error word is packed, changed, cleared and turned into text. The reason
// fills the low 16 bits, the module the next 8 and the location the top 8, with a separate detail
// value kept beside them. The table tests set the word and read it back as a message; the others
// change the location alone or look up a reason directly.
struct MessageCase {
  std::uint32_t reason, module, location;
  const char* message;
};

class CryptoErrorMessageTest : public ::testing::TestWithParam<MessageCase> {};

TEST_P(CryptoErrorMessageTest, NamesReasonModuleAndLocation) {
  const MessageCase& c = GetParam();
  EXPECT_EQ(CryptoSetError(c.reason, c.module, c.location, 77), 77u);
  EXPECT_EQ(CryptoGetError(), c.reason | c.module << 16 | c.location << 24);
  EXPECT_EQ(CryptoGetErrorDetail(), 77u);
  EXPECT_STREQ(CryptoErrorMessage(), c.message);
}

// In the first case 0x52, 92 and 0x206 pack to 0x525c0206; the high digit 5 of the location
// selects P12MAC and the low digit 2 is the number in brackets. A known module without a name for
// the location leaves that name empty, as in STORE:(0).
INSTANTIATE_TEST_SUITE_P(
    Words, CryptoErrorMessageTest,
    ::testing::Values(
        MessageCase{0x206, 92, 0x52, "[zezodoza] error:0x525c0206:PKCS12:P12MAC(2):pkcs12 bad mac"},
        MessageCase{0, 0, 0, "[zezodoza] error:0x0:NO ERROR(0):no error"},
        MessageCase{3, 65, 0x20, "[zezodoza] error:0x20410003:DSA:DSAKEY(0):bad parameter"},
        MessageCase{4, 66, 0x20, "[zezodoza] error:0x20420004:ECDSA:ECDSAKEY(0):bad format"},
        MessageCase{0x7306, 115, 0xC3,
                    "[zezodoza] error:0xc3737306:STORE:MANAGER SEARCE(3):invalid unique id"},
        MessageCase{1, 115, 0x60, "[zezodoza] error:0x60730001:STORE:(0):memory alloc"},
        MessageCase{0x7fff, 200, 0, "[zezodoza] error:0xc87fff:UNKNOWN(0):32767"},
        MessageCase{1, 144, 0x90, "[zezodoza] error:0x90900001:UNKNOWN(0):memory alloc"},
        MessageCase{0x124, 87, 0x51,
                    "[zezodoza] error:0x51570124:ASN1:ASN1ECDSA(1):asn1 invalid length"}));

TEST(CryptoErrorTest, LocationChangeKeepsReasonAndDetail) {
  CryptoSetError(0x206, 92, 0x52, 5);
  CryptoSetErrorLocation(91, 0x23);
  EXPECT_EQ(CryptoGetError() & 0xFFFFu, 0x206u);
  // The shift drops the reason and leaves 0x235b, location 0x23 over module 91.
  EXPECT_STREQ(CryptoLocationName(CryptoGetError() >> 16), "PKCS7:P7DATA(3)");
  EXPECT_EQ(CryptoGetErrorDetail(), 5u);
  CryptoClearError();
  EXPECT_EQ(CryptoGetError(), 0u);
  EXPECT_EQ(CryptoGetErrorDetail(), 0u);
}

TEST(CryptoErrorTest, UnknownReasonIsDecimal) {
  EXPECT_STREQ(CryptoReasonText(0x7fff), "32767");
  EXPECT_STREQ(CryptoReasonText(0x6f00), "pkcs1 bad padding");
}

}  // namespace

}  // namespace crypto_error_test
