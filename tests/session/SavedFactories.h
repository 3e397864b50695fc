#pragma once
// Puts back the process-wide factories a test replaced, so one test's
// factories never leak into the next.
#include "base/GlobalStore.h"

namespace qvtest {

class SavedFactories {
 public:
  SavedFactories()
      : db_(qv::GSourceDBFactory.Get()),
        convert_(qv::GSourceConvertFactory.Get()),
        sessions_(qv::GSessionObjectFactory.Get()) {}
  ~SavedFactories() {
    qv::GSourceDBFactory = db_;
    qv::GSourceConvertFactory = convert_;
    qv::GSessionObjectFactory = sessions_;
  }
  SavedFactories(const SavedFactories&) = delete;
  SavedFactories& operator=(const SavedFactories&) = delete;

 private:
  qv::TDBObjectFactory* db_;
  qv::TDBConvertObjectFactory* convert_;
  qv::TConvertSessionObjectFactory* sessions_;
};

}  // namespace qvtest
