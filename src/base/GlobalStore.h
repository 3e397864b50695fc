#pragma once
// Process-wide references that many parts read, set while the application
// object is built and left in place until exit (nothing may use them after the
// application object is gone). Each entry has the type of what it refers to;
// reading an unset entry through * or -> raises an exception naming it, so a
// part started before the application object fails loudly instead of quietly
// skipping its work.
namespace qv {

class TConvertSessionObjectFactory;
class TConvertTypeOptions;
class TDBObjectFactory;
class TDBConvertObjectFactory;

// Raises the exception for an entry read before it was set.
[[noreturn]] void ThrowGlobalNotSet(const char* name);

template <class T>
class TGlobalRef {
 public:
  explicit constexpr TGlobalRef(const char* name) : Name_(name) {}
  TGlobalRef(const TGlobalRef&) = delete;
  TGlobalRef& operator=(const TGlobalRef&) = delete;

  TGlobalRef& operator=(T* value) {
    Value_ = value;
    return *this;
  }
  // The entry or nullptr, for the few readers to whom "not set" is a state
  // (also what the entry converts to, as the window's dialogs take it).
  T* Get() const { return Value_; }
  operator T*() const { return Value_; }
  T& operator*() const { return *Required(); }
  T* operator->() const { return Required(); }
  const char* Name() const { return Name_; }

 private:
  T* Required() const {
    if (!Value_) ThrowGlobalNotSet(Name_);
    return Value_;
  }

  const char* Name_;
  T* Value_ = nullptr;
};

extern TGlobalRef<TConvertSessionObjectFactory> GSessionObjectFactory;
// Date, time and date-time fields are read as fixed ISO-style texts when true.
extern bool GDateTimeAsText;
// The conversion type of the session being built or run.
extern TGlobalRef<TConvertTypeOptions> GConvertTypeOptions;
extern TGlobalRef<TDBObjectFactory> GSourceDBFactory;
// Not set when the target is a workbook rather than a database.
extern TGlobalRef<TDBObjectFactory> GTargetDBFactory;
extern TGlobalRef<TDBConvertObjectFactory> GSourceConvertFactory;
extern TGlobalRef<TDBConvertObjectFactory> GTargetConvertFactory;

}  // namespace qv
