#pragma once
// What a wizard test runs in: the main window logged on to a folder of DBF
// tables through the real logon dialog, with the factories the wizards use
// set as the process-wide ones; everything undone again afterwards.
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <memory>
#include <string>

#include "ModalHelper.h"
#include "base/GlobalStore.h"
#include "convert/DBConvertObjectFactory.h"
#include "dbaccess/DBObjectFactory.h"
#include "platform/Registry.h"
#include "session/SessionObjectFactory.h"
#include "ui/MainForm.h"

namespace qvtest {

class TWizardHome {
 public:
  std::unique_ptr<qv::TDBObjectFactory> Factory;
  std::unique_ptr<qv::TDBConvertObjectFactory> Convert;
  std::unique_ptr<qv::TMarrowbySessionObjectFactory> Sessions;
  std::unique_ptr<qv::TMainForm> Form;

  // Logs on to folder; true when the window is logged on.
  bool Start(const std::string& folder) {
    Factory = std::make_unique<qv::TDBObjectFactory>("Dbf");
    qv::GSourceDBFactory = Factory.get();
    Convert = std::make_unique<qv::TDBConvertObjectFactory>(&Factory->Connection());
    qv::GSourceConvertFactory = Convert.get();
    Sessions = std::make_unique<qv::TMarrowbySessionObjectFactory>();
    qv::GSessionObjectFactory = Sessions.get();
    Form = std::make_unique<qv::TMainForm>(Factory.get());
    OnModal("DBFLogonForm", [folder](QWidget* dialog) {
      auto* path = dialog->findChild<QLineEdit*>("edtDbfPath");
      path->clear();
      QTest::keyClicks(path, QString::fromStdString(folder));
      QTest::mouseClick(dialog->findChild<QPushButton*>("btnConnect"), Qt::LeftButton);
    });
    Form->actLogonExecute();
    return Form->LoggedOn();
  }

  void Stop() {
    Form.reset();
    qv::GSessionObjectFactory = nullptr;
    Sessions.reset();
    qv::GSourceConvertFactory = nullptr;
    Convert.reset();
    qv::GSourceDBFactory = nullptr;
    Factory.reset();
    qv::TRegistry::SetCurrent(nullptr);
  }
};

}  // namespace qvtest
