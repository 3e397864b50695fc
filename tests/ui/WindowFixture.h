#pragma once
// What a window test starts from: its own home and DBF folder, the "Dbf"
// factory as the application's source, and the main window logged on to the
// folder through the logon dialog. Stop frees them in the order the window needs.
#include <QApplication>
#include <QtTest>
#include <functional>
#include <memory>

#include "../TestHome.h"
#include "ModalHelper.h"
#include "base/GlobalStore.h"
#include "dbaccess/DBObjectFactory.h"
#include "platform/Registry.h"
#include "ui/MainForm.h"

namespace qvtest {

struct WindowFixture {
  std::unique_ptr<TempDir> Home;
  std::unique_ptr<TempDir> Data;
  std::unique_ptr<qv::TDBObjectFactory> Factory;
  std::unique_ptr<qv::TMainForm> Form;

  // writeTables fills the folder before the logon.
  void Start(const std::function<void(TempDir&)>& writeTables) {
    Home = std::make_unique<TempDir>();
    Data = std::make_unique<TempDir>();
    UseWindowHome(*Home);
    writeTables(*Data);
    Factory = std::make_unique<qv::TDBObjectFactory>("Dbf");
    qv::GSourceDBFactory = Factory.get();
    Form = std::make_unique<qv::TMainForm>(Factory.get());
    AnswerLogon(QString::fromStdString(Data->Path().string()));
    Form->actLogonExecute();
    QVERIFY(Form->LoggedOn());
    Form->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form.get()));
    // Keys reach the window's shortcuts only while it is the active one.
    Form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form.get()));
  }

  void Stop() {
    Form.reset();
    qv::GSourceDBFactory = nullptr;
    Factory.reset();
    qv::TRegistry::SetCurrent(nullptr);
    Data.reset();
    Home.reset();
  }
};

}  // namespace qvtest
