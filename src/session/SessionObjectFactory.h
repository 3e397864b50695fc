#pragma once
// The session object factory decides, from the conversion type alone, every
// class a session and its wizard use, and reads a session back from its file.
// Classes are looked up by role in the source and destination class tables and
// created by name through the class registry.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/RttiUtil.h"
#include "session/SessionFileSetting.h"

namespace qv {

class TTaskSession;
class TConvertSession;
class TConvertTypeOptions;
class TSourceSetOptions;
class TDestSetOptions;
class TItemMapOptions;
class TItemMapSourceColumnOptions;
class TItemMapDestColumnOptions;
class TLobConvertOptions;
class TSourceOptions;
class TDestOptions;

// An ordered name=value list; names are looked up without regard to case.
class TNameValueTable {
 public:
  void Set(const std::string& name, const std::string& value);
  // The value of name, empty when absent.
  std::string Value(const std::string& name) const;
  bool Contains(const std::string& name) const;
  const std::vector<std::pair<std::string, std::string>>& Items() const { return Items_; }
  bool Empty() const { return Items_.empty(); }

 private:
  std::vector<std::pair<std::string, std::string>> Items_;
};

class TSessionObjectFactory : public TObject {
 public:
  virtual bool IsSessionFile(const std::string& fileName) const = 0;
  virtual std::unique_ptr<TTaskSession> LoadSession(const std::string& fileName) = 0;
  virtual std::unique_ptr<TObject> NewExecutor() = 0;
  virtual std::unique_ptr<TObject> NewLogOutputer(const std::string& fileName, const std::string& logFile) = 0;
};

class TConvertSessionObjectFactory : public TSessionObjectFactory {
 public:
  TConvertSessionObjectFactory();
  ~TConvertSessionObjectFactory() override;

  // The extension (".uld") must be registered exactly, letter case included.
  bool IsSessionFile(const std::string& fileName) const override;
  std::unique_ptr<TTaskSession> LoadSession(const std::string& fileName) override;
  std::unique_ptr<TObject> NewExecutor() override;
  std::unique_ptr<TObject> NewLogOutputer(const std::string& fileName, const std::string& logFile) override;

  virtual void RegisterExtensions() {}
  virtual void RegisterFileSettings() {}
  virtual void RegisterForms() {}
  virtual void RegisterClasses() {}
  virtual std::unique_ptr<TObject> NewDialog(const std::string& itemType, const std::string& dlgType);
  virtual std::unique_ptr<TItemMapSourceColumnOptions> NewItemMapSourceColumnOptions(const std::string& sourceType);
  virtual std::unique_ptr<TItemMapDestColumnOptions> NewItemMapDestColumnOptions(const std::string& destType);
  virtual std::unique_ptr<TObject> NewItemMapSourceColumnController(const std::string& sourceType);
  virtual std::unique_ptr<TObject> NewItemMapDestColumnController();
  virtual std::unique_ptr<TObject> NewItemMapFieldsConfigColumnController();
  virtual std::unique_ptr<TObject> NewFieldMapController(const TConvertTypeOptions& type);
  virtual std::unique_ptr<TLobConvertOptions> NewLobConvertOptions();
  virtual std::unique_ptr<TObject> NewLobUIPackage();
  virtual std::unique_ptr<TObject> NewLobController();
  virtual bool Capability() const { return true; }

  // The class named for (type, role), created (Interfaces of the class lookup).
  std::unique_ptr<TObject> GetSourceTypeClass(const std::string& type, const std::string& role);
  std::unique_ptr<TObject> GetDestTypeClass(const std::string& type, const std::string& role);
  // Only the class name the tables give; the same errors as above.
  std::string SourceTypeClassName(const std::string& type, const std::string& role) const;
  std::string DestTypeClassName(const std::string& type, const std::string& role) const;

  // Typed conveniences over the class tables.
  std::unique_ptr<TSourceOptions> NewSourceOptions(const std::string& sourceType);
  std::unique_ptr<TDestOptions> NewDestOptions(const std::string& destType);

