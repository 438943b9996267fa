#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <type_traits>
#include <vector>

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

// A stand-in engine that overrides every operation of the interface except
// those the interface implements itself, noting the slot reached and the
// numbers it was given (pointers as 1 or 0).
using namespace Tarvoni;  // the operation list names the engine's types unqualified

class Recorder final : public Tarvoni::IPDF {
 public:
  std::int32_t slot = 0;
  std::vector<double> numbers;

#define PDF_PLACEHOLDER(slotNumber, name, area, conv)
#define PDF_OPERATION(slotNumber, name, area, conv, ret, params, args) \
  ret name params override {                                           \
    Note(slotNumber);                                                  \
    Collect args;                                                      \
    return Result<ret>();                                              \
  }
#define PDF_INTERFACE_FORWARDER(slotNumber, name, ret, params, call)
#include "tarvoni/api/pdf_operations.inc"
#undef PDF_PLACEHOLDER
#undef PDF_OPERATION
#undef PDF_INTERFACE_FORWARDER

 private:
  void Note(std::int32_t reached) {
    slot = reached;
    numbers.clear();
  }
  template <class... A>
  void Collect(A... values) {
    (Add(values), ...);
  }
  template <class T>
  void Add(T value) {
    if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>)
      numbers.push_back(static_cast<double>(value));
    else if constexpr (std::is_pointer_v<T>)
      numbers.push_back(value ? 1 : 0);
    else
      numbers.push_back(-1);
  }
  template <class R>
  static R Result() {
    if constexpr (!std::is_void_v<R>) return R();
  }
};

// The polygon and polyline forms of the interface are its own: they reach
// the combined operation with the kind in front, a polygon with line-ending
// styles 0 and 0, a polyline with the caller's two.
TEST(InterfaceForms, PolygonAndPolylineCallTheCombinedOperation) {
  Recorder recorder;
  Tarvoni::IPDF& pdf = recorder;
  const Tarvoni::TFltPoint points[3] = {};
  const std::uint16_t text[] = {'t', 0};
  const struct {
    const char* name;
    void (*call)(Tarvoni::IPDF&, const Tarvoni::TFltPoint*, const std::uint16_t*);
    std::int32_t slot;
    std::vector<double> numbers;
  } cases[] = {
      {"PolygonAnnotA",
       [](Tarvoni::IPDF& p, const Tarvoni::TFltPoint* v, const std::uint16_t*) {
         p.PolygonAnnotA(v, 3, 1.5, 0xFF, 0x10, 2, "a", nullptr, "c");
       },
       717, {0, 1, 3, 1.5, 0, 0, 255, 16, 2, 1, 0, 1}},
      {"PolygonAnnotW",
       [](Tarvoni::IPDF& p, const Tarvoni::TFltPoint* v, const std::uint16_t* t) {
         p.PolygonAnnotW(v, 3, 2.5, 1, 2, 0, t, t, nullptr);
       },
       718, {0, 1, 3, 2.5, 0, 0, 1, 2, 0, 1, 1, 0}},
      {"PolyLineAnnotA",
       [](Tarvoni::IPDF& p, const Tarvoni::TFltPoint* v, const std::uint16_t*) {
         p.PolyLineAnnotA(v, 3, 1, 5, 2, 3, 4, 1, nullptr, "s", nullptr);
       },
       717, {1, 1, 3, 1, 5, 2, 3, 4, 1, 0, 1, 0}},
      {"PolyLineAnnotW",
       [](Tarvoni::IPDF& p, const Tarvoni::TFltPoint* v, const std::uint16_t* t) {
         p.PolyLineAnnotW(v, 3, 1, 1, 6, 0, 0, 0, t, nullptr, t);
       },
       718, {1, 1, 3, 1, 1, 6, 0, 0, 0, 1, 0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    recorder.slot = 0;
    c.call(pdf, points, text);
    EXPECT_EQ(recorder.slot, c.slot);
    EXPECT_EQ(recorder.numbers, c.numbers);
  }
}

} // namespace

}  // namespace flat_entries_test
