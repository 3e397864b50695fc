#pragma once
// The detail panels of a schedule, one per kind of time trigger, shared by the
// new-task wizard's "Trigger Details" page and the properties' "Schedule" tab.
#include <QStackedWidget>
#include <array>
#include <cstdint>

#include "platform/TaskTrigger.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QRadioButton;
class QSpinBox;
class QTimeEdit;

namespace qv {

class TTriggerPanels : public QStackedWidget {
  Q_OBJECT
 public:
  explicit TTriggerPanels(QWidget* parent);

  // Brings the kind's panel to front (a panel saying there are no details for
  // an event trigger).
  void ShowKind(TTriggerKind kind);
  // Sets the panel of the trigger's kind from it and brings it to front.
  void Load(const TTaskTrigger& trigger);
  // The kind the shown panel gives (the monthly panel: by day or by weekday).
  TTriggerKind Kind() const;
  // Sets kind and details from the shown panel; weekly and monthly triggers
  // begin today.
  void Apply(TTaskTrigger& trigger) const;
  std::uint32_t WeekDays() const;
  std::uint32_t Months() const;

 signals:
  void Changed();

 private:
  QWidget* NewPanel(const char* name);
  QTimeEdit* AddTime(QWidget* panel, const char* name);
  QDateEdit* AddDate(QWidget* panel, const char* name);
  QSpinBox* AddSpin(const char* name, int max, const QString& accessible, QWidget* panel);
  TDateTime TimeOf(const QTimeEdit* edit) const;

  TTriggerKind Kind_ = TTriggerKind::Once;
  QWidget* pnlOnce_ = nullptr;
  QWidget* pnlDaily_ = nullptr;
  QWidget* pnlWeekly_ = nullptr;
  QWidget* pnlMonthly_ = nullptr;
  QWidget* pnlNone_ = nullptr;
  QTimeEdit* OnceTime_ = nullptr;
  QDateEdit* OnceDate_ = nullptr;
  QTimeEdit* DailyTime_ = nullptr;
  QDateEdit* DailyDate_ = nullptr;
  QRadioButton* EveryDay_ = nullptr;
  QRadioButton* EveryNDays_ = nullptr;
  QSpinBox* Days_ = nullptr;
  QTimeEdit* WeeklyTime_ = nullptr;
  QSpinBox* Weeks_ = nullptr;
  std::array<QCheckBox*, 7> WeekDayBoxes_{};
  QTimeEdit* MonthlyTime_ = nullptr;
  QRadioButton* ByDay_ = nullptr;
  QSpinBox* Day_ = nullptr;
  QRadioButton* ByWeekday_ = nullptr;
  QComboBox* Week_ = nullptr;
  QComboBox* WeekDay_ = nullptr;
  std::array<QCheckBox*, 12> MonthBoxes_{};
};

}  // namespace qv
