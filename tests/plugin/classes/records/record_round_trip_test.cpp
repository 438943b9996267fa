// Every property of every record class, walked from the classes the loaded
// plug-in registered: writable ones read back what was written (all of an
// object's properties are written before any is read back, so two
// properties sharing storage show up), read-only ones refuse writes.
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "document_fixture.h"

namespace record_round_trip_test {

namespace {

using simhost::Object;
using simhost::Value;

// Engine objects and the host exception, not records: their properties
// act on documents, tables and renderings.
const std::set<std::string> kNotRecords = {"TarvoniZVK", "TarvoniTableZVK", "TarvoniRasterizerZVK",
                                           "TarvoniNotInitializedExceptionZVK"};
// Properties computed from others: writing one changes what the other
// reads, so only their immediate read-back is compared.
const std::set<std::string> kCoupled = {
    "TarvoniRectZVK.Right",  // Width sets Right = Left + Width
};

// Holds every reference the walk creates in two lists with different lifetimes: objects_ lasts
// until TearDown, because written objects are compared by identity, while texts_ is emptied at the
// end of each write pass.
class RecordRoundTrip : public DocumentTest {
 protected:
  // The unlocks go through host, so they come before the base class takes its fixture down. It
  // also runs after a failed ASSERT, so objects made before the failure are still given back.
  void TearDown() override {
    for (Object* o : objects_) host.Unlock(o);
    objects_.clear();
    DocumentTest::TearDown();
  }
  // Takes over the caller's reference until TearDown. A nil pointer is passed through unrecorded,
  // so the caller can still test the result.
  Object* Held(Object* o) {
    if (o) objects_.push_back(o);
    return o;
  }

  // A value of the property's type that no other property of the object
  // gets; monostate for types the walk cannot make.
  Value Distinct(const std::string& type, int n) {
    // Negative and beyond 16 bits: n = 1 gives -70037. A property narrowed to 16 bits, or read as
    // unsigned, would come back different.
    if (type == "Integer" || type == "Int32" || type == "Color") return std::int64_t(-70000 - 37 * n);
    // The top bit is set, so n = 1 gives 2147483689; a property read through a signed 32-bit type
    // would come back negative.
    if (type == "UInt32" || type == "UInteger") return std::int64_t(0x80000000u + 41u * unsigned(n));
    // Needs more than 32 bits (n = 1 gives 4886718388), so a value cut to its low half shows up.
    if (type == "Int64") return std::int64_t(0x123456789LL + 43 * n);
    // The one type whose values repeat within an object: true is the only value that differs from
    // the false of the empty pass.
    if (type == "Boolean") return true;
    if (type == "Single") return double(n) + 0.75;  // exact in a float
    // 0.125 is a power of two, so the sum is exact and Same can compare with ==. For n = 1 the
    // value is 1000.125.
    if (type == "Double") return double(n) * 1000.0 + 0.125;
    // Only a number shaped like an address, 0x10010 for n = 1; the walk compares it and never
    // follows it.
    if (type == "Ptr") return std::int64_t(0x10000 + 16 * n);
    if (type == "String") {
      // The number makes the text unique; the two-byte and three-byte UTF-8 characters reveal a
      // lossy conversion. The escape \xBC ends only because r is not a hex digit: a following
      // letter from a to f would be read as part of it.
      simhost::String* s = host.NewString("p" + std::to_string(n) + " Z\xC3\xBCrich \xE2\x82\xAC", kUTF8);
      texts_.push_back(s);
      return s;
    }
    // Held until TearDown because Same compares addresses: an object freed earlier could have its
    // address reused by a later one and match by accident.
    if (type == "FolderItem") return Held(host.NewFolderItem("/tmp/record_" + std::to_string(n)));
    if (type == "MemoryBlock") return Held(host.NewMemoryBlock(std::size_t(8 + n)));
    // Reached only for types not named above. Each property gets an instance of its own, so two
    // properties sharing storage return the wrong identity for one of them.
    if (host.FindClass(type)) return Held(host.NewInstance(type));
    return {};
  }