  // Creation by conversion type.
  std::unique_ptr<TConvertSession> NewSession(const TConvertTypeOptions& type);
  std::unique_ptr<TSourceSetOptions> NewSourceSetOptions(const TConvertTypeOptions& type);
  std::unique_ptr<TDestSetOptions> NewDestSetOptions(const TConvertTypeOptions& type);
  std::unique_ptr<TItemMapOptions> NewItemMapOptions(const TConvertTypeOptions& type);
  // Window classes: created by name, so each fails with the registry's
  // "Can not find class type: " until the window library registers it.
  std::unique_ptr<TObject> NewSourceAreaUIPackage(const TConvertTypeOptions& type);
  std::unique_ptr<TObject> NewDestAreaUIPackage(const TConvertTypeOptions& type);
  std::unique_ptr<TObject> NewSourceSetController(const TConvertTypeOptions& type);
  std::unique_ptr<TObject> NewDestSetController(const TConvertTypeOptions& type);
  std::unique_ptr<TObject> NewExecuteUIPackage(const TConvertTypeOptions& type);
  std::unique_ptr<TObject> NewExcuteController(const TConvertTypeOptions& type);
  std::unique_ptr<TObject> NewItemMapUIPackage(const TConvertTypeOptions& type);
  std::unique_ptr<TObject> NewItemMapController(const TConvertTypeOptions& type);
  std::unique_ptr<TObject> NewWizard(const TConvertTypeOptions& type);
  std::unique_ptr<TObject> NewUIPackage(const TConvertTypeOptions& type);
  // The window class name of a creation by conversion type (empty from
  // NewItemMapController when no case applies; the others raise).
  std::string WindowClassName(const std::string& operation, const TConvertTypeOptions& type) const;
  // The page form class for an item and page type ("TOpenTableDlg").
  std::string DialogClassName(const std::string& itemType, const std::string& dlgType) const;

  // The kind registered for an extension, letter case ignored; empty when none.
  std::string KindOfExtension(const std::string& extension) const;
  // The setting of a kind; false when the kind has none.
  bool FindFileSetting(const std::string& kind, TSessionFileSetting& setting) const;

  const TNameValueTable& Extensions() const { return Extensions_; }
  const std::map<std::string, TSessionFileSetting>& FileSettings() const { return FileSettings_; }
  const TNameValueTable& Forms() const { return Forms_; }
  const std::map<std::string, TNameValueTable>& SourceClasses() const { return SourceClasses_; }
  const std::map<std::string, TNameValueTable>& DestClasses() const { return DestClasses_; }

 protected:
  // Fills the tables through the registration operations; the most derived
  // constructor calls it, once its own operations are in place.
  void RegisterAll();
  void AddExtension(const std::string& extension, const std::string& kind);
  void AddFileSetting(const std::string& kind, const TSessionFileSetting& setting);
  void AddSourceClass(const std::string& role, const std::string& type, const std::string& className);
  void AddDestClass(const std::string& role, const std::string& type, const std::string& className);

  // The object for a class name from the tables; the classes whose constructors
  // take the type are built here with it.
  virtual std::unique_ptr<TObject> CreateSourceClass(const std::string& className, const std::string& type,
                                                     const std::string& role);
  virtual std::unique_ptr<TObject> CreateDestClass(const std::string& className, const std::string& type,
                                                   const std::string& role);

 private:
  TNameValueTable Extensions_;
  std::map<std::string, TSessionFileSetting> FileSettings_;
  TNameValueTable Forms_;
  std::map<std::string, TNameValueTable> SourceClasses_;
  std::map<std::string, TNameValueTable> DestClasses_;
};

class TMarrowbySessionObjectFactory : public TConvertSessionObjectFactory {
 public:
  TMarrowbySessionObjectFactory();

  void RegisterExtensions() override;
  void RegisterFileSettings() override;
  void RegisterForms() override;
  void RegisterClasses() override;
  std::unique_ptr<TItemMapSourceColumnOptions> NewItemMapSourceColumnOptions(const std::string& sourceType) override;
  std::unique_ptr<TItemMapDestColumnOptions> NewItemMapDestColumnOptions(const std::string& destType) override;
  std::unique_ptr<TObject> NewItemMapSourceColumnController(const std::string& sourceType) override;
  std::unique_ptr<TObject> NewFieldMapController(const TConvertTypeOptions& type) override;
};

// The extension of a file name with its dot (".uld"), empty when none.
std::string SessionFileExtension(const std::string& fileName);

}  // namespace qv
