#pragma once
// Process-wide references that many parts read, set while the application
// object is built and left in place until exit (nothing may use them after the
// application object is gone). Factories are typed by their own subsystems.
namespace qv {

class TObject;

extern TObject* GSessionObjectFactory;
// Date, time and date-time fields are read as fixed ISO-style texts when true.
extern bool GDateTimeAsText;
// The conversion type of the session being built or run.
extern TObject* GConvertTypeOptions;
extern TObject* GSourceDBFactory;
extern TObject* GTargetDBFactory;
extern TObject* GSourceConvertFactory;
extern TObject* GTargetConvertFactory;

}  // namespace qv
