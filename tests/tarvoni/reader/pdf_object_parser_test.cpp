#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "imported_drawing.h"
#include "reader_test_support.h"
#include "tarvoni/reader/pdf_file_parser.h"
#include "test_build.h"

namespace pdf_object_parser_test {

using namespace Tarvoni;
using ReaderTest::MakePdf;
using ReaderTest::MinimalObjects;

namespace {

class ObjectParserTest : public ::testing::Test {
 protected:
  void Open(std::vector<ReaderTest::TObject> extra) {
    m_Pdf = MakePdf(MinimalObjects(std::move(extra)));
    ASSERT_EQ(m_Parser.OpenBuffer(ReaderTest::Bytes(m_Pdf), m_Pdf.size(), ptOpen, nullptr, 0, 0), 0);
    ASSERT_FALSE(m_Parser.InRepairMode());
    m_Log.FreeAll();
  }
  CPDFParsedObj* Obj(std::uint32_t n) { return m_Parser.GetObject(n); }
  CPDFParsedObj* Key(std::uint32_t n, const char* key) {
    auto* d = static_cast<CPDFParsedDict*>(Obj(n));
    return CPDFFileParser::FindKeyStr(d->First, key);
  }
  std::string m_Pdf;
  DOCDRV::CErrLog m_Log;
  CPDFFileParser m_Parser{&m_Log};
};

// Describes the children of an array as "kind:values" items.
std::string Children(CPDFParsedObj* array) {
  std::string out;
  for (CPDFParsedObj* c = static_cast<CPDFParsedArray*>(array)->First; c != nullptr; c = c->Next) {
    if (!out.empty()) out += ' ';
    switch (c->Type()) {
      case potInteger: out += "i" + std::to_string(static_cast<CPDFParsedInt*>(c)->Value); break;
      case potIntArray: {
        auto* a = static_cast<CPDFParsedIntArray*>(c);
        out += "I";
        for (std::uint32_t i = 0; i < a->Count; ++i) out += (i ? "," : "") + std::to_string(a->Data[i]);
        break;
      }
      case potRealArray: {
        auto* a = static_cast<CPDFParsedRealArray*>(c);
        out += "R";
        for (std::uint32_t i = 0; i < a->Count; ++i) out += (i ? "," : "") + std::to_string(a->Data[i]).substr(0, 4);
        break;
      }
      case potName: out += static_cast<CPDFParsedName*>(c)->Text; break;
      case potReference: out += "ref" + std::to_string(static_cast<CPDFParsedRef*>(c)->ObjNum); break;
      default: out += "t" + std::to_string(c->Type());
    }
  }
  return out;
}

TEST_F(ObjectParserTest, PacksNumberRunsInArrays) {
  Open({{10, "[1 2 3]"},
        {11, "[1 2.5]"},
        {12, "[5]"},
        {13, "[1 /A 2 3]"},
        {14, "[1 15 0 R]"},
        {15, "7"},
        {16, "[1 17 0 R]"},
        {17, "<< /A 1 >>"},
        {18, "[0 0 612 792]"},
        {19, "[1 0 R 2 0 R]"},
        // Integers past a float's 24 bits, up to the largest 32-bit one.
        {20, "[16777217 2147483647 -2147483647]"},
        // Reals beyond an int's range before a reference.
        {21, "[3000000000.5 -3000000000.5 21 0 R]"}});
  EXPECT_EQ(Children(Obj(10)), "I1,2,3");
  EXPECT_EQ(Children(Obj(11)), "R1.00,2.50");
  EXPECT_EQ(Children(Obj(12)), "i5");
  EXPECT_EQ(Children(Obj(13)), "i1 /A I2,3");
  EXPECT_EQ(Children(Obj(14)), "I1,7");
  EXPECT_EQ(Children(Obj(16)), "i1 ref17");
  EXPECT_EQ(Children(Obj(18)), "I0,0,612,792");
  EXPECT_EQ(Children(Obj(19)), "ref1 ref2");
  EXPECT_EQ(Children(Obj(20)), "I16777217,2147483647,-2147483647");
  const std::string reals = Children(Obj(21));
  EXPECT_EQ(reals.substr(reals.size() - 5), "ref21") << reals;
}

// A byte that starts no value fails the object that holds it: the array
// or dictionary ends there with the code, a null node stands for the value,
// and what was read before it is kept.
TEST_F(ObjectParserTest, AByteThatStartsNoValueFailsTheObject) {
  Open({{10, "[3 0 X 4 0 R]"}, {11, "[/A ) /B]"}, {12, "[1 [2 )] 3]"}});
  struct TCase {
    std::uint32_t Num;
    const char* Children;
  } cases[] = {{10, "I3,0 t12"}, {11, "/A t12"}, {12, "i1 t0"}};  // t0: the inner array
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Num);
    std::int32_t err = 0;
    CPDFParsedObj* o = m_Parser.GetObject(c.Num, &err);
    EXPECT_EQ(err, ERR_READ_OBJECT);
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(o->Type(), static_cast<std::uint32_t>(potArray));
    EXPECT_EQ(Children(o), c.Children);
  }
  // One "Unknown Array value!" per object, with its object's number.
  const std::vector<std::int32_t> objects = {10, 11, 12};
  ASSERT_EQ(m_Log.Count(), static_cast<std::int32_t>(objects.size()));
  for (std::int32_t i = 0; i < m_Log.Count(); ++i) {
    EXPECT_STREQ(m_Log.Entry(i)->Message, "Unknown Array value!");
    EXPECT_EQ(m_Log.Entry(i)->ObjNum, objects[static_cast<std::size_t>(i)]);
  }
}

