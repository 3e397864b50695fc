#pragma once
// Dates and triggers for the scheduled-task tests.
#include <cstdint>

#include "platform/DateTime.h"
#include "platform/TaskTrigger.h"

namespace qvtest {

inline qv::TDateTime At(int y, int m, int d, int h = 0, int mi = 0) {
  return qv::EncodeDateTime(y, m, d, h, mi, 0, 0);
}

// A trigger beginning at begin (day and time) with the details given.
inline qv::TTaskTrigger Trigger(qv::TTriggerKind kind, qv::TDateTime begin, int interval = 1,
                                std::uint32_t weekDays = 0, std::uint32_t days = 0, std::uint32_t months = 0,
                                int week = 1) {
  qv::TTaskTrigger t = qv::MakeTrigger(kind, begin);
  t.Interval = interval;
  t.WeekDays = weekDays;
  t.Days = days;
  t.Months = months;
  t.WeekNumber = week;
  return t;
}

}  // namespace qvtest
