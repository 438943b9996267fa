// Every member a host can call has a function behind it: a host calling a
// member row without one would jump to address 0. Members whose engine work
// is not built yet raise the missing-function exception and return their
// neutral result.
#include <cstdint>
#include <string>
#include <variant>

#include "document_fixture.h"

namespace member_functions_test {

namespace {

using simhost::Object;

class MemberFunctions : public DocumentTest {};

TEST_F(MemberFunctions, EveryRegisteredMemberHasAFunction) {
  ASSERT_GT(host.Classes().size(), 50u);
  std::size_t members = 0;
  for (const simhost::ClassInfo* c : host.Classes()) {
    for (const simhost::MethodInfo& m : c->methods) {
      if (m.declaration.empty()) continue;
      ++members;
      EXPECT_NE(m.function, nullptr) << c->name << "." << m.declaration;
    }
    for (const simhost::MethodInfo& m : c->sharedMethods) {
      if (m.declaration.empty()) continue;
      ++members;
      EXPECT_NE(m.function, nullptr) << c->name << " shared " << m.declaration;
    }
    // A property without a setter is read-only; every property is readable.
    for (const simhost::PropertyInfo& p : c->properties) {
      ++members;
      EXPECT_NE(p.getter, nullptr) << c->name << "." << p.name;
    }
    for (const simhost::PropertyInfo& p : c->sharedProperties) {
      ++members;
      EXPECT_NE(p.getter, nullptr) << c->name << " shared " << p.name;
    }
  }
  EXPECT_GT(members, 300u);  // the walk saw the member tables
}

TEST_F(MemberFunctions, SharedVersionPropertyIsTheEngineVersion) {
  bool found = false;
  const simhost::Value value = host.GetSharedProperty("TarvoniZVK", "TarvoniVersion", &found);
  ASSERT_TRUE(found);
  simhost::String* const* text = std::get_if<simhost::String*>(&value);
  ASSERT_TRUE(text && *text);
  EXPECT_EQ(simhost::Runtime::Bytes(*text), "4.0.1.3");
  host.Unlock(*text);
}

TEST_F(MemberFunctions, RasterizerWithoutRenderingHasNoPicture) {
  Object* rasterizer = host.NewInstance("TarvoniRasterizerZVK");
  ASSERT_NE(rasterizer, nullptr);
  bool found = false;
  const simhost::Value pic = host.GetProperty(rasterizer, "Pic", &found);
  EXPECT_TRUE(found);
  Object* const* object = std::get_if<Object*>(&pic);
  EXPECT_TRUE(object && *object == nullptr);
  host.Unlock(rasterizer);
}

// The argument lists of the members that are not built yet.
enum class Shape { Page, PageSized, PageToPicture, Picture, Integer, Values, CellValues };

struct NotBuilt {
  const char* className;
  const char* declaration;
  Shape shape;
};

// Calls a member with plain arguments of its shape; true when it gave the
// neutral result (nil or false).
bool CallGivesNeutralResult(simhost::Runtime& host, Object* self, const NotBuilt& member, Object* picture,
                            Object* values) {
  const std::string d = member.declaration;
  const std::int32_t page = 1;
  Object* const nil = nullptr;
  switch (member.shape) {
    case Shape::Page: return host.Call<Object*>(self, d, page) == nullptr;
    case Shape::PageSized:
      return host.Call<Object*>(self, d, page, std::int32_t(10), std::int32_t(10), std::int32_t(2), nil) == nullptr;
    case Shape::PageToPicture: return !host.Call<bool>(self, d, page, picture, std::int32_t(2), nil);
    case Shape::Picture: return !host.Call<bool>(self, d, picture);
    case Shape::Integer: return !host.Call<bool>(self, d, std::int32_t(0));
    case Shape::Values: return !host.Call<bool>(self, d, values);
    case Shape::CellValues: return !host.Call<bool>(self, d, std::int32_t(0), std::int32_t(0), values);
  }
  return false;
}

TEST_F(MemberFunctions, MembersNotBuiltRaiseTheMissingFunctionException) {
  const NotBuilt members[] = {
      {"TarvoniZVK", "RenderPagePicture(PageNum as integer) as picture", Shape::Page},
      {"TarvoniZVK",
       "RenderPagePicture(PageNum as integer, Width as integer, Height as Integer, DefScale as integer = 2, matrix as TarvoniMatrixZVK = nil) as picture",
       Shape::PageSized},
      {"TarvoniZVK",
       "RenderPageToPicture(PageNum as integer, pic as picture, DefScale as integer = 2, matrix as TarvoniMatrixZVK = nil) as boolean",
       Shape::PageToPicture},
      {"TarvoniRasterizerZVK", "AttachImageBuffer(Pic as Picture) as boolean", Shape::Picture},
      {"TarvoniRasterizerZVK", "AddRasImage(Filter as Integer) as boolean", Shape::Integer},
  };
  Object* picture = host.NewPicture(2, 2);
  Object* integers = host.NewArray(simhost::arraytype::kInteger, 2);
  Object* doubles = host.NewArray(simhost::arraytype::kDouble, 2);
  for (const NotBuilt& member : members) {
    SCOPED_TRACE(member.declaration);
    const std::string declaration = member.declaration;
    const std::string name = declaration.substr(0, declaration.find('('));
    Object* self = std::string(member.className) == "TarvoniZVK" ? doc : host.NewInstance(member.className);
    ASSERT_NE(self, nullptr);
    Object* values = declaration.find("as double") != std::string::npos ? doubles : integers;
    EXPECT_TRUE(CallGivesNeutralResult(host, self, member, picture, values));
    const auto raised = host.TakeException();
    ASSERT_TRUE(raised.has_value());
    // The plug-in's own exception class is not registered with the host.
    EXPECT_EQ(raised->className, "RuntimeException");
    EXPECT_EQ(raised->message, "Missing function " + name + " in tarvoni.");
    EXPECT_EQ(raised->errorNumber, std::int32_t(0xFBFFFBACu));  // the engine's not-implemented code
    if (self != doc) host.Unlock(self);
  }
  host.Unlock(doubles);
  host.Unlock(integers);
  host.Unlock(picture);
}

}  // namespace

}  // namespace member_functions_test