TEST_F(ObjectParserTest, RecoversFromStrayTokensInDictionaries) {
  Open({{10, "<< /Key 1 2 /Next 3 >>"}, {11, "<< /A 10.5 0 R /B 4 >>"}});
  EXPECT_EQ(m_Parser.GetIntValue(Key(10, "/Key"), true), 1);
  EXPECT_EQ(m_Parser.GetIntValue(Key(10, "/Next"), true), 3);
  EXPECT_EQ(m_Log.Count(), 1);  // "Unknown token in Dictionary!"
  CPDFParsedObj* a = Key(11, "/A");
  ASSERT_EQ(a->Type(), potReference);
  EXPECT_EQ(static_cast<CPDFParsedRef*>(a)->ObjNum, 10u);
  EXPECT_EQ(m_Log.Count(), 2);  // "Invalid object reference number format!"
  EXPECT_EQ(m_Parser.GetIntValue(Key(11, "/B"), true), 4);
}

TEST_F(ObjectParserTest, AKeyWithoutAValueFailsItsDictionary) {
  // A key directly followed by the end of its dictionary, a key cut in two
  // by a damaged byte ("/\x10Parent"), and an array in a value that meets a
  // stray byte: the value is null, logged, and the dictionary ends with the
  // code; the entries before it stay.
  Open({{10, "<< /A 1 /B >>"}, {11, "<< /A 1 /\x10Parent 12 0 R /C 3 >>"}, {12, "7"}, {13, "<< /A 1 /B [1 2) >>"}});
  for (std::uint32_t num : {10u, 11u, 13u}) {
    SCOPED_TRACE(num);
    const std::int32_t before = m_Log.Count();
    std::int32_t err = 0;
    CPDFParsedObj* o = m_Parser.GetObject(num, &err);
    EXPECT_EQ(err, ERR_READ_OBJECT);
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(o->Type(), static_cast<std::uint32_t>(potDictionary));
    EXPECT_EQ(m_Parser.GetIntValue(CPDFFileParser::FindKeyStr(static_cast<CPDFParsedDict*>(o)->First, "/A"), true), 1);
    int unknown = 0;
    for (std::int32_t i = before; i < m_Log.Count(); ++i)
      if ((std::string(m_Log.Entry(i)->Message) == "Unknown Dictionary value!" ||
           std::string(m_Log.Entry(i)->Message) == "Unknown Array value!") &&
          m_Log.Entry(i)->ObjNum == static_cast<std::int32_t>(num))
        ++unknown;
    EXPECT_EQ(unknown, 1);
  }
  EXPECT_EQ(Key(11, "/C"), nullptr);
}

