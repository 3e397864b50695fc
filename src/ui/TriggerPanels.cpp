/*
 * Shows and edits the time details of one task trigger, with one stacked panel per kind: once,
 * daily, weekly, monthly, and a panel with no details for event triggers. Load copies a
 * TTaskTrigger into the panel of its kind and brings that panel to front through ShowKind. Apply
 * writes the shown panel's values back into a trigger, and Kind decides the kind that is written.
 * Kind_ is set only by ShowKind; on the monthly panel the by-day radio button picks between the
 * two monthly kinds. Changed fires when the kind is shown and when a weekday or month box is
 * toggled, but not when a time, date or number is edited.
 */
#include "ui/TriggerPanels.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <algorithm>

#include "platform/RegionalSettings.h"
#include "ui/UiUtil.h"
#include "ui/logic/TaskLogic.h"

namespace qv {

namespace {

const char* const kWeekDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kWeekNames[] = {"First", "Second", "Third", "Forth", "Last"};

// Builds a QDate from the decoded year, month and day; any time of day in the value is dropped.
QDate DateOf(TDateTime value) {
  const TDateTimeParts p = DecodeDateTime(value);
  return QDate(p.Year, p.Month, p.Day);
}

// Keeps only hour and minute, so seconds in the stored start time do not reach the time edit.
QTime TimeOfDay(TDateTime value) {
  const TDateTimeParts p = DecodeDateTime(value);
  return QTime(p.Hour, p.Minute);
}

TDateTime ValueOf(const QDate& d) { return EncodeDate(d.year(), d.month(), d.day()); }

// Cuts NowDateTime down to its whole part; Apply uses this as today's date when a weekly or
// monthly trigger begins.
TDateTime Today() { return static_cast<TDateTime>(static_cast<long long>(NowDateTime())); }

}  // namespace

TTriggerPanels::TTriggerPanels(QWidget* parent) : QStackedWidget(parent) {
  setObjectName("pnlTriggerDetails");
  const TDateTime now = NowDateTime();

  // The panels are built in this order, and each one starts with the start-time row; the date row
  // is added last, after the panel's own rows.
  pnlOnce_ = NewPanel("pnlOnce");
  OnceTime_ = AddTime(pnlOnce_, "dtpOnceTime");
  OnceDate_ = AddDate(pnlOnce_, "dtpOnceDate");
  // On the once panel the time is on row 0 and the date on row 1, so the stretch in row 2 keeps
  // both at the top.
  static_cast<QGridLayout*>(pnlOnce_->layout())->setRowStretch(2, 1);

  pnlDaily_ = NewPanel("pnlDaily");
  DailyTime_ = AddTime(pnlDaily_, "dtpDailyTime");
  {
    auto* grid = static_cast<QGridLayout*>(pnlDaily_->layout());
    EveryDay_ = new QRadioButton("Every d&ay", pnlDaily_);
    EveryDay_->setObjectName("rbEveryDay");
    EveryDay_->setAccessibleName("Every day");
    EveryNDays_ = new QRadioButton("&Every", pnlDaily_);
    EveryNDays_->setObjectName("rbEveryNDays");
    EveryNDays_->setAccessibleName("Every n days");
    EveryDay_->setChecked(true);
    // A value of 1 to 255 days; the spin box is only enabled while "Every n days" is checked.
    Days_ = AddSpin("speDays", 255, "Days between runs", pnlDaily_);
    auto* row = new QHBoxLayout;
    row->addWidget(EveryNDays_);
    row->addWidget(Days_);
    auto* days = new QLabel("days", pnlDaily_);
    days->setObjectName("lblDays");
    row->addWidget(days);
    row->addStretch(1);
    grid->addWidget(EveryDay_, 1, 0, 1, 2);
    grid->addLayout(row, 2, 0, 1, 2);
    // EveryDay_ and EveryNDays_ share a parent, so Qt makes them exclusive. Toggling either one
    // toggles EveryNDays_, and that keeps the spin box's enabled state in step.
    connect(EveryNDays_, &QRadioButton::toggled, Days_, &QSpinBox::setEnabled);
    Days_->setEnabled(false);
  }
  DailyDate_ = AddDate(pnlDaily_, "dtpDailyDate");
  // The time is on row 0, the two radio rows on 1 and 2, and AddDate takes rowCount(), which is 3.
  // The stretch therefore goes in row 4.
  static_cast<QGridLayout*>(pnlDaily_->layout())->setRowStretch(4, 1);

  pnlWeekly_ = NewPanel("pnlWeekly");
  WeeklyTime_ = AddTime(pnlWeekly_, "dtpWeeklyTime");
  {
    auto* grid = static_cast<QGridLayout*>(pnlWeekly_->layout());
    auto* every = new QLabel("Every", pnlWeekly_);
    every->setObjectName("lblEveryWeeks");
    Weeks_ = AddSpin("speWeeks", 52, "Weeks between runs", pnlWeekly_);
    every->setBuddy(Weeks_);
    auto* row = new QHBoxLayout;
    row->addWidget(every);
    row->addWidget(Weeks_);
    auto* weeks = new QLabel("weeks", pnlWeekly_);
    weeks->setObjectName("lblWeeks");
    row->addWidget(weeks);
    row->addStretch(1);
    grid->addLayout(row, 1, 0, 1, 2);
    auto* boxes = new QGridLayout;
    for (int d = 0; d < 7; ++d) {
      auto* box = new QCheckBox(QString(kWeekDayNames[d]).left(3), pnlWeekly_);
      box->setObjectName(QString("chk") + kWeekDayNames[d]);
      box->setAccessibleName(kWeekDayNames[d]);
      // Four boxes per row: Sunday to Wednesday on row 0 and Thursday to Saturday on row 1. Each
      // box is named like "chkSunday", with a three-letter caption such as "Sun".
      boxes->addWidget(box, d / 4, d % 4);
      WeekDayBoxes_[std::size_t(d)] = box;
      connect(box, &QCheckBox::toggled, this, &TTriggerPanels::Changed);
    }
    grid->addLayout(boxes, 2, 0, 1, 2);
    grid->setRowStretch(3, 1);
  }

  pnlMonthly_ = NewPanel("pnlMonthly");
  MonthlyTime_ = AddTime(pnlMonthly_, "dtpMonthlyTime");
  {
    auto* grid = static_cast<QGridLayout*>(pnlMonthly_->layout());
    ByDay_ = new QRadioButton("&Day", pnlMonthly_);
    ByDay_->setObjectName("rbDay");
    ByDay_->setAccessibleName("Day of the month");
    ByDay_->setChecked(true);
    Day_ = AddSpin("speDay", 31, "Day of the month", pnlMonthly_);
    ByWeekday_ = new QRadioButton("T&he", pnlMonthly_);
    ByWeekday_->setObjectName("rbThe");
    ByWeekday_->setAccessibleName("The weekday of a week");
    Week_ = new QComboBox(pnlMonthly_);
    Week_->setObjectName("cbbWeek");
    Week_->setAccessibleName("Week of the month");
    for (const char* w : kWeekNames) Week_->addItem(w);
    WeekDay_ = new QComboBox(pnlMonthly_);
    WeekDay_->setObjectName("cbbWeekDay");
    WeekDay_->setAccessibleName("Day of the week");
    for (const char* d : kWeekDayNames) WeekDay_->addItem(d);
    auto* row = new QHBoxLayout;
    row->addWidget(ByDay_);
    row->addWidget(Day_);
    row->addSpacing(12);
    row->addWidget(ByWeekday_);
    row->addWidget(Week_);
    row->addWidget(WeekDay_);
    row->addStretch(1);
    grid->addLayout(row, 1, 0, 1, 2);
    // Only one of the two monthly modes has its controls enabled. The handler is connected to
    // ByDay_ alone because the exclusive radio pair toggles ByDay_ whichever button is clicked.
    // The direct call below sets the starting state.
    const auto sync = [this] {
      Day_->setEnabled(ByDay_->isChecked());
      Week_->setEnabled(!ByDay_->isChecked());
      WeekDay_->setEnabled(!ByDay_->isChecked());
    };
    connect(ByDay_, &QRadioButton::toggled, this, sync);
    sync();
    auto* boxes = new QGridLayout;
    boxes->setVerticalSpacing(2);
    const auto& fs = RegionalSettings();
    for (int m = 0; m < 12; ++m) {
      auto* box = new QCheckBox(Q(fs.ShortMonthNames[std::size_t(m)]), pnlMonthly_);
      box->setObjectName(Q("chk" + fs.LongMonthNames[std::size_t(m)]));
      box->setAccessibleName(Q(fs.LongMonthNames[std::size_t(m)]));
      // Six months per row, in two rows.
      boxes->addWidget(box, m / 6, m % 6);
      MonthBoxes_[std::size_t(m)] = box;
      connect(box, &QCheckBox::toggled, this, &TTriggerPanels::Changed);
    }
    grid->addLayout(boxes, 2, 0, 1, 2);
    grid->setRowStretch(3, 1);
  }

  pnlNone_ = NewPanel("pnlNoDetails");
  {
    auto* none = new QLabel("This schedule starts on an event; it has no time details.", pnlNone_);
    none->setObjectName("lblNoDetails");
    none->setWordWrap(true);
    auto* grid = static_cast<QGridLayout*>(pnlNone_->layout());
    grid->addWidget(none, 0, 0);
    grid->setRowStretch(1, 1);
  }

  // The pickers start at now; the weekly and monthly boxes at today.
  Load(MakeTrigger(TTriggerKind::Once, now));
  Load(MakeTrigger(TTriggerKind::Daily, now));
  Load(MakeTrigger(TTriggerKind::Weekly, now));
  Load(MakeTrigger(TTriggerKind::MonthlyByDay, now));
  ShowKind(TTriggerKind::Once);
}

QWidget* TTriggerPanels::NewPanel(const char* name) {
  auto* panel = new QWidget(this);
  panel->setObjectName(name);
  // Every panel gets a margin-free grid; column 0 holds labels and column 1 stretches for the
  // editors. The panel becomes a page of this stacked widget.
  auto* grid = new QGridLayout(panel);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setColumnStretch(1, 1);
  addWidget(panel);
  return panel;
}

QTimeEdit* TTriggerPanels::AddTime(QWidget* panel, const char* name) {
  auto* grid = static_cast<QGridLayout*>(panel->layout());
  auto* label = new QLabel("Start &time:", panel);
  // The label's name comes from the editor's, e.g. "dtpOnceTime" gives "lblOnceTime".
  label->setObjectName(QString(name).replace("dtp", "lbl"));
  auto* edit = new QTimeEdit(panel);
  edit->setObjectName(name);
  edit->setDisplayFormat("HH:mm");
  edit->setAccessibleName("Start time");
  label->setBuddy(edit);
  // An empty QGridLayout still reports one row, so the count check puts the first row at 0; later
  // rows go after the last used one.
  const int row = grid->count() == 0 ? 0 : grid->rowCount();
  grid->addWidget(label, row, 0);
  grid->addWidget(edit, row, 1, Qt::AlignLeft);
  return edit;
}

QDateEdit* TTriggerPanels::AddDate(QWidget* panel, const char* name) {
  auto* grid = static_cast<QGridLayout*>(panel->layout());
  auto* label = new QLabel("Start &date:", panel);
  label->setObjectName(QString(name).replace("dtp", "lbl"));
  auto* edit = new QDateEdit(panel);
  edit->setObjectName(name);
  edit->setCalendarPopup(true);
  // The regional short date, as the schedule texts write it (its d, M and y
  // read the same in Qt's patterns).
  edit->setDisplayFormat(Q(RegionalSettings().ShortDateFormat));
  edit->setAccessibleName("Start date");
  label->setBuddy(edit);
  const int row = grid->count() == 0 ? 0 : grid->rowCount();
  grid->addWidget(label, row, 0);
  grid->addWidget(edit, row, 1, Qt::AlignLeft);
  return edit;
}

QSpinBox* TTriggerPanels::AddSpin(const char* name, int max, const QString& accessible, QWidget* panel) {
  auto* spin = new QSpinBox(panel);
  spin->setObjectName(name);
  // The lowest value is always 1, so setValue(0) from a trigger shows 1.
  spin->setRange(1, max);
  spin->setAccessibleName(accessible);
  return spin;
}

void TTriggerPanels::ShowKind(TTriggerKind kind) {
  Kind_ = kind;
  switch (kind) {
    case TTriggerKind::Once: setCurrentWidget(pnlOnce_); break;
    case TTriggerKind::Daily: setCurrentWidget(pnlDaily_); break;
    case TTriggerKind::Weekly: setCurrentWidget(pnlWeekly_); break;
    case TTriggerKind::MonthlyByDay:
    case TTriggerKind::MonthlyByWeekday: setCurrentWidget(pnlMonthly_); break;
    // Event-started kinds have no time fields and share the panel of explanatory text.
    default: setCurrentWidget(pnlNone_); break;
  }
  emit Changed();
}

void TTriggerPanels::Load(const TTaskTrigger& t) {
  const QTime time = TimeOfDay(t.StartTime);
  const QDate date = DateOf(t.BeginDate);
  switch (t.Kind) {
    case TTriggerKind::Once:
      OnceTime_->setTime(time);
      OnceDate_->setDate(date);
      break;
    case TTriggerKind::Daily:
      DailyTime_->setTime(time);
      DailyDate_->setDate(date);
      (t.Interval > 1 ? EveryNDays_ : EveryDay_)->setChecked(true);
      Days_->setValue(t.Interval);
      break;
    case TTriggerKind::Weekly:
      WeeklyTime_->setTime(time);
      Weeks_->setValue(t.Interval);
      for (int d = 0; d < 7; ++d) WeekDayBoxes_[std::size_t(d)]->setChecked(t.WeekDays & WeekDayBit(d));
      break;
    case TTriggerKind::MonthlyByDay:
    case TTriggerKind::MonthlyByWeekday: {
      MonthlyTime_->setTime(time);
      (t.Kind == TTriggerKind::MonthlyByDay ? ByDay_ : ByWeekday_)->setChecked(true);
      int day = 1;
      while (day < 31 && !(t.Days & DayBit(day))) ++day;
      Day_->setValue(t.Days ? day : DateOf(t.BeginDate).day());
      // WeekNumber 1 to 5 maps to indices 0 to 4, and values outside that range are clamped; e.g.
      // 0 gives "First" and 7 gives "Last". Apply stores index + 1.
      Week_->setCurrentIndex(std::max(0, std::min(4, t.WeekNumber - 1)));
      int weekDay = 0;
      while (weekDay < 6 && !(t.WeekDays & WeekDayBit(weekDay))) ++weekDay;
      WeekDay_->setCurrentIndex(t.WeekDays ? weekDay : WeekDayOf(t.BeginDate));
      for (int m = 0; m < 12; ++m) MonthBoxes_[std::size_t(m)]->setChecked(t.Months & MonthBit(m + 1));
      break;
    }
    default: break;
  }
  // Even kinds not handled above reach ShowKind, which shows the panel with no details.
  ShowKind(t.Kind);
}

TTriggerKind TTriggerPanels::Kind() const {
  if (Kind_ == TTriggerKind::MonthlyByDay || Kind_ == TTriggerKind::MonthlyByWeekday)
    return ByDay_->isChecked() ? TTriggerKind::MonthlyByDay : TTriggerKind::MonthlyByWeekday;
  return Kind_;
}

TDateTime TTriggerPanels::TimeOf(const QTimeEdit* edit) const {
  // Seconds and milliseconds are always stored as zero.
  return EncodeTime(edit->time().hour(), edit->time().minute(), 0, 0);
}

std::uint32_t TTriggerPanels::WeekDays() const {
  std::uint32_t bits = 0;
  for (int d = 0; d < 7; ++d)
    if (WeekDayBoxes_[std::size_t(d)]->isChecked()) bits |= WeekDayBit(d);
  return bits;
}

std::uint32_t TTriggerPanels::Months() const {
  std::uint32_t bits = 0;
  for (int m = 0; m < 12; ++m)
    if (MonthBoxes_[std::size_t(m)]->isChecked()) bits |= MonthBit(m + 1);
  return bits;
}

// Only the fields of the shown kind are written; e.g. MonthlyByDay leaves WeekNumber and WeekDays
// as they were. For event kinds only Kind changes.
void TTriggerPanels::Apply(TTaskTrigger& t) const {
  t.Kind = Kind();
  switch (t.Kind) {
    case TTriggerKind::Once:
      t.StartTime = TimeOf(OnceTime_);
      t.BeginDate = ValueOf(OnceDate_->date());
      break;
    case TTriggerKind::Daily:
      t.StartTime = TimeOf(DailyTime_);
      t.BeginDate = ValueOf(DailyDate_->date());
      // "Every day" stores 1 whatever the spin box holds.
      t.Interval = EveryDay_->isChecked() ? 1 : Days_->value();
      break;
    case TTriggerKind::Weekly:
      t.StartTime = TimeOf(WeeklyTime_);
      t.BeginDate = Today();
      t.Interval = Weeks_->value();
      t.WeekDays = WeekDays();
      break;
    case TTriggerKind::MonthlyByDay:
      t.StartTime = TimeOf(MonthlyTime_);
      t.BeginDate = Today();
      t.Days = DayBit(Day_->value());
      t.Months = Months();
      break;
    case TTriggerKind::MonthlyByWeekday:
      t.StartTime = TimeOf(MonthlyTime_);
      t.BeginDate = Today();
      t.WeekNumber = Week_->currentIndex() + 1;
      // Exactly one weekday bit is stored: the one at the combo's index, with Sunday as 0.
      t.WeekDays = WeekDayBit(WeekDay_->currentIndex());
      t.Months = Months();
      break;
    default: break;
  }
}

}  // namespace qv
