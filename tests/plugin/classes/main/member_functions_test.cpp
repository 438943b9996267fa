// Every member a host can call has a function behind it: a host calling a
// member row without one would jump to address 0.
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

}  // namespace

}  // namespace member_functions_test