TEST_F(ObjectParserTest, EndobjInPlaceOfAValueEndsTheDictionaryWithBothLogEntries) {
  Open({{10, "<< /A 1 /B"}});  // "endobj" follows the key
  std::int32_t err = 0;
  CPDFParsedObj* o = m_Parser.GetObject(10, &err);
  EXPECT_EQ(err, 0);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(m_Parser.GetIntValue(Key(10, "/A"), true), 1);
  EXPECT_EQ(Key(10, "/B"), nullptr);
  ASSERT_EQ(m_Log.Count(), 2);
  EXPECT_STREQ(m_Log.Entry(0)->Message, "Unknown token in Dictionary!");
  EXPECT_STREQ(m_Log.Entry(1)->Message, "Missing dictionary terminator!");
  EXPECT_EQ(m_Log.Entry(0)->Offset, m_Log.Entry(1)->Offset);
  EXPECT_EQ(static_cast<std::size_t>(m_Log.Entry(1)->Offset), m_Pdf.find("endobj", m_Pdf.find("10 0 obj")));
}

// The last object of an object stream ends with the stream's data. The
// keywords true, false, null and endobj are read there whole; a word that
// cannot grow into one any more is data cut short.
TEST(ObjectParserDataEnd, AWordCutShortByTheEndOfAnObjectStreamIsRefused) {
  const std::string packed[3] = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                 "<< /Type /Page /Parent 2 0 R >>"};
  const struct {
    const char* last;  // object 6, the last bytes of the object stream
    std::int32_t code;
    std::uint32_t type;
  } cases[] = {
      {"e", ERR_READ_DICTIONARY, potNull},   {"tru", ERR_READ_DICTIONARY, potNull},
      {"nul", ERR_READ_DICTIONARY, potNull}, {"fals", ERR_READ_DICTIONARY, potNull},
      {"true", 0, potBool},                  {"null", 0, potNull},
      {"false", 0, potBool},                 {"trux 1", 0, potNull},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.last);
    std::string header, body;
    const std::uint32_t numbers[4] = {1, 2, 3, 6};
    for (int i = 0; i < 4; ++i) {
      header += std::to_string(numbers[i]) + " " + std::to_string(body.size()) + " ";
      body += i < 3 ? packed[i] + "\n" : std::string(c.last);
    }
    // Rows of /W [1 1 1] for objects 0 to 6: 1 to 3 and 6 in stream 4; the
    // scan finds the headers of 4 and 5.
    const std::string rows("\x00\x00\xff\x02\x04\x00\x02\x04\x01\x02\x04\x02\x01\x00\x00\x01\x00\x00\x02\x04\x03", 21);
    const std::string pdf = "%PDF-1.5\n4 0 obj\n<< /Type /ObjStm /N 4 /First " + std::to_string(header.size()) +
                            " /Length " + std::to_string(header.size() + body.size()) + " >>\nstream\n" + header +
                            body + "\nendstream\nendobj\n5 0 obj\n<< /Type /XRef /Size 7 /W [1 1 1] /Root 1 0 R /Length " +
                            std::to_string(rows.size()) + " >>\nstream\n" + rows + "\nendstream\nendobj\n%%EOF\n";
    CPDFFileParser p;
    ASSERT_EQ(p.OpenBuffer(ReaderTest::Bytes(pdf), pdf.size(), ptForceRepair | ptDontCopyBuf, nullptr, 0, 0), 0);
    std::int32_t error = 0;
    CPDFParsedObj* value = p.GetObject(6, &error);
    EXPECT_EQ(error, c.code);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->Type(), c.type);
  }
}

TEST_F(ObjectParserTest, ResolvesReferencesLazilyAndSharesCachedNodes) {
  Open({{10, "<< /A 11 0 R /B 11 0 R /C 12 0 R /D 99 0 R /E 0 0 R >>"}, {11, "(text)"}, {12, "13 0 R"}, {13, "42"}});
  CPDFParsedObj* a = m_Parser.GetString(Key(10, "/A"), true);
  CPDFParsedObj* b = m_Parser.GetString(Key(10, "/B"), true);
  EXPECT_EQ(a, b);
  EXPECT_EQ(m_Parser.GetIntValue(Key(10, "/C"), true), 42);  // a body that is a reference redirects
  EXPECT_EQ(m_Parser.GetObjType(Key(10, "/D")), static_cast<std::uint32_t>(potNull));
  EXPECT_EQ(m_Parser.GetObjType(Key(10, "/E")), static_cast<std::uint32_t>(potNull));
}

