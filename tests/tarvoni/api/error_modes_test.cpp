// The rules of the central error function as tables: which category aborts
// under which error mode, where the message goes, the repeat and fatal
// rules, and the texts the life-cycle and page operations report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/drv_exception.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/pdf_flat.h"

namespace error_modes_test {

namespace {

using DOCDRV::MakeErrCode;

struct Call {
  std::int32_t index;
  std::string message;
  std::int32_t type;
};

struct Recorder {
  std::vector<Call> calls;
  std::int32_t answer = 0;
};

std::int32_t Record(const void* data, std::int32_t index, const char* message, std::int32_t type) {
  auto* rec = static_cast<Recorder*>(const_cast<void*>(data));
  rec->calls.push_back({index, message, type});
  return rec->answer;
}

std::uint32_t U(std::int32_t code) { return static_cast<std::uint32_t>(code); }
std::uint32_t FatalForm(std::int32_t code) { return 0u - ((0u - U(code)) | 0x20000000u); }

constexpr std::int32_t kSyntax = MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 100);
constexpr std::int32_t kValue = MakeErrCode(DOCDRV::E_VALUE_ERROR, 115);
constexpr std::int32_t kWarning = MakeErrCode(DOCDRV::E_WARNING, 103);
constexpr std::int32_t kFile = MakeErrCode(DOCDRV::E_FILE_ERROR, 106);
constexpr std::int32_t kFont = MakeErrCode(DOCDRV::E_FONT_ERROR, 296);
constexpr std::int32_t kFatal = MakeErrCode(DOCDRV::E_FATAL_ERROR, 113);

struct ModeCase {
  std::int32_t code;
  std::int32_t mode;
  bool aborts;
};

} // namespace

// A category bit in the error mode makes its errors abort; fatal errors
// always abort. An abort frees the open document and marks the stored code.
TEST(ErrorModeTable, CategoryBitsDecideTheAbort) {
  const std::int32_t emSyntax = 1, emValue = 2, emWarn = 4, emFile = 8, emFontErr = 16, emAll = 65535;
  const ModeCase cases[] = {
      {kSyntax, 0, false},         {kSyntax, emSyntax, true},     {kSyntax, emAll & ~emSyntax, false},
      {kValue, 0, false},          {kValue, emValue, true},       {kValue, emAll & ~emValue, false},
      {kWarning, 0, false},        {kWarning, emWarn, true},      {kWarning, emAll & ~emWarn, false},
      {kFile, 0, false},           {kFile, emFile, true},         {kFile, emAll & ~emFile, false},
      {kFont, 0, false},           {kFont, emFontErr, true},      {kFont, emAll & ~emFontErr, false},
      {kFatal, 0, true},           {kFatal, emAll, true},         {kValue, emAll, true},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << U(c.code) << " mode " << c.mode);
    Tarvoni::CPDF pdf;
    Recorder rec;
    pdf.SetOnErrorProc(&rec, Record);
    ASSERT_EQ(pdf.SetErrorMode(c.mode), 0);
    ASSERT_EQ(pdf.CreateNewPDFA(nullptr), 0);
    ASSERT_EQ(pdf.Append(), 0);
    EXPECT_EQ(pdf.SetError(c.code, "Op"), c.code);
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(U(rec.calls[0].type), (0u - U(c.code)) & 0xFF000000u);
    EXPECT_EQ(pdf.HaveOpenDoc(), c.aborts ? 0 : 1);
    EXPECT_EQ(pdf.GetPageCount(), c.aborts ? 0 : 1);
    EXPECT_EQ(U(pdf.LastError()), c.aborts ? FatalForm(c.code) : U(c.code));
  }
}

// Where a message goes, and what a callback's answer does.
TEST(ErrorModeTable, DeliveryCallbackAnswerAndLog) {
  struct DeliveryCase {
    const char* what;
    std::uint32_t mode;
    std::int32_t answer;
    std::int32_t code;
    bool toCallback;
    bool toLog;
    bool aborts;
  };
  const std::uint32_t log = 0x20000000u;
  const DeliveryCase cases[] = {
      {"callback answers 0", 0, 0, kWarning, true, false, false},
      {"callback answer turns a warning into an abort", 0, 1, kWarning, true, false, true},
      {"answer is ignored for an abort", 2, 0, kValue, true, false, true},
      {"error log instead of callback", log, 1, kWarning, false, true, false},
      {"error log with an aborting error", log | 8u, 0, kFile, false, true, true},
  };
  for (const DeliveryCase& c : cases) {
    SCOPED_TRACE(c.what);
    Tarvoni::CPDF pdf;
    Recorder rec;
    rec.answer = c.answer;
    pdf.SetOnErrorProc(&rec, Record);
    pdf.SetErrorMode(static_cast<std::int32_t>(c.mode));
    ASSERT_EQ(pdf.CreateNewPDFA(nullptr), 0);
    pdf.SetError(c.code, "Op");
    EXPECT_EQ(rec.calls.size(), c.toCallback ? 1u : 0u);
    EXPECT_EQ(pdf.GetErrLogMessageCount(), c.toLog ? 1 : 0);
    EXPECT_EQ(pdf.HaveOpenDoc(), c.aborts ? 0 : 1);
  }
  // Without callback and log the message stays in the buffer only.
  Tarvoni::CPDF quiet;
  EXPECT_EQ(quiet.SetError(kValue, "Op"), kValue);
  EXPECT_EQ(quiet.GetErrLogMessageCount(), 0);
}

