/*
 * Feeds error codes straight into SetError and checks what comes out: the callback's arguments,
 * the stored code, the raw message text and the error log. The callback appends each report to a
 * Recorder reached through the data pointer, and the Recorder's answer goes back to the engine,
 * where it can change the outcome. An engine remembers its last code, which silences a repeat, and
 * a fatal code silences whatever follows. Tests therefore start with a fresh engine and create
 * another one where a different error mode is needed. The last test covers switching the engine's
 * lock on and off.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/drv_exception.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/pdf_flat.h"

namespace error_reporting_test {

namespace {

struct Reported {
  std::int32_t index;
  std::string message;
  // The category bits alone, as a positive number, without the error number.
  std::int32_t type;
};

struct Recorder {
  std::vector<Reported> calls;
  // Handed back to the engine by the callback: 0 lets a warning pass, 1 turns it into an abort.
  std::int32_t answer = 0;
};

std::int32_t RecordError(const void* data, std::int32_t index, const char* message,
                         std::int32_t type) {
  // Casting const away is allowed because the registered Recorder objects are not const. The
  // message is copied into a std::string, so a record does not depend on the engine's buffer.
  auto* rec = static_cast<Recorder*>(const_cast<void*>(data));
  rec->calls.push_back({index, message, type});
  return rec->answer;
}

class ErrorReporting : public ::testing::Test {
 protected:
  void SetUp() override { pdf.SetOnErrorProc(&rec, RecordError); }
  Tarvoni::CPDF pdf;
  Recorder rec;
};

// Negated this is 0x08000073: category 0x08000000 (value error) and number 0x73 = 115. The
// callback index is the number less 100, so 15.
constexpr std::int32_t kInvalidValue = static_cast<std::int32_t>(0xF7FFFF8Du);

TEST_F(ErrorReporting, RepeatedCodeReachesCallbackOnce) {
  pdf.SetError(kInvalidValue, "SetLineWidth");
  pdf.SetError(kInvalidValue, "SetLineWidth");
  ASSERT_EQ(rec.calls.size(), 1u);
  EXPECT_EQ(rec.calls[0].message, "SetLineWidth: Invalid value!");
  EXPECT_EQ(rec.calls[0].index, 15);
  EXPECT_EQ(rec.calls[0].type, 0x08000000);
}

TEST_F(ErrorReporting, ValueErrorAbortsOnlyWithItsModeBit) {
  pdf.SetError(kInvalidValue, "Op");
  EXPECT_EQ(pdf.LastError(), kInvalidValue);

  Tarvoni::CPDF strict;
  // Both engines report into the same Recorder, so the check below compares the count with an
  // earlier one instead of a fixed number.
  strict.SetOnErrorProc(&rec, RecordError);
  strict.SetErrorMode(Tarvoni::emValueError);
  strict.SetError(kInvalidValue, "Op");
  // The abort adds the fatal bit to the positive form: 0x08000073 | 0x20000000 = 0x28000073,
  // negated 0xD7FFFF8D.
  EXPECT_EQ(static_cast<std::uint32_t>(strict.LastError()), 0xD7FFFF8Du);
  const std::size_t before = rec.calls.size();
  // The stored fatal error is sticky: later errors are not reported.
  EXPECT_EQ(static_cast<std::uint32_t>(strict.SetError(DOCDRV::E_OUT_OF_MEMORY, "Op")),
            0xD7FFFF8Du);
  EXPECT_EQ(rec.calls.size(), before);
}

TEST_F(ErrorReporting, CallbackAnswerTurnsWarningIntoAbort) {
  rec.answer = 1;
  // The code is a plain warning, so the fatal bit found below can only come from the callback's
  // answer. The extra argument fills the font name in the message.
  pdf.SetError(DOCDRV::MakeErrCode(DOCDRV::E_WARNING, 452), "SetFont", "Arial");
  EXPECT_EQ(rec.calls.back().message, "SetFont: Font \"Arial\" not found!");
  EXPECT_NE(DOCDRV::ErrCategory(pdf.LastError()) & DOCDRV::E_FATAL_ERROR, 0u);
}

TEST_F(ErrorReporting, MessagesWithAndWithoutOperationName) {
  pdf.SetError(DOCDRV::E_OUT_OF_MEMORY, "CloseFile");
  EXPECT_EQ(rec.calls.back().message, "CloseFile: Out of memory!");

  Tarvoni::CPDF plain;
  Recorder other;
  plain.SetOnErrorProc(&other, RecordError);
  plain.SetErrorMode(static_cast<std::int32_t>(Tarvoni::emNoFuncNames));
  plain.SetError(DOCDRV::E_OUT_OF_MEMORY, "CloseFile");
  EXPECT_EQ(other.calls.back().message, "Out of memory!");
}

TEST_F(ErrorReporting, NumbersBetweenTablesAreUnknown) {
  // 1000 lies past the end of the first message table and before the second, which starts at 1100.
  // The callback and GetErrorMessage have different fallback texts for this.
  pdf.SetError(DOCDRV::MakeErrCode(DOCDRV::E_FATAL_ERROR, 1000), "Op");
  EXPECT_EQ(rec.calls.back().message, "Op: Unknown error!");
  EXPECT_STREQ(pdf.GetErrorMessage(), "Unknown error code");
}

TEST_F(ErrorReporting, PlaceholdersFormatTheirArguments) {
  // Only the 9000000 is passed in; the allowed maximum in the expected text comes from the engine.
  pdf.SetError(DOCDRV::MakeErrCode(DOCDRV::E_FATAL_ERROR, 450), "CloseFile", 9000000);
  EXPECT_EQ(rec.calls.back().message,
            "CloseFile: Maximum number of indirect objects exceeded! Allowed: "
            "8388607\nObjects in memory: 9000000");
}

TEST_F(ErrorReporting, GetErrorMessageGivesRawTableText) {
  // Before the first error there is no text at all, so the result is null and not an empty string.
  EXPECT_EQ(pdf.GetErrorMessage(), nullptr);
  pdf.SetError(DOCDRV::MakeErrCode(DOCDRV::E_FILE_ERROR, 106), "OpenOutputFile");
  EXPECT_STREQ(pdf.GetErrorMessage(), "Cannot open file!");
}

} // namespace

namespace {

TEST(ErrorLog, UseErrLogModeCollectsMessagesInsteadOfCallback) {
  Tarvoni::CPDF pdf;
  Recorder rec;
  pdf.SetOnErrorProc(&rec, RecordError);
  pdf.SetErrorMode(static_cast<std::int32_t>(Tarvoni::emUseErrLog));
  pdf.SetError(kInvalidValue, "SetLineWidth");
  EXPECT_TRUE(rec.calls.empty());
  ASSERT_EQ(pdf.GetErrLogMessageCount(), 1);

  Tarvoni::TErrLogRecord record{};
  // The caller must fill in the size before the call, since the engine uses it to recognise the
  // record's layout.
  record.StructSize = sizeof(record);
  ASSERT_EQ(pdf.GetErrLogMessage(0, &record), 0);
  EXPECT_STREQ(record.Message, "SetLineWidth: Invalid value!");
  // -1 stands for no object and no file position, as the error was raised directly through
  // SetError.
  EXPECT_EQ(record.ObjNum, -1);
  EXPECT_EQ(record.Offset, -1);

  record.StructSize = 24;  // a record of another layout is refused
  EXPECT_EQ(static_cast<std::uint32_t>(pdf.GetErrLogMessage(0, &record)), 0xFBFFFE68u);
  record.StructSize = sizeof(record);
  // The log holds one message, so 0 is the only valid index; 5 gives the general invalid value
  // code, while a null record has a code of its own.
  EXPECT_EQ(static_cast<std::uint32_t>(pdf.GetErrLogMessage(5, &record)), 0xF7FFFF8Du);
  EXPECT_EQ(static_cast<std::uint32_t>(pdf.GetErrLogMessage(0, nullptr)), 0xF7FFFF18u);

  pdf.ClearErrorLog();
  EXPECT_EQ(pdf.GetErrLogMessageCount(), 0);
}

TEST(ErrorLog, MaximumOfZeroDiscardsEveryMessage) {
  Tarvoni::CPDF pdf;
  pdf.SetErrorMode(static_cast<std::int32_t>(Tarvoni::emUseErrLog));
  // Zero is a real limit here and does not mean unlimited.
  pdf.SetMaxErrLogMsgCount(0);
  pdf.SetError(kInvalidValue, "Op");
  EXPECT_EQ(pdf.GetErrLogMessageCount(), 0);
}

TEST(EngineLock, EnableTwiceThenDisable) {
  Tarvoni::CPDF pdf;
  pdf.EnableMutex(false);  // never enabled: harmless
  EXPECT_EQ(pdf.EnableMutex(true), 0);
  EXPECT_EQ(pdf.EnableMutex(true), 0);
  EXPECT_TRUE(pdf.LockBlock()->IsEnabled());
  // Enabling is not counted: one call switches the lock off although it was enabled twice.
  pdf.EnableMutex(false);
  EXPECT_FALSE(pdf.LockBlock()->IsEnabled());
}

} // namespace

}  // namespace error_reporting_test