TEST_F(ObjectParserTest, AFreeEntryResolvesToOneSharedNull) {
  // Object 11 is not written: its row is free.
  Open({{10, "<< /A 11 0 R /B 11 0 R >>"}, {12, "1"}});
  auto* a = static_cast<CPDFParsedRef*>(Key(10, "/A"));
  auto* b = static_cast<CPDFParsedRef*>(Key(10, "/B"));
  ASSERT_EQ(m_Parser.ResolveObject(a, false), 1);
  ASSERT_EQ(m_Parser.ResolveObject(b, false), 1);
  ASSERT_NE(a->Resolved, nullptr);
  EXPECT_EQ(a->Resolved->Type(), static_cast<std::uint32_t>(potNull));
  EXPECT_EQ(a->Resolved, b->Resolved);
}

TEST_F(ObjectParserTest, AReferenceToARedirectingObjectTakesTheIdentityOfItsTarget) {
  // Object 12's value is the reference 13 0 R: both references to 12 end
  // as references to 13, the first parsed, the second from the cache.
  Open({{10, "<< /A 12 0 R /B 12 0 R >>"}, {12, "13 0 R"}, {13, "(text)"}});
  for (const char* key : {"/A", "/B"}) {
    SCOPED_TRACE(key);
    auto* ref = static_cast<CPDFParsedRef*>(Key(10, key));
    ASSERT_GE(m_Parser.ResolveObject(ref, false), 0);
    ASSERT_NE(ref->Resolved, nullptr);
    EXPECT_EQ(ref->Resolved->Type(), static_cast<std::uint32_t>(potString));
    EXPECT_EQ(ref->ObjNum, 13u);
  }
}

TEST_F(ObjectParserTest, EndsReferenceCyclesWithNull) {
  Open({{10, "11 0 R"}, {11, "10 0 R"}, {12, "[12 0 R]"}, {13, "<< /Length 13 0 R >>\nstream\nabcd\nendstream"}});
  std::int32_t err = 0;
  EXPECT_EQ(m_Parser.GetObject(10, &err)->Type(), static_cast<std::uint32_t>(potNull));
  const std::int32_t* data = nullptr;
  EXPECT_EQ(m_Parser.GetIntArray(Obj(12), data), 0);  // a self-containing array ends
  auto* s = static_cast<CPDFParsedDict*>(Obj(13));
  ASSERT_EQ(s->Type(), static_cast<std::uint32_t>(potStream));
  EXPECT_EQ(s->StreamLength, 5u);  // found by searching "endstream"
}

TEST_F(ObjectParserTest, BoundsNesting) {
  std::string deep(5000, '[');
  std::string dicts;
  for (int i = 0; i < 3000; ++i) dicts += "<< /A ";
  Open({{10, deep}, {11, dicts}});
  std::int32_t err = 0;
  m_Parser.GetObject(10, &err);
  EXPECT_EQ(err, ERR_READ_OBJECT);
  m_Parser.GetObject(11, &err);
  EXPECT_LT(err, 0);
}

TEST_F(ObjectParserTest, CorrectsStreamLengths) {
  std::string data(40, 'x');
  Open({{10, "<< /Length 38 >>\nstream\n" + data + "\nendstream"},
        {11, "<< /Length 90 >>\nstream\n" + data + "\nendstream"},
        {12, "<< /Length 10 >>\nstream\n" + std::string(200, 'y') + "\nendstream"},
        {13, "<< >>\nstream\n" + data + "\nendstream"}});
  EXPECT_EQ(static_cast<CPDFParsedDict*>(Obj(10))->StreamLength, 38u);  // "endstream" within 3 bytes: kept
  EXPECT_EQ(static_cast<CPDFParsedDict*>(Obj(11))->StreamLength, 41u);  // too large: the distance found
  EXPECT_EQ(static_cast<CPDFParsedDict*>(Obj(12))->StreamLength, 10u);  // far too small: kept outside repair
  EXPECT_EQ(static_cast<CPDFParsedDict*>(Obj(13))->StreamLength, 41u);
}