// The repeat rule, the sticky fatal state and its end with the next document.
TEST(ErrorModeTable, RepeatAndFatalRules) {
  Tarvoni::CPDF pdf;
  Recorder rec;
  pdf.SetOnErrorProc(&rec, Record);
  ASSERT_EQ(pdf.CreateNewPDFA(nullptr), 0);
  pdf.SetError(kValue, "A");
  pdf.SetError(kValue, "B");  // the same code again: not reported
  pdf.SetError(kSyntax, "C");
  pdf.SetError(kValue, "D");  // not a repeat any more
  ASSERT_EQ(rec.calls.size(), 3u);
  EXPECT_EQ(rec.calls[2].message, "D: Invalid value!");

  EXPECT_EQ(pdf.SetError(kFatal, "CloseFile"), kFatal);
  EXPECT_EQ(pdf.HaveOpenDoc(), 0);
  const std::size_t reported = rec.calls.size();
  // Every later error returns the stored fatal code without a report.
  EXPECT_EQ(U(pdf.SetError(kSyntax, "Append")), FatalForm(kFatal));
  EXPECT_EQ(U(pdf.Append()), FatalForm(kFatal));
  EXPECT_EQ(rec.calls.size(), reported);
  // A new document clears the error state; errors are reported again.
  ASSERT_EQ(pdf.CreateNewPDFA(nullptr), 0);
  EXPECT_EQ(pdf.LastError(), 0);
  EXPECT_EQ(U(pdf.GetPageNum()), 0xFBFFFF9Cu);
  EXPECT_EQ(rec.calls.size(), reported + 1);
}

// Message texts and callback indices of the codes the document and page
// operations report, with and without the operation name.
TEST(ErrorModeTable, MessageTextsAndIndices) {
  struct TextCase {
    std::uint32_t code;
    std::int32_t index;
    const char* text;
  };
  const TextCase cases[] = {
      {0xFBFFFF9Cu, 0, "No open page!"},
      {0xDFFFFF9Au, 2, "No pdf file in memory!"},
      {0xFBFFFF99u, 3, "Open page detected!"},
      {0xF7FFFF98u, 4, "Invalid page number!"},
      {0xBFFFFF96u, 6, "Cannot open file!"},
      {0xF7FFFF95u, 7, "Orientation must be a multiple of 90!"},
      {0xDFFFFF91u, 11, "An open PDF file was in memory!"},
      {0xFBFFFF69u, 51, "The PDF file was not created in memory!"},
      {0xBFFFFF44u, 88, "Page does not exist!"},
      {0xFBFFFF85u, 23, "Open path found!\nYou must call StrokePath, FillPath or ClosePath finally to make a path visible!"},
      {0xF7FFFF19u, 131, "Stack is not initialized!"},
      {0xFBFFFE50u, 332, "No open output file!"},
      {0xDFFFFBB0u, 4, "The output stream cannot be NULL!"},  // second table: number - 1100
      {0xFBFFFBACu, 8, "This function is not implemented!"},
      {0xF7FFFB91u, 1035, "Unknown error!"},  // past the second table: number - 100
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.text);
    for (const bool names : {true, false}) {
      Tarvoni::CPDF pdf;
      Recorder rec;
      pdf.SetOnErrorProc(&rec, Record);
      pdf.SetErrorMode(names ? 0 : 0x10000000);
      pdf.SetError(static_cast<std::int32_t>(c.code), "FlushPages");
      ASSERT_EQ(rec.calls.size(), 1u);
      EXPECT_EQ(rec.calls[0].index, c.index);
      EXPECT_EQ(rec.calls[0].message, names ? std::string("FlushPages: ") + c.text : std::string(c.text));
    }
  }
}

// A path left unpainted when the page ends is dropped and reported; under
// the syntax-error mode the report ends the document.
TEST(ErrorModeTable, UnpaintedPathAtEndOfPage) {
  for (const std::int32_t mode : {0, 1}) {
    SCOPED_TRACE(mode);
    Tarvoni::CPDF pdf;
    Recorder rec;
    pdf.SetOnErrorProc(&rec, Record);
    pdf.SetErrorMode(mode);
    ASSERT_EQ(pdf.CreateNewPDFA(nullptr), 0);
    ASSERT_EQ(pdf.Append(), 0);
    ASSERT_EQ(pdf.MoveTo(10, 10), 0);
    ASSERT_EQ(pdf.LineTo(100, 100), 0);
    const std::int32_t result = pdf.EndPage();
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].index, 23);
    EXPECT_EQ(pdf.HaveOpenPage(), 0);
    if (mode == 0) {
      EXPECT_EQ(result, 0);
      ASSERT_EQ(pdf.CloseFile(), 0);
      std::uint32_t size = 0;
      const std::uint8_t* bytes = pdf.GetBuffer(&size);
      ASSERT_NE(bytes, nullptr);
      EXPECT_GT(size, 0u);
    } else {
      EXPECT_EQ(U(result), 0xFBFFFF85u);
      EXPECT_EQ(pdf.HaveOpenDoc(), 0);
    }
  }
  // A painted path ends the page without a report.
  Tarvoni::CPDF pdf;
  Recorder rec;
  pdf.SetOnErrorProc(&rec, Record);
  ASSERT_EQ(pdf.CreateNewPDFA(nullptr), 0);
  ASSERT_EQ(pdf.Append(), 0);
  ASSERT_EQ(pdf.MoveTo(10, 10), 0);
  ASSERT_EQ(pdf.LineTo(100, 100), 0);
  ASSERT_EQ(pdf.StrokePath(), 0);
  EXPECT_EQ(pdf.EndPage(), 0);
  EXPECT_TRUE(rec.calls.empty());
}

}  // namespace error_modes_test
