/*
 * Implements the plumbing for wizard views, packages and controllers. A view keeps each registered
 * control event as a connector, so MuteEvents can drop the live connections and RestoreEvents can
 * make them again. A package looks up its required and optional controls by object name when bound
 * to a page. A controller is initialised with its package and creates its view, and every view
 * change saves its options and raises OnChange. The form mapper runs load, save and validate over
 * its controllers in registration order.
 */
#include "ui/WizardFramework.h"

#include "base/Log.h"
#include "session/ConvertTypeOptions.h"

namespace qv {

TDataConvertView::~TDataConvertView() {
  // Disconnecting a connection that was already dropped by muting does nothing, so muted entries
  // need no special case here.
  for (auto& e : Events_) QObject::disconnect(e.Connection);
}

void TDataConvertView::RegisterEvent(QObject* control, const std::string& eventName,
                                     TNotifyEventMap::TConnector connect) {
  // The key is the control's object name, a point and the event name, for example
  // "edtFile.textChanged".
  TEntry e{control->objectName().toStdString() + "." + eventName, std::move(connect), {}};
  if (!Muted_) e.Connection = e.Connect();
  Events_.push_back(std::move(e));
}

void TDataConvertView::MuteEvents() {
  // The early return stops a second mute from putting the connectors into Kept_ again.
  if (Muted_) return;
  for (auto& e : Events_) {
    QObject::disconnect(e.Connection);
    Kept_.Put(e.Key, e.Connect);
  }
  Muted_ = true;
}

void TDataConvertView::RestoreEvents() {
  if (!Muted_) return;
  for (auto& e : Events_) e.Connection = Kept_.Items().at(e.Key)();
  Kept_.Items().clear();
  Muted_ = false;
}

void TUIPackage::Bind(QWidget* form) {
  Form_ = form;
  Controls_.clear();
  auto find = [form](const std::string& name) -> QWidget* {
    // findChild searches only the form's children, so the form itself is checked by name first.
    if (form->objectName().toStdString() == name) return form;
    return form->findChild<QWidget*>(QString::fromStdString(name));
  };
  for (const auto& name : Required_) {
    QWidget* w = find(name);
    // A missing required control stops the whole bind with an exception naming the control and the
    // page.
    if (!w) throw Exception("Can not find '" + name + "' in '" + form->objectName().toStdString() + "'");
    Controls_[name] = w;
  }
  // A missing optional control is simply left out, so Control returns nullptr for it.
  for (const auto& name : Optional_)
    if (QWidget* w = find(name)) Controls_[name] = w;
}

QWidget* TUIPackage::Control(const std::string& name) const {
  auto it = Controls_.find(name);
  return it == Controls_.end() ? nullptr : it->second;
}

TConvertUIPackage::TConvertUIPackage() {
  // Every part starts as an empty package, so Bind has something to bind for each area.
  for (auto& p : Parts) p = std::make_unique<TPartUIPackage>();
}

void TConvertUIPackage::Bind(QWidget* form) {
  TUIPackage::Bind(form);
  // A part set to null is skipped.
  for (auto& p : Parts)
    if (p) p->Bind(form);
}

TDataConvertController::~TDataConvertController() = default;

void TDataConvertController::Init(TUIPackage* part) {
  Part_ = part;
  CreateView();
  // The view exists only if CreateView made one. Its changes go to ViewChanged, which saves
  // options before telling listeners.
  if (View_) View_->OnChange = [this] { ViewChanged(); };
  InitUIForSubControllers();
}

void TDataConvertController::InitUIForSubControllers() {
  // A controller with sub-controllers must override this method; the base version refuses to run
  // with any sub-controllers present.
  if (!Subs_.empty()) throw Exception("Should inherited InitUIForSubControllers for " + ClassName());
}

void TDataConvertController::ViewChanged() {
  SaveOptions();
  Changed();
}

void TDataConvertController::Changed() {
  if (OnChange) OnChange(this);
}

void TDataConvertController::LoadSessionOptions() {
  LoadOptions();
  // Loading goes parent first and then sub-controllers; saving below goes the other way,
  // sub-controllers first and the parent last.
  for (auto* s : Subs_) s->LoadSessionOptions();
}

void TDataConvertController::SaveSessionOptions() {
  for (auto* s : Subs_) s->SaveSessionOptions();
  SaveOptions();
}

bool TDataConvertController::ValidateAll() {
  // Validation checks the view, then the controller, then each sub-controller, and stops at the
  // first failure.
  if (View_ && !View_->Validate()) return false;
  if (!Validate()) return false;
  for (auto* s : Subs_)
    if (!s->ValidateAll()) return false;
  return true;
}

void TDataConvertController::SaveAndNotify() {
  SaveSessionOptions();
  Changed();
}

void TConvertSessionFormMapper::LoadSessionOptions() {
  for (auto* c : Controllers_) {
    try {
      c->LoadSessionOptions();
    } catch (const std::exception& e) {
      // The specific error goes only to the log; callers get a generic message.
      TLog::Global().Error("Class: " + c->ClassName() + ".LoadSessionOptions, " + e.what());
      throw Exception("Can not load session");
    }
  }
}

void TConvertSessionFormMapper::SaveSessionOptions() {
  for (auto* c : Controllers_) {
    try {
      c->SaveSessionOptions();
    } catch (const std::exception& e) {
      TLog::Global().Error("Class: " + c->ClassName() + ".SaveSessionOptions, " + e.what());
      throw Exception("Can not save session");
    }
  }
}

bool TConvertSessionFormMapper::ValidateAll() {
  for (auto* c : Controllers_)
    if (!c->ValidateAll()) return false;
  return true;
}

}  // namespace qv