// A /Length past the data: they end at the first "endstream", even where
// they hold the word "endobj" or something like an object header.
TEST_F(ObjectParserTest, StreamWithAWrongLengthEndsAtItsEndstreamWhateverItsDataHold) {
  const std::string withEndobj = "BT (endobj) Tj ET " + std::string(40, 'x');
  const std::string withHeader = "q 1 0 obj Q " + std::string(20, 'y');
  Open({{10, "<< /Length 500 >>\nstream\n" + withEndobj + "\nendstream"},
        {11, "<< /Length 500 >>\nstream\n" + withHeader + "\nendstream"}});
  EXPECT_EQ(static_cast<CPDFParsedDict*>(Obj(10))->StreamLength, withEndobj.size() + 1);
  EXPECT_EQ(static_cast<CPDFParsedDict*>(Obj(11))->StreamLength, withHeader.size() + 1);
  ASSERT_EQ(m_Log.Count(), 2);
  EXPECT_STREQ(m_Log.Entry(0)->Message, "Invalid stream length!");
  EXPECT_EQ(m_Log.Entry(0)->ObjNum, 10);
  // A page whose content starts with a comment naming "endobj" keeps its
  // drawing when imported.
  const std::string content = "% endobj\n0 0 1 rg 0 0 200 200 re f";
  const std::string pdf = MakePdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                   {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                                   {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>"},
                                   {4, "<< /Length 500 >>\nstream\n" + content + "\nendstream"}});
  for (const auto& [tool, page] : ReaderTest::ImportAndDraw("stream_length_endobj", pdf)) {
    SCOPED_TRACE(tool);
    EXPECT_TRUE(rendered_page::Near(page.At(100, 100), rendered_page::Rgb{0, 0, 255})) << rendered_page::Str(page.At(100, 100));
  }
}

// Streams without "endstream" search the rest of the file for one: the
// searches share what they found, so that many such streams are read in
// linear time.
TEST_F(ObjectParserTest, ManyStreamsWithoutEndstreamAreReadInLinearTime) {
  const int kStreams = 20000;
  std::vector<ReaderTest::TObject> streams;
  for (int i = 0; i < kStreams; ++i) streams.push_back({10 + i, "<< /Length 2 >>\nstream\nq Q q Q"});
  Open(std::move(streams));
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kStreams; ++i) {
    auto* stream = static_cast<CPDFParsedDict*>(Obj(static_cast<std::uint32_t>(10 + i)));
    ASSERT_EQ(stream->Type(), static_cast<std::uint32_t>(potStream));
    ASSERT_EQ(stream->StreamLength, 2u);  // the declared length fits before "endobj"
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, test_build::TimeLimit(10));  // each searching to the end of the file takes minutes
}

// A whole number keeps the value the file wrote beside its 32-bit reading;
// a run of numbers with one no 32-bit integer holds is packed as reals.
// Object numbers and stream lengths that large stay invalid.
TEST_F(ObjectParserTest, WholeNumbersBeyondThirtyTwoBitsKeepTheirValue) {
  const std::string data(40, 'x');
  Open({{10, "<< /A 4000000000 /B -3000000000 /C 4294967292 /D 99999999999 /E 7 >>"},
        {11, "[0 4000000000]"},
        {12, "[1 2 -3000000000 4]"},
        {13, "<< /R 4294967306 0 R /S [4294967306 0 R] >>"},
        {14, "<< /Length 4294967334 >>\nstream\n" + data + "\nendstream"}});
  const struct {
    const char* Key;
    std::int64_t Written;
    std::int32_t Read;
  } cases[] = {{"/A", 4000000000ll, -294967296},
               {"/B", -3000000000ll, INT32_MIN},
               {"/C", 4294967292ll, -4},
               {"/D", 99999999999ll, INT32_MAX},
               {"/E", 7, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Key);
    CPDFParsedObj* node = Key(10, c.Key);
    ASSERT_EQ(node->Type(), static_cast<std::uint32_t>(potInteger));
    EXPECT_EQ(static_cast<CPDFParsedInt*>(node)->Written, c.Written);
    EXPECT_EQ(m_Parser.GetIntValue(node, true), c.Read);
    EXPECT_EQ(m_Parser.GetWrittenInt(node, true), c.Written);
    EXPECT_FLOAT_EQ(m_Parser.GetNumber(node), static_cast<float>(c.Written));
  }
  EXPECT_EQ(Children(Obj(11)), "R0.00,4000");
  EXPECT_EQ(Children(Obj(12)), "R1.00,2.00,-300,4.00");
  // No reference to object 10, whose number is the low 32 bits.
  for (const char* key : {"/R", "/S"}) {
    CPDFParsedObj* node = Key(13, key);
    if (node->Type() == potArray) node = static_cast<CPDFParsedArray*>(node)->First;
    ASSERT_EQ(node->Type(), static_cast<std::uint32_t>(potReference)) << key;
    EXPECT_NE(static_cast<CPDFParsedRef*>(node)->ObjNum, 10u) << key;
  }
  // Not a length of 38: the data run to their "endstream".
  EXPECT_EQ(static_cast<CPDFParsedDict*>(Obj(14))->StreamLength, 41u);
}

