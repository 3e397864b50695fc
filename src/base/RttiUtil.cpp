/*
 * Keeps two process-wide maps from qualified class name to factory, one for plain objects and one
 * for classes built with an owner. RegisterType fills them and the Create functions read them. A
 * name missing from a map goes through NotFound, which logs an error and throws. The file also
 * turns runtime type info into the bare class names the qualified names are built from.
 */
#include "base/RttiUtil.h"

#include <cxxabi.h>

#include <cstdlib>
#include <map>

#include "base/Log.h"

namespace qv {
namespace {

struct Registry {
  std::map<std::string, TRttiUtil::TObjectCtor> objects;
  std::map<std::string, TRttiUtil::TComponentCtor> components;
};

// This function-local static is built on first use, so registrations that run during static
// initialization in other files find the maps ready.
Registry& Classes() {
  static Registry r;
  return r;
}

[[noreturn]] void NotFound(const std::string& name) {
  const std::string text = "Can not find class type: " + name;
  TLog::Global().Error(text);
  throw Exception(text);
}

}  // namespace

std::string ClassNameOf(const std::type_info& type) {
  int status = 0;
  // If demangling fails, the raw name from type_info is used. Passing a null pointer to std::free
  // does nothing. Only the text after the last "::" is kept, so "qv::TConvertSession" gives
  // "TConvertSession".
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = (status == 0 && demangled) ? demangled : type.name();
  std::free(demangled);
  const auto colon = name.rfind("::");
  return colon == std::string::npos ? name : name.substr(colon + 2);
}

std::string TObject::ClassName() const { return ClassNameOf(typeid(*this)); }

std::string QualifiedClassName(const std::string& className) {
  // Only one leading 'T' is removed. "TConvertSession" gives "UConvertSession.TConvertSession",
  // "Foo" gives "UFoo.TFoo", and an empty name gives "U.T".
  const std::string bare = (!className.empty() && className[0] == 'T') ? className.substr(1) : className;
  return "U" + bare + ".T" + bare;
}

// Registering the same name again replaces the factory that was stored before.
void TRttiUtil::RegisterCtor(const std::string& name, TObjectCtor ctor) { Classes().objects[name] = std::move(ctor); }

void TRttiUtil::RegisterComponentCtor(const std::string& name, TComponentCtor ctor) {
  Classes().components[name] = std::move(ctor);
}

bool TRttiUtil::IsRegistered(const std::string& qualifiedName) {
  return Classes().objects.count(qualifiedName) != 0;
}

std::unique_ptr<TObject> TRttiUtil::CreateObject(const std::string& qualifiedName) {
  const auto it = Classes().objects.find(qualifiedName);
  if (it == Classes().objects.end()) NotFound(qualifiedName);
  // The returned pointer takes ownership of the object the factory made with new.
  return std::unique_ptr<TObject>(it->second());
}

std::unique_ptr<TComponent> TRttiUtil::CreateComponent(const std::string& qualifiedName, TComponent* owner) {
  const auto it = Classes().components.find(qualifiedName);
  if (it == Classes().components.end()) NotFound(qualifiedName);
  return std::unique_ptr<TComponent>(it->second(owner));
}

std::string TRttiUtil::CastErrorText(const std::string& declared, const std::string& expected,
                                     const std::string& actual) {
  return "Cast Error: " + declared + " to " + expected + ", Real type: " + actual;
}

}  // namespace qv
