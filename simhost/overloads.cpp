// Choosing the method a call reaches, as a BASIC-like host's compiler does:
// among the declarations of one name, the one whose parameters take the
// call's arguments by type with the fewest conversions. A call that no
// declaration takes, or that two take equally well, is refused with the
// host's error instead of reaching a function with the wrong arguments.

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "simhost/object_state.h"
#include "simhost/runtime.h"

namespace simhost {

namespace {

// One parameter of a declaration. kind: 'i' integer, 'c' color, 'p'
// pointer-sized integer (Ptr), 'f' floating point, 'b' boolean, 's'
// string, 'o' object or array, 'r' byref, 'a' ParamArray (takes whatever
// remains). type: the declared type in lower case.
struct Parameter {
  char kind = 'o';
  std::string type;
  bool array = false;
};

bool EndsWith(const std::string& text, const char* tail) {
  const std::size_t n = std::strlen(tail);
  return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

std::string Trimmed(std::string text) {
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string::npos) return "";
  text.erase(0, start);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::vector<Parameter> Parameters(const std::string& declaration) {
  std::vector<Parameter> result;
  const std::size_t open = declaration.find('(');
  if (open == std::string::npos) return result;
  std::vector<std::string> texts(1);
  int depth = 0;
  for (std::size_t i = open; i < declaration.size(); ++i) {
    const char c = declaration[i];
    if (c == '(' && ++depth == 1) continue;
    if (c == ')' && --depth == 0) break;
    if (depth == 1 && c == ',') {
      texts.emplace_back();
      continue;
    }
    texts.back().push_back(char(std::tolower(static_cast<unsigned char>(c))));
  }
  for (const std::string& raw : texts) {
    const std::string text = Trimmed(raw);
    if (text.empty()) continue;
    Parameter parameter;
    if (text.rfind("paramarray ", 0) == 0) {
      parameter.kind = 'a';
      result.push_back(parameter);
      continue;
    }
    const std::size_t as = text.find(" as ");
    const std::string name = Trimmed(text.substr(0, as));
    if (as != std::string::npos) {
      const std::string type = text.substr(as + 4);
      parameter.type = Trimmed(type.substr(0, type.find('=')));
    }
    parameter.array = EndsWith(name, "()") || EndsWith(parameter.type, "()");
    if (EndsWith(parameter.type, "()")) parameter.type.resize(parameter.type.size() - 2);
    const std::string& type = parameter.type;
    if (text.rfind("byref ", 0) == 0) parameter.kind = 'r';
    else if (parameter.array) parameter.kind = 'o';
    else if (type == "ptr") parameter.kind = 'p';
    else if (type == "color") parameter.kind = 'c';
    else if (type == "integer" || type == "uinteger" || type == "byte" || type.rfind("int", 0) == 0 ||
             type.rfind("uint", 0) == 0)
      parameter.kind = 'i';
    else if (type == "single" || type == "double" || type == "currency") parameter.kind = 'f';
    else if (type == "boolean") parameter.kind = 'b';
    else if (type == "string" || type == "cstring" || type == "wstring") parameter.kind = 's';
    else parameter.kind = 'o';
    result.push_back(parameter);
  }
  return result;
}

// The parameter list as the compiler compares declarations: a subclass's
// declaration with the same list hides its super class's.
std::string Signature(const std::vector<Parameter>& parameters) {
  std::string signature;
  for (const Parameter& p : parameters) signature += std::string(1, p.kind) + p.type + (p.array ? "()," : ",");
  return signature;
}

// The element type a declared array type holds; -1 when the host does not
// tell it apart.
int ArrayElementType(const std::string& type) {
  if (type == "integer" || type == "int32") return arraytype::kInteger;
  if (type == "uint32") return arraytype::kUInt32;
  if (type == "single") return arraytype::kSingle;
  if (type == "double") return arraytype::kDouble;
  if (type == "string") return arraytype::kString;
  return -1;
}

constexpr int kNoFit = -1;

bool SameName(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

const char kNoSignature[] =
    "There is more than one method with this name but this does not match any of the available signatures.";
const char kIncompatible[] = "Parameters are not compatible with this function.";
const char kAmbiguous[] =
    "There are several items with this name and it is not clear which one the call refers to.";

// Conversions an argument needs to reach a parameter: 0 none, 1 one,
// kNoFit when the host does not convert it.
int ArgumentFit(const Runtime& runtime, const Parameter& parameter, char kind, const Object* object) {
  if (kind == '?') return 1;
  switch (parameter.kind) {
    case 'c':
      return kind == 'i' ? 1 : kNoFit;
    case 'p':
      return kind == 'i' || kind == 'r' ? 1 : kNoFit;
    case 'o':
      break;
    default:
      return kind == parameter.kind ? 0 : kNoFit;
  }
  if (kind != 'o') return kNoFit;
  if (!object) return 0;  // nil takes any object parameter
  const bool isArray = object->state->kind == kArray;
  if (parameter.array) {
    if (!isArray) return kNoFit;
    const int element = ArrayElementType(parameter.type);
    return element < 0 || element == runtime.ArrayType(object) ? 0 : kNoFit;
  }
  if (parameter.type.empty() || parameter.type == "object" || parameter.type == "variant") return 1;
  return !isArray && runtime.IsA(object, parameter.type) ? 0 : kNoFit;
}

// Conversions a call needs in all to reach a declaration, or kNoFit.
int CallFit(const Runtime& runtime, const std::string& declaration, const char* kinds,
            const Object* const* objects) {
  const std::vector<Parameter> parameters = Parameters(declaration);
  const std::size_t count = std::strlen(kinds);
  int conversions = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (i >= parameters.size()) return kNoFit;
    if (parameters[i].kind == 'a') return conversions;  // a ParamArray takes the rest
    const int fit = ArgumentFit(runtime, parameters[i], kinds[i], objects ? objects[i] : nullptr);
    if (fit == kNoFit) return kNoFit;
    conversions += fit;
  }
  if (parameters.size() == count + 1 && parameters.back().kind == 'a') return conversions;
  return parameters.size() == count ? conversions : kNoFit;
}

// The declaration a call reaches among the lists (a subclass's first);
// null with the host's reason, or with no reason when the name is unknown.
const MethodInfo* ChooseOverload(const Runtime& runtime, const std::vector<const std::vector<MethodInfo>*>& lists,
                                 const std::string& declaration, const char* kinds, const Object* const* objects,
                                 std::string* refusal) {
  refusal->clear();
  const std::string name = DeclaredName(declaration);
  std::vector<const MethodInfo*> candidates;
  std::vector<std::string> signatures;
  for (const std::vector<MethodInfo>* list : lists) {
    for (const MethodInfo& m : *list) {
      if (m.declaration == declaration) return &m;
      if (!SameName(DeclaredName(m.declaration), name)) continue;
      const std::string signature = Signature(Parameters(m.declaration));
      bool hidden = false;
      for (const std::string& s : signatures) hidden = hidden || s == signature;
      if (hidden) continue;
      candidates.push_back(&m);
      signatures.push_back(signature);
    }
  }
  if (candidates.empty()) return nullptr;
  // Without the arguments' kinds only a name without overloads is known.
  if (!kinds) {
    if (candidates.size() == 1) return candidates.front();
    *refusal = kAmbiguous;
    return nullptr;
  }
  const MethodInfo* best = nullptr;
  int bestConversions = kNoFit;
  bool tie = false;
  for (const MethodInfo* m : candidates) {
    const int conversions = CallFit(runtime, m->declaration, kinds, objects);
    if (conversions == kNoFit) continue;
    if (!best || conversions < bestConversions) {
      best = m;
      bestConversions = conversions;
      tie = false;
    } else if (conversions == bestConversions) {
      tie = true;
    }
  }
  if (best && !tie) return best;
  *refusal = best ? kAmbiguous : candidates.size() == 1 ? kIncompatible : kNoSignature;
  return nullptr;
}

}  // namespace

std::string DeclaredName(const std::string& declaration) {
  return declaration.substr(0, declaration.find_first_of("( "));
}

void* Runtime::ChooseMethod(Object* object, const std::string& declaration, const char* kinds,
                            const Object* const* objects, std::string* refusal) const {
  std::vector<const std::vector<MethodInfo>*> lists;
  for (const ClassInfo* cls = ClassOf(object); cls; cls = FindClass(cls->superName)) {
    lists.push_back(&cls->methods);
    if (cls->superName.empty()) break;
  }
  const MethodInfo* method = ChooseOverload(*this, lists, declaration, kinds, objects, refusal);
  if (method && !method->function) {
    std::fprintf(stderr, "simhost: method \"%s\" has no function\n", declaration.c_str());
    std::abort();
  }
  return method ? method->function : nullptr;
}

void* Runtime::ChooseSharedMethod(const std::string& className, const std::string& declaration,
                                  const char* kinds, const Object* const* objects,
                                  std::string* refusal) const {
  const ClassInfo* cls = FindClass(className);
  if (!cls) {
    refusal->clear();
    return nullptr;
  }
  const MethodInfo* method = ChooseOverload(*this, {&cls->sharedMethods}, declaration, kinds, objects, refusal);
  if (method && !method->function) {
    std::fprintf(stderr, "simhost: shared method \"%s\" has no function\n", declaration.c_str());
    std::abort();
  }
  return method ? method->function : nullptr;
}

void Runtime::RefuseCall(const std::string& declaration, const std::string& refusal) {
  // A name the class does not have is a mistake in the calling test itself.
  if (refusal.empty()) {
    std::fprintf(stderr, "simhost: no method \"%s\"\n", declaration.c_str());
    std::abort();
  }
  Object* error = NewInstance("TypeMismatchException");
  String* message = NewString(DeclaredName(declaration) + ": " + refusal, encoding::kUTF8);
  SetProperty(error, "Message", message);
  Unlock(message);
  RaiseException(error);
  Unlock(error);
}

}  // namespace simhost
