#pragma once
// The class registry: classes created by qualified name "U" + Name + ".T" + Name
// (class TName declared in unit UName). Factories build these names and create
// sessions, wizards, pages and database classes through it.
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>

#include "platform/Exception.h"

namespace qv {

// Root of every class created by name.
class TObject {
 public:
  virtual ~TObject() = default;
  // The class name of the object's dynamic type ("TConvertSession").
  std::string ClassName() const;
};

// Classes created with an owner (windows, dialogs).
class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* owner = nullptr) : Owner_(owner) {}
  TComponent* Owner() const { return Owner_; }

 private:
  TComponent* Owner_;
};

// The class name of a type without namespaces ("TConvertSession").
std::string ClassNameOf(const std::type_info& type);
// "TName" -> "UName.TName".
std::string QualifiedClassName(const std::string& className);

class TRttiUtil {
 public:
  using TObjectCtor = std::function<TObject*()>;
  using TComponentCtor = std::function<TComponent*(TComponent* owner)>;

  // Registers T under "U" + Name + ".T" + Name; registering twice is harmless.
  template <class T>
  static void RegisterType() {
    const std::string name = QualifiedClassName(ClassNameOf(typeid(T)));
    if constexpr (std::is_base_of_v<TComponent, T> && std::is_constructible_v<T, TComponent*>) {
      RegisterComponentCtor(name, [](TComponent* owner) -> TComponent* { return new T(owner); });
      RegisterCtor(name, []() -> TObject* { return new T(nullptr); });
    } else {
      RegisterCtor(name, []() -> TObject* { return new T(); });
    }
  }
  static bool IsRegistered(const std::string& qualifiedName);

  // Throws (after an error line on "Global") "Can not find class type: " + name.
  static std::unique_ptr<TObject> CreateObject(const std::string& qualifiedName);
  static std::unique_ptr<TComponent> CreateComponent(const std::string& qualifiedName, TComponent* owner);

  // CreateObject followed by the checked conversion to T:
  // "Cast Error: TObject to TExpected, Real type: TActual".
  template <class T>
  static std::unique_ptr<T> CreateObjectAs(const std::string& qualifiedName) {
    auto obj = CreateObject(qualifiedName);
    return CheckedCast<T>(std::move(obj), "TObject");
  }

  template <class T, class U>
  static std::unique_ptr<T> CheckedCast(std::unique_ptr<U> obj, const std::string& declaredType) {
    if (!obj) return nullptr;
    if (auto* t = dynamic_cast<T*>(obj.get())) {
      obj.release();
      return std::unique_ptr<T>(t);
    }
    throw Exception(CastErrorText(declaredType, ClassNameOf(typeid(T)), obj->ClassName()));
  }

  static std::string CastErrorText(const std::string& declared, const std::string& expected,
                                   const std::string& actual);

 private:
  static void RegisterCtor(const std::string& name, TObjectCtor ctor);
  static void RegisterComponentCtor(const std::string& name, TComponentCtor ctor);
};

}  // namespace qv