  // Used for fault messages, but also as the text comparison of the engine-fill test, which
  // expects strings in quotes. A nil string gives nil without quotes, so it stays distinct from an
  // empty one.
  std::string Show(const Value& v) {
    if (auto i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
    if (auto d = std::get_if<double>(&v)) return std::to_string(*d);
    if (auto b = std::get_if<bool>(&v)) return *b ? "true" : "false";
    if (auto s = std::get_if<simhost::String*>(&v)) return *s ? "\"" + host.Convert(*s, kUTF8) + "\"" : "nil";
    if (auto o = std::get_if<Object*>(&v)) return *o ? "object " + host.ClassName(*o) : "nil object";
    return "nothing";
  }
  // Strings compare by text, objects by identity, numbers by value.
  bool Same(const Value& written, const Value& read) {
    if (auto s = std::get_if<simhost::String*>(&written)) {
      auto r = std::get_if<simhost::String*>(&read);
      // A nil string must come back as nil; an empty string object does not count as equal. The
      // test also keeps the nil pointer away from Convert below.
      if (!*s) return r && !*r;
      return r && *r && host.Convert(*s, kUTF8) == host.Convert(*r, kUTF8);
    }
    if (auto d = std::get_if<double>(&written)) {
      auto r = std::get_if<double>(&read);
      return r && *r == *d;
    }
    if (auto b = std::get_if<bool>(&written)) {
      auto r = std::get_if<bool>(&read);
      return r && *r == *b;
    }
    // Integers and objects end up here. Variant equality first requires the same alternative, then
    // the same number or the same pointer.
    return written == read;
  }
  // Gives back the reference that came with a value read by GetProperty; numbers and booleans
  // carry none. In the empty pass the pointers handed on here can be nil.
  void Release(const Value& v) {
    if (auto s = std::get_if<simhost::String*>(&v)) host.Unlock(*s);
    if (auto o = std::get_if<Object*>(&v)) host.Unlock(*o);
  }
  // Clearing the list matters as much as unlocking: it is filled again for the next object, and a
  // leftover entry would be unlocked twice.
  void ReleaseWritten() {
    for (simhost::String* s : texts_) host.Unlock(s);
    texts_.clear();
  }

  // Writes a distinctive value into every property of the object, then the
  // empty value (0, false, nil), each read back at once and again after all
  // others were written; every difference is added to faults. Returns the
  // number of writes compared.
  std::size_t WriteAndReadBack(Object* o, std::vector<std::string>& faults) {
    // Found through the object's own class name, so the walk serves new instances and records
    // filled by the engine alike.
    const simhost::ClassInfo* c = host.FindClass(host.ClassName(o));
    std::size_t compared = 0;
    // The order matters: the empty pass starts from properties holding distinctive values, so a
    // setter that ignores zero or nil is caught reading back the old value.
    for (bool empty : {false, true}) {
      std::vector<std::pair<const simhost::PropertyInfo*, Value>> wrote;
      int n = 0;
      for (const simhost::PropertyInfo& p : c->properties) {
        const std::string where = c->name + "." + p.name + (empty ? " (empty)" : "");
        const Value v = empty ? Empty(p.type) : Distinct(p.type, ++n);
        // An unknown type is reported, not skipped, so a property of a new type fails the test
        // until Distinct can make a value for it. Empty has a fallback for unknown types, hence
        // the condition.
        if (std::holds_alternative<std::monostate>(v) && !empty) {
          faults.push_back(where + ": no value of type " + p.type);
          continue;
        }
        const bool set = host.SetProperty(o, p.name, v);
        // Checked before the result of the write, which says nothing once the setter has raised.
        // Taking the exception also keeps it from being blamed on the next property.
        if (host.HasPendingException()) {
          const auto raised = host.TakeException();
          faults.push_back(where + ": writing raised " + raised->className + " " + raised->message);
          continue;
        }
        // A property is writable exactly when it has a setter, so both mismatches are faults: a
        // write accepted without one, and a write refused despite one.
        if (set != (p.setter != nullptr)) faults.push_back(where + (set ? ": read-only but took a write" : ": refused"));
        if (!set) continue;
        const Value read = host.GetProperty(o, p.name);
        if (!Same(v, read)) faults.push_back(where + ": wrote " + Show(v) + ", read at once " + Show(read));
        Release(read);
        // Coupled properties stay out of the second comparison: a later write to Width moves
        // Right, so its old value is rightly gone. The stored pointer outlives the loop because p
        // is a reference into the class's own property list.
        if (!kCoupled.count(c->name + "." + p.name)) wrote.emplace_back(&p, v);
      }
      // Read again after every other property was written.
      for (const auto& [p, v] : wrote) {
        // Counts second reads only, so refused, raising and coupled properties do not add to the
        // total.
        ++compared;
        const Value read = host.GetProperty(o, p->name);
        if (!Same(v, read))
          faults.push_back(c->name + "." + p->name + (empty ? " (empty)" : "") + ": wrote " + Show(v) +
                           ", read after the others " + Show(read));
        Release(read);
      }
      // Must wait until the second reads are done, since wrote holds bare pointers to these
      // strings.
      ReleaseWritten();
    }
    return compared;
  }
  // The value a new record starts with, for each type.
  static Value Empty(const std::string& type) {
    if (type == "Boolean") return false;
    if (type == "Single" || type == "Double") return 0.0;
    // Nil is typed, here as a string and at the end as an object, because the alternative held by
    // the variant decides which branch of Same compares it.
    if (type == "String") return static_cast<simhost::String*>(nullptr);
    if (type == "Integer" || type == "Int32" || type == "Color" || type == "UInt32" || type == "UInteger" ||
        type == "Int64" || type == "Ptr")
      return std::int64_t(0);
    // Covers FolderItem, MemoryBlock, record classes and any type not listed above.
    return static_cast<Object*>(nullptr);
  }

 private:
  std::vector<Object*> objects_;
  std::vector<simhost::String*> texts_;
};

TEST_F(RecordRoundTrip, EveryWritablePropertyOfEveryRecordReadsBack) {
  std::size_t classes = 0, written = 0;
  std::vector<std::string> faults;
  for (const simhost::ClassInfo* c : host.Classes()) {
    if (kNotRecords.count(c->name)) continue;
    ++classes;
    Object* o = Held(host.NewInstance(c->name));
    ASSERT_NE(o, nullptr) << c->name;
    written += WriteAndReadBack(o, faults);
  }
  // Reported after the whole walk, so one run lists the faults of all classes.
  for (const std::string& f : faults) ADD_FAILURE() << f;
  // The two lower bounds keep the test from passing on little or no work, for instance when few
  // classes were registered.
  EXPECT_GE(classes, 50u);
  EXPECT_GE(written, 600u);
}

// What a record filled from the engine must show: the values the test wrote
// into the document through the main class.
using Expected = std::variant<std::int64_t, double, bool, std::string>;
// One row of the engine test: how to make the engine fill a record, and what the record must then
// show. The alternative in each Expected selects the comparison, so texts are spelled as
// std::string; a bare literal can select bool under the original C++17 variant rules.
struct EngineFill {
  const char* what;
  // Writes into the document and returns the record the engine fills (one
  // reference, given back by the test).
  std::function<Object*(simhost::Runtime& host, Object* doc, std::vector<simhost::String*>& texts)> fill;
  std::vector<std::pair<const char*, Expected>> properties;
};

// Collects into the test's own list and not into texts_, which WriteAndReadBack empties while
// these strings are still in use.
simhost::String* T(simhost::Runtime& host, std::vector<simhost::String*>& texts, const std::string& text) {
  texts.push_back(host.NewString(text, kUTF8));
  return texts.back();
}

TEST_F(RecordRoundTrip, RecordsFilledFromTheEngineShowWhatWasWritten) {
  const std::string umlaut = "Z\xC3\xBCrich";
  const EngineFill fills[] = {
      {"bookmark",
       [&](simhost::Runtime& h, Object* d, auto& t) {
         const std::int32_t b = h.Call<std::int32_t>(d, "AddBookmark", T(h, t, "Kapitel " + umlaut), -1, 1, true);
         // Style and colour are set before GetBookmark is called, so that the record it returns
         // includes them.
         h.Call<bool>(d, "SetBookmarkStyle", b, std::int32_t(2), std::int32_t(0x00FF00));
         return h.Call<Object*>(d, "GetBookmark", b);
       },
       {{"Title", "Kapitel " + umlaut}, {"DestPage", std::int64_t(1)}, {"Open", true},
        {"Parent", std::int64_t(-1)}, {"Style", std::int64_t(2)}, {"ColorValue", std::int64_t(0x00FF00)}}},
      {"named destination",
       [&](simhost::Runtime& h, Object* d, auto& t) {
         h.Call<std::int32_t>(d, "CreateNamedDest", T(h, t, "Ziel"), 1, 1, 10.0, 20.0, 0.0, 0.0);
         return h.Call<Object*>(d, "GetNamedDest", std::int32_t(0));
       },
       {{"Name", std::string("Ziel")}, {"DestPage", std::int64_t(1)}, {"DestType", std::int64_t(1)}}},
      {"page label",
       [&](simhost::Runtime& h, Object* d, auto& t) {
         h.Call<std::int32_t>(d, "AddPageLabel", std::uint32_t(1), std::int32_t(1), T(h, t, "Anhang-"), std::int32_t(5));
         // The record arrives through an out parameter; starting from nil lets the caller's
         // assertion catch a call that delivers nothing.
         Object* label = nullptr;
         h.Call<bool>(d, "GetPageLabel", std::int32_t(0), &label);
         return label;
       },
       {{"StartRange", std::int64_t(1)}, {"Format", std::int64_t(1)}, {"FirstPageNum", std::int64_t(5)},
        {"Prefix", std::string("Anhang-")}}},
      {"layer",
       [&](simhost::Runtime& h, Object* d, auto& t) {
         const std::int32_t l = h.Call<std::int32_t>(d, "CreateOCG", T(h, t, "Ebene " + umlaut), true, false, 0);
         return h.Call<Object*>(d, "GetOCG", std::uint32_t(l));
       },
       {{"Name", "Ebene " + umlaut}, {"IsVisible", false}, {"Handle", std::int64_t(0)}}},
      {"annotation",
       [&](simhost::Runtime& h, Object* d, auto& t) {
         const std::int32_t a = h.Call<std::int32_t>(d, "SquareAnnot", 10.0, 20.0, 100.0, 50.0, 2.0, std::uint32_t(0xFF),
                                                      std::uint32_t(0xFF0000), 0, T(h, t, "Autor " + umlaut),
                                                      T(h, t, "Betreff"), T(h, t, "Inhalt"));
         h.Call<bool>(d, "SetAnnotOpacity", a, 0.5);
         return h.Call<Object*>(d, "GetAnnotEx", a);
       },
       {{"Author", "Autor " + umlaut}, {"Subject", std::string("Betreff")}, {"Content", std::string("Inhalt")},
        {"BorderWidth", 2.0}, {"Opacity", 0.5}, {"PageNum", std::int64_t(1)}, {"Deleted", false}}},
      {"text field",
       [&](simhost::Runtime& h, Object* d, auto& t) {
         const std::int32_t f = h.Call<std::int32_t>(d, "CreateTextField", T(h, t, "Feld"), -1, false, 40, 50.0, 50.0,
                                                      200.0, 20.0);
         h.Call<bool>(d, "SetFieldToolTip", f, T(h, t, "Hinweis " + umlaut));
         return h.Call<Object*>(d, "GetFieldEx", f);
       },
       {{"FieldName", std::string("Feld")}, {"MaxLen", std::int64_t(40)}, {"ToolTip", "Hinweis " + umlaut},
        {"PageNum", std::int64_t(1)}, {"Deleted", false}}},
      {"embedded file",
       [&](simhost::Runtime& h, Object* d, auto& t) {
         // The text attached is 13 bytes long, which is what BufferSize must report.
         const std::int32_t e = h.Call<std::int32_t>(d, "AttachFileEx", T(h, t, "attached text"), T(h, t, "note.txt"),
                                                      T(h, t, "Beschreibung"), false);
         Object* file = nullptr;
         h.Call<bool>(d, "GetEmbeddedFile", e, &file, true);
         return file;
       },
       {{"FileName", std::string("note.txt")}, {"Description", std::string("Beschreibung")},
        {"BufferSize", std::int64_t(13)}, {"Buffer", std::string("attached text")}}},
  };
  std::vector<simhost::String*> texts;
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", static_cast<Object*>(nullptr)));
  // Opens the page the fills work on, which is why the annotation and the field expect PageNum 1.
  // EndPage closes it after the last fill.
  ASSERT_TRUE(host.Call<bool>(doc, "Append"));
  for (const EngineFill& f : fills) {
    Object* record = f.fill(host, doc, texts);
    // Taken before the assertion so that the failure message can say what the fill raised.
    const auto raised = host.TakeException();
    ASSERT_NE(record, nullptr) << f.what << (raised ? ": " + raised->className + " " + raised->message : "");
    for (const auto& [name, expected] : f.properties) {
      bool found = false;
      // found tells a property the class does not have from one that merely reads as empty.
      const Value read = host.GetProperty(record, name, &found);
      EXPECT_TRUE(found) << f.what << "." << name;
      if (auto i = std::get_if<std::int64_t>(&expected)) {
        EXPECT_EQ(read, Value(*i)) << f.what << "." << name << ": " << Show(read);
      } else if (auto d = std::get_if<double>(&expected)) {
        EXPECT_EQ(read, Value(*d)) << f.what << "." << name << ": " << Show(read);
      } else if (auto b = std::get_if<bool>(&expected)) {
        EXPECT_EQ(read, Value(*b)) << f.what << "." << name << ": " << Show(read);
      } else {
        // Compared in the form Show gives, quotes included, so a nil string fails even against an
        // empty expected text.
        EXPECT_EQ(Show(read), "\"" + std::get<std::string>(expected) + "\"") << f.what << "." << name;
      }
      Release(read);
    }
    // The filled record takes writes like a new one.
    std::vector<std::string> faults;
    // Comes after the comparisons because it overwrites every writable value the engine put into
    // the record.
    WriteAndReadBack(record, faults);
    for (const std::string& fault : faults) ADD_FAILURE() << f.what << ": " << fault;
    host.Unlock(record);
  }
  EXPECT_TRUE(host.Call<bool>(doc, "EndPage"));
  for (simhost::String* s : texts) host.Unlock(s);
}

}  // namespace

}  // namespace record_round_trip_test
