#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>

#include "tarvoni/api/pdf_flat.h"

namespace flat_entries_test {

namespace {

std::string g_lastMessage;
std::int32_t KeepMessage(const void*, std::int32_t, const char* message, std::int32_t) {
  g_lastMessage = message;
  return 0;
}

TEST(FlatEntries, NullHandleGivesNullResultOfConvention) {
  EXPECT_EQ(Tarvoni::GetPageWidth(nullptr), 0.0);
  EXPECT_EQ(Tarvoni::FindEmbeddedFileW(nullptr, nullptr), -1);
  EXPECT_EQ(Tarvoni::GetErrorMessage(nullptr), nullptr);
  EXPECT_EQ(Tarvoni::SetErrorMode(nullptr, 1), 0);
  Tarvoni::ClearErrorLog(nullptr);
  EXPECT_EQ(Tarvoni::DeletePDF(nullptr), 0);
}

TEST(FlatEntries, OperationNotBuiltReportsClearError) {
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  ASSERT_NE(pdf, nullptr);
  EXPECT_EQ(Tarvoni::SetOnErrorProc(pdf, nullptr, KeepMessage), 1);
  // The reserved slot has no flat entry of its own: called on the interface.
  EXPECT_EQ(pdf->ReservedOperation311(Tarvoni::TSlot<311>{}), static_cast<std::int32_t>(0xFBFFFBACu));
  EXPECT_EQ(g_lastMessage, "ReservedOperation311: This function is not implemented!");
  EXPECT_EQ(Tarvoni::DeletePDF(pdf), 1);
}

// Every slot of the interface from 2 to 777 stands in the operation list
// exactly once and in order, so no operation moves when others are built.
TEST(FlatEntries, OperationListKeepsEverySlotInOrder) {
  std::ifstream in(TARVONI_SOURCE_DIR "/source/tarvoni/api/pdf_operations.inc");
  ASSERT_TRUE(in.good());
  std::regex line(R"(^PDF_(PLACEHOLDER|OPERATION)\((\d+), (\w+),)");
  int expected = 2;
  std::string text;
  while (std::getline(in, text)) {
    std::smatch m;
    if (!std::regex_search(text, m, line)) continue;
    EXPECT_EQ(std::stoi(m[2]), expected) << text;
    ++expected;
  }
  EXPECT_EQ(expected, 778);
}

} // namespace

}  // namespace flat_entries_test
