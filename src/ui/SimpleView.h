#pragma once
// The plain view most page areas need, and the way a page refuses "Next".
#include <QObject>
#include <QWidget>
#include <string>

#include "ui/UiUtil.h"
#include "ui/WizardFramework.h"

namespace qv {

// A view whose registered control events all raise its OnChange.
class TSimpleView : public TDataConvertView {
 public:
  template <class Control, class Signal>
  void Watch(Control* control, const std::string& eventName, Signal signal) {
    RegisterEvent(control, eventName, [this, control, signal] {
      return QObject::connect(control, signal, [this] { Guarded([this] { Changed(); }); });
    });
  }
};

// The validation message of a page: shown, and the control focused.
inline bool Invalid(QWidget* control, const std::string& message) {
  ShowInfo(control->window(), Q(message));
  control->setFocus();
  return false;
}

// The model as the option class a controller works on.
template <class T>
T& ModelAs(TDataConvertModel* model) {
  return dynamic_cast<T&>(*model);
}

}  // namespace qv
