/*
 * Checks how objects receive numbers, how their lists of extra keys are searched, edited and
 * compared, and how resources hold their names. The tests build small object graphs: CNodes makes
 * the key nodes, AppendKey hangs them on objects, and references lead from one object to another.
 * Numbering calls take the next free number and return the one after the last they gave out, so
 * the return value shows how many objects were numbered. The nodes link to each other and to
 * objects by bare pointers, so CNodes has to outlive the use of the lists.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/drv_base_object.h"
#include "foundation/drv_exception.h"

namespace base_object_test {

using namespace DOCDRV;

namespace {

struct CTestObj : CBaseObject {
  CTestObj() : CBaseObject(otUnknownObj) {}
};

// Extra-key nodes, kept alive by the test like a pool would.
struct CNodes {
  // One store per node type, so each node is deleted as the type it was made. Growing a vector
  // moves only the owning pointers, so node addresses handed out earlier stay good.
  std::vector<std::unique_ptr<Tarvoni::CPDFParsedRef>> refs;
  std::vector<std::unique_ptr<Tarvoni::CPDFParsedDict>> dicts;
  std::vector<std::unique_ptr<Tarvoni::CPDFParsedInt>> ints;

  template <class T>
  T* Make(std::vector<std::unique_ptr<T>>& store, std::uint32_t type, const char* key) {
    store.push_back(std::make_unique<T>());
    T* n = store.back().get();
    // The type sits from bit 26 up and the key length below it; the length counts the slash, so
    // "/Bb" gives 3. The key text itself is not copied, which suits the literals passed here.
    n->Header = (type << 26) | static_cast<std::uint32_t>(std::strlen(key));
    n->Next = nullptr;
    n->Key = key;
    return n;
  }
  CPDFParsedObj* Ref(const char* key, CBaseObject* target) {
    auto* n = Make(refs, Tarvoni::potReference, key);
    // The target is given through Imported alone; with a null target both pointers are null and
    // the reference is unresolved.
    n->Resolved = nullptr;
    n->Imported = target;
    return n;
  }
  CPDFParsedObj* Dict(const char* key, std::vector<CPDFParsedObj*> children) {
    auto* n = Make(dicts, Tarvoni::potDictionary, key);
    // Chains the children in order; the last keeps the null Next from Make. Writing i + 1 < size
    // avoids the unsigned wrap that size - 1 would give for an empty list.
    for (size_t i = 0; i + 1 < children.size(); ++i) children[i]->Next = children[i + 1];
    n->First = children.empty() ? nullptr : children[0];
    return n;
  }
  CPDFParsedObj* Int(const char* key) {
    auto* n = Make(ints, Tarvoni::potInteger, key);
    n->Value = 0;
    return n;
  }
};

} // namespace

TEST(BaseObject, NewObjectsAreInUseAndUnnumbered) {
  CTestObj o;
  // The one bit set on a new object is the in-use flag; Reset(false) below clears it along with
  // the user flags.
  EXPECT_EQ(o.GetFlags(), 0x08000000u);
  EXPECT_EQ(o.GetObjNum(), 0);
  EXPECT_EQ(o.GetTypeCode(), 113);
  o.SetFlags(0x12);
  EXPECT_EQ(o.GetUserFlags(), 0x12u);
  o.Reset(false);
  EXPECT_EQ(o.GetFlags(), 0u);
  EXPECT_FALSE(o.IsUsed());
  o.SetObjNum(7);
  EXPECT_TRUE(o.IsNumbered());
  EXPECT_EQ(o.GetObjNumRef()->ObjNum, 7);
  EXPECT_EQ(o.GetObjNumRef()->Generation, 0);
}

TEST(BaseObject, NumberingGivesEachReachableObjectOneNumber) {
  CNodes nodes;
  CTestObj root, shared, viaDict, unused, behindUnused;
  unused.ClearUsed();
  unused.AppendKey(nodes.Ref("/X", &behindUnused));
  root.AppendKey(nodes.Ref("/A", &shared));
  root.AppendKey(nodes.Dict("/D", {nodes.Int("/N"), nodes.Ref("/B", &shared), nodes.Ref("/C", &viaDict)}));
  root.AppendKey(nodes.Ref("/U", &unused));
  root.AppendKey(nodes.Ref("/Open", nullptr));  // unresolved references are passed over
  // The root takes 10, shared takes 11 through /A and is not numbered again through /B, and
  // viaDict takes 12 from inside the dictionary, so 13 is next. The walk does not go through the
  // unused object, so what lies behind it gets nothing.
  std::int32_t next = root.AssignObjNumbers(10, false, true);
  EXPECT_EQ(next, 13);
  EXPECT_EQ(root.GetObjNum(), 10);
  EXPECT_EQ(shared.GetObjNum(), 11);
  EXPECT_EQ(viaDict.GetObjNum(), 12);
  EXPECT_FALSE(unused.IsNumbered());
  EXPECT_FALSE(behindUnused.IsNumbered());
  EXPECT_EQ(root.AssignObjNumbers(next, false, true), next);  // numbered objects stay
}

TEST(BaseObject, MarkedObjectsAreSkippedButTheirKeysWalked) {
  CNodes nodes;
  CTestObj marked, child;
  marked.AppendKey(nodes.Ref("/K", &child));
  EXPECT_EQ(marked.AssignObjNumbers(1, true, false), 1);  // marking pass
  EXPECT_TRUE(marked.IsMarked());
  // The child takes the 1 that the marked object passed up, which also shows that the marking pass
  // left the child itself unmarked.
  EXPECT_EQ(marked.AssignObjNumbers(1, false, true), 2);
  EXPECT_FALSE(marked.IsNumbered());
  EXPECT_EQ(child.GetObjNum(), 1);
}

TEST(BaseObject, ReferenceCyclesEndTheWalk) {
  CNodes nodes;
  CTestObj a, b;
  // Marked objects get no number, so "already numbered" cannot be what stops the walk round the
  // cycle here. Once the marks are cleared, a takes 1 and b takes 2, giving 3.
  a.SetMarked();
  b.SetMarked();
  a.AppendKey(nodes.Ref("/B", &b));
  b.AppendKey(nodes.Ref("/A", &a));
  EXPECT_EQ(a.AssignObjNumbers(1, false, true), 1);
  EXPECT_EQ(a.NumberExtraKeys(1, false, true), 1);
  a.ClearFlags(CBaseObject::kMarked);
  b.ClearFlags(CBaseObject::kMarked);
  EXPECT_EQ(a.AssignObjNumbers(1, false, true), 3);
}

TEST(BaseObject, NumberExtraKeysSkipsPageReferences) {
  CNodes nodes;
  CBaseObject pageRef(otPageRef);
  CTestObj target;
  pageRef.AppendKey(nodes.Ref("/P", &target));
  EXPECT_EQ(pageRef.NumberExtraKeys(5, false, true), 5);
  CTestObj other;
  // A second node for the same target, because a node's Next can serve only one list. The target
  // is still unnumbered, so it now takes 5, while the object holding the key gets no number.
  other.AppendKey(nodes.Ref("/P", &target));
  EXPECT_EQ(other.NumberExtraKeys(5, false, true), 6);
  EXPECT_FALSE(other.IsNumbered());
}

TEST(BaseObject, KeysAreFoundByExactBytesAndRemovedInPlace) {
  CNodes nodes;
  CTestObj o;
  auto* a = nodes.Int("/A");
  auto* b = nodes.Int("/Bb");
  auto* c = nodes.Int("/C");
  o.AppendKey(a);
  o.AppendKey(b);
  o.AppendKey(c);
  EXPECT_EQ(o.FindKey("/Bb", 3), b);
  EXPECT_EQ(o.FindKey("/Bc", 3), nullptr);
  // A prefix is no match: the lengths must agree as well as the bytes.
  EXPECT_EQ(o.FindKey("/B", 2), nullptr);
  // Removal unlinks the node and returns it without freeing it; CNodes still owns it.
  EXPECT_EQ(o.RemoveKey("/Bb", 3), b);
  EXPECT_EQ(o.GetExtraKeys(), a);
  EXPECT_EQ(a->Next, c);
  EXPECT_EQ(o.RemoveKey("/C", 2), c);
  EXPECT_EQ(a->Next, nullptr);
  auto* d = nodes.Int("/D");
  o.AppendKey(d);  // the tail followed the removal
  EXPECT_EQ(a->Next, d);
  EXPECT_EQ(o.RemoveKey("/Q", 2), nullptr);
  EXPECT_EQ(o.RemoveKey("/A", 2), a);
  EXPECT_EQ(o.RemoveKey("/D", 2), d);
  EXPECT_EQ(o.GetExtraKeys(), nullptr);
}

TEST(BaseObject, ExtraKeysAreTheSameByValueAndByTargetObject) {
  CNodes nodes;
  CTestObj target, elsewhere;
  // Two objects with a dictionary of an integer and a reference each; every
  // case changes one thing of the second.
  struct TCase {
    const char* name;
    const char* key;
    std::int32_t value;
    // Compared by identity: `elsewhere` is set up just like `target`, yet a reference to it counts
    // as different.
    CBaseObject* target;
    bool extra;
    bool same;
  };
  const TCase cases[] = {
      {"equal", "/I", 7, &target, false, true},
      {"other value", "/I", 8, &target, false, false},
      {"other key", "/J", 7, &target, false, false},
      {"other target", "/I", 7, &elsewhere, false, false},
      {"one more entry", "/I", 7, &target, true, false},
  };
  auto make = [&](CTestObj& o, const char* key, std::int32_t value, CBaseObject* to, bool extra) {
    auto* number = static_cast<Tarvoni::CPDFParsedInt*>(nodes.Int(key));
    number->Set(value);
    o.AppendKey(nodes.Dict("/D", {number, nodes.Ref("/R", to)}));
    if (extra) o.AppendKey(nodes.Int("/E"));
  };
  for (const TCase& c : cases) {
    CTestObj a, b;
    make(a, "/I", 7, &target, false);
    make(b, c.key, c.value, c.target, c.extra);
    // Asked both ways round, since a comparison that walks only one list could miss an extra entry
    // at the end of the other.
    EXPECT_EQ(a.HasSameExtraKeys(b), c.same) << c.name;
    EXPECT_EQ(b.HasSameExtraKeys(a), c.same) << c.name;
  }
  CTestObj none, other;
  EXPECT_TRUE(none.HasSameExtraKeys(other));
  other.AppendKey(nodes.Int("/A"));
  EXPECT_FALSE(none.HasSameExtraKeys(other));
}

TEST(BaseResource, NamesAreOwnedAndMarkTheResourceUsed) {
  CBaseResource r(otFont);
  EXPECT_TRUE(r.IsResource());
  EXPECT_EQ(r.SetName("/F12", 4), 0);
  EXPECT_STREQ(r.GetOwnName(), "/F12");
  // Cleared first so that the flag seen afterwards can only come from GetName: asking for the name
  // is what marks the resource used.
  r.ClearUsed();
  EXPECT_STREQ(r.GetName(), "/F12");
  EXPECT_TRUE(r.IsUsed());
  // A length of 0 removes the name, whatever the text says, and still reports success.
  EXPECT_EQ(r.SetName("x", 0), 0);
  EXPECT_EQ(r.GetName(), nullptr);
  char* buf = static_cast<char*>(std::malloc(4));
  // Four bytes take the terminator along. AdoptName then takes over the buffer and nulls the
  // caller's pointer, so the test must not free it.
  std::memcpy(buf, "/Im", 4);
  EXPECT_STREQ(r.AdoptName(buf), "/Im");
  EXPECT_EQ(buf, nullptr);
  // The referenced name hides the resource's own without discarding it, so UseOwnName can bring
  // "/Im" back.
  r.SetNameRef("/Shared");
  EXPECT_STREQ(r.GetName(), "/Shared");
  r.UseOwnName();
  EXPECT_STREQ(r.GetName(), "/Im");
  r.Reset(true);
  EXPECT_EQ(r.GetName(), nullptr);
}

TEST(BaseResource, RandomNamesHaveThePrefixAndNoV) {
  CBaseResource r(otImage);
  // The letters are random, so a single name without a V would prove little; many draws make a
  // stray one likely to show.
  for (int k = 0; k < 200; ++k) {
    ASSERT_EQ(r.SetRandomName("IM"), 0);
    std::string name = r.GetName();
    // Eleven characters are the slash, the two of the prefix and eight random letters; the checks
    // below start at 3 to look at those eight alone.
    ASSERT_EQ(name.size(), 11u);
    EXPECT_EQ(name.substr(0, 3), "/IM");
    EXPECT_EQ(name.find('V', 3), std::string::npos);
    for (char ch : name.substr(3)) EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(ch)));
  }
}

}  // namespace base_object_test