TEST_F(ObjectParserTest, TypedGettersFollowTheirPolicies) {
  Open({{10, "<< /R 2.9 /N -2.9 /I 5 /S (str) /Arr 11 0 R /Cat 1 0 R /Empty << >> /L /Foo /M /UseOC >>"},
        {11, "7"}});
  EXPECT_EQ(m_Parser.GetIntValue(Key(10, "/R"), true), 2);
  EXPECT_EQ(m_Parser.GetIntValue(Key(10, "/N"), true), -2);
  EXPECT_THROW(m_Parser.GetArray(Key(10, "/I"), false), DOCDRV::CDrvException);
  EXPECT_EQ(m_Parser.GetArray(Key(10, "/Arr"), false), nullptr);
  EXPECT_THROW(m_Parser.GetArray(Key(10, "/Arr"), true), DOCDRV::CDrvException);
  m_Log.FreeAll();
  EXPECT_EQ(m_Parser.GetName(Key(10, "/S"), false)->Type(), static_cast<std::uint32_t>(potString));
  EXPECT_TRUE(m_Parser.IsName(Key(10, "/S"), "str"));
  EXPECT_EQ(m_Log.Count(), 2);
  m_Log.FreeAll();
  EXPECT_EQ(m_Parser.GetDictObject(Key(10, "/Cat"), false), nullptr);  // the catalog is not dictionary-like
  EXPECT_EQ(m_Log.Count(), 1);
  EXPECT_EQ(m_Parser.GetDictionary(Key(10, "/Empty"), false, true), nullptr);
  EXPECT_THROW(m_Parser.GetDictionary(Key(10, "/Empty"), true, true), DOCDRV::CDrvException);
  EXPECT_EQ(m_Parser.GetPageLayout(Key(10, "/L")), 6);
  EXPECT_EQ(m_Parser.GetPageMode(Key(10, "/L")), 0);
  EXPECT_EQ(m_Parser.GetPageMode(Key(10, "/M")), 4);
  EXPECT_EQ(m_Parser.GetNumber(Key(10, "/S")), 0.0f);
}

TEST_F(ObjectParserTest, EmptyBodyResolvesToNullAndKeepsTheContainer) {
  Open({{10, "<< /A 11 0 R /B 2 >>"}, {11, ""}});
  EXPECT_EQ(m_Parser.GetObjType(Key(10, "/A")), static_cast<std::uint32_t>(potNull));
  EXPECT_EQ(m_Parser.GetIntValue(Key(10, "/B"), true), 2);
}

TEST_F(ObjectParserTest, UnterminatedStringInDictionaryClosesTheDictionary) {
  Open({{10, "<< /A (abc) def /B 2 >>"}});
  auto* d = static_cast<CPDFParsedDict*>(Obj(10));
  ASSERT_TRUE(IsDictLike(d->Type()));
  EXPECT_GE(m_Log.Count(), 1);
}

// Each comment of more than 128 bytes in an array makes the parser look
// for the "endobj" after it; the comments before one keyword share that
// search instead of each running to the end of the object again.
TEST_F(ObjectParserTest, LongCommentsInAnArrayAreReadInLinearTime) {
  const int kComments = 8000;
  std::string body = "[";
  for (int i = 0; i < kComments; ++i) body += "%" + std::string(200, 'e') + "\n7 ";
  Open({{10, body + "]"}});
  const auto start = std::chrono::steady_clock::now();
  CPDFParsedObj* array = Obj(10);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_EQ(array->Type(), static_cast<std::uint32_t>(potArray));
  int count = 0;
  for (CPDFParsedObj* c = static_cast<CPDFParsedArray*>(array)->First; c != nullptr; c = c->Next) {
    ASSERT_EQ(c->Type(), static_cast<std::uint32_t>(potInteger));
    ++count;
  }
  EXPECT_EQ(count, kComments);
  EXPECT_EQ(m_Log.Count(), 0);
  EXPECT_LT(seconds, test_build::TimeLimit(10));  // searching to the end for every comment takes over a minute
}

}  // namespace

}  // namespace pdf_object_parser_test
