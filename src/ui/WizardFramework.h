#pragma once
// The small model-view-controller framework the wizard pages are built on:
// option objects are the models, a view wraps the controls of one page area, a
// controller moves values between the two and reports changes, and a UI
// package finds an area's controls on its page by name.
#include <QMetaObject>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/RttiUtil.h"

namespace qv {

class TDataConvertModel;
class TConvertTypeOptions;

// Handlers taken off controls while a view is muted, keyed "control.event".
class TNotifyEventMap {
 public:
  using TConnector = std::function<QMetaObject::Connection()>;
  void Put(const std::string& key, TConnector connector) { Map_[key] = std::move(connector); }
  std::map<std::string, TConnector>& Items() { return Map_; }

 private:
  std::map<std::string, TConnector> Map_;
};

class TDataConvertView : public TObject {
 public:
  virtual ~TDataConvertView();
  std::function<void()> OnChange;

  // Connects a control's change event to the view's OnChange; connect makes
  // the connection (again after muting).
  void RegisterEvent(QObject* control, const std::string& eventName, TNotifyEventMap::TConnector connect);
  void MuteEvents();
  void RestoreEvents();
  bool Muted() const { return Muted_; }
  virtual bool Validate() { return true; }

 protected:
  void Changed() {
    if (!Muted_ && OnChange) OnChange();
  }

 private:
  struct TEntry {
    std::string Key;
    TNotifyEventMap::TConnector Connect;
    QMetaObject::Connection Connection;
  };
  std::vector<TEntry> Events_;
  TNotifyEventMap Kept_;
  bool Muted_ = false;
};

// Finds the named controls of one page area.
class TUIPackage : public TObject {
 public:
  virtual void Bind(QWidget* form);
  QWidget* Form() const { return Form_; }
  // The bound control; nullptr for an optional control the page lacks.
  QWidget* Control(const std::string& name) const;
  template <class T>
  T* Get(const std::string& name) const {
    return qobject_cast<T*>(Control(name));
  }

 protected:
  std::vector<std::string> Required_;
  std::vector<std::string> Optional_;

 private:
  QWidget* Form_ = nullptr;
  std::map<std::string, QWidget*> Controls_;
};

// The empty package of an area that has no page.
class TPartUIPackage : public TUIPackage {};

// Packages of one conversion type: source, destination, item map, field map,
// preview, rows selection, miscellaneous options, execute area.
class TConvertUIPackage : public TUIPackage {
 public:
  enum TPart { Source, Dest, ItemMap, FieldMap, Preview, RowsSelect, Misc, Execute, PartCount };
  TConvertUIPackage();
  void Bind(QWidget* form) override;
  std::unique_ptr<TUIPackage> Parts[PartCount];
  std::unique_ptr<TConvertTypeOptions> Type;
};
class TBatchConvertUIPackage : public TConvertUIPackage {};

class TDataConvertController : public TObject {
 public:
  ~TDataConvertController() override;
  std::function<void(TDataConvertController*)> OnChange;

  void Init(TUIPackage* part);
  void LoadSessionOptions();
  void SaveSessionOptions();
  bool ValidateAll();
  void SaveAndNotify();

  virtual void SaveOptions() {}
  virtual void LoadOptions() {}
  virtual void CreateView() {}
  virtual void InitUIForSubControllers();
  virtual bool Validate() { return true; }
  virtual void SetModel(TDataConvertModel* model) { Model_ = model; }

  TDataConvertModel* Model() const { return Model_; }
  TDataConvertView* View() const { return View_.get(); }
  TUIPackage* Part() const { return Part_; }
  const std::vector<TDataConvertController*>& SubControllers() const { return Subs_; }

 protected:
  // The part as the package class a controller needs ("Cast Error: ..." otherwise).
  template <class T>
  T* PartAs() const {
    if (auto* t = dynamic_cast<T*>(Part_)) return t;
    throw Exception(TRttiUtil::CastErrorText("TUIPackage", ClassNameOf(typeid(T)),
                                             Part_ ? Part_->ClassName() : std::string("nil")));
  }
  void ViewChanged();
  void Changed();

  TUIPackage* Part_ = nullptr;
  TDataConvertModel* Model_ = nullptr;
  std::unique_ptr<TDataConvertView> View_;
  std::vector<TDataConvertController*> Subs_;
};

// The controller of an area this version's wizards do not show.
class TNullController : public TDataConvertController {};

// Runs load, save and validate over the registered controllers in order.
class TConvertSessionFormMapper : public TObject {
 public:
  void Register(TDataConvertController* c) { Controllers_.push_back(c); }
  // Errors become "Can not load session" / "Can not save session" after a log line.
  void LoadSessionOptions();
  void SaveSessionOptions();
  bool ValidateAll();

 private:
  std::vector<TDataConvertController*> Controllers_;
};

}  // namespace qv
