/*
 * Tests how the program starts up. Any command-line argument must select command-line mode and
 * skip the interactive runner. The singleton accessors must throw their messages when no instance
 * exists. TQuorvane must serve as the TDBConvertApp instance and take its name from the
 * executable. The built binary must return the expected exit codes. FakeWindow replaces the
 * interactive runner, and gWindowRuns counts its calls.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>

#include "app/App.h"
#include "platform/Params.h"

namespace {
int gWindowRuns = 0;
void FakeWindow() { ++gWindowRuns; }
}  // namespace

TEST(App, AnyParameterSelectsTheCommandLineMode) {
  qv::RegisterClasses();  // what the units' initialisation does before main
  qv::SetInteractiveRunner(&FakeWindow);
  gWindowRuns = 0;
  // An unknown parameter still counts as a parameter, so the runner must not be called.
  qv::SetProcessArguments("/opt/q/quorvane", {"no-such-parameter"});
  qv::TQuorvane::Instance().Run();
  EXPECT_EQ(gWindowRuns, 0);
  EXPECT_FALSE(qv::TApp::HasInstance());  // Run frees the singleton

  // With no arguments, the runner is called exactly once.
  qv::SetProcessArguments("/opt/q/quorvane", {});
  qv::TQuorvane::Instance().Run();
  EXPECT_EQ(gWindowRuns, 1);
  EXPECT_FALSE(qv::IsGUIMode());
  qv::SetInteractiveRunner(nullptr);
}

TEST(App, AccessorsWithoutSingletonRaiseTheirMessages) {
  ASSERT_FALSE(qv::TApp::HasInstance());
  // Each accessor is called with no singleton alive, and it must throw its own message rather than
  // return.
  const std::pair<void (*)(), const char*> cases[] = {
      {[] { qv::TApp::Instance(); }, "TApp not create."},
      {[] { qv::TConvertApp::Instance(); }, "TConvertApp not create."},
      {[] { qv::TDBConvertApp::Instance(); }, "TDBConvertApp not create."},
  };
  for (const auto& c : cases) {
    try {
      c.first();
      ADD_FAILURE() << c.second;
    } catch (const qv::Exception& e) {
      EXPECT_STREQ(e.what(), c.second);
    }
  }
}

TEST(App, SingletonChainAndAppName) {
  qv::RegisterClasses();
  // The app name is the executable's file name without its folder and extension:
  // "/opt/q/renamed.exe" gives "renamed".
  qv::SetProcessArguments("/opt/q/renamed.exe", {"x=1"});
  auto& app = qv::TQuorvane::Instance();
  EXPECT_EQ(&app, &qv::TQuorvane::Instance());
  EXPECT_EQ(&qv::TDBConvertApp::Instance(), &app);
  EXPECT_EQ(app.AppName, "renamed");
  EXPECT_EQ(qv::TDBConvertApp::Instance().SourceDBType, "Dbf");
  EXPECT_EQ(qv::TDBConvertApp::Instance().TargetDBType, "");
  ASSERT_NE(qv::TDBConvertApp::Instance().SourceDBFactory, nullptr);
  EXPECT_EQ(qv::TDBConvertApp::Instance().TargetDBFactory, nullptr);
  EXPECT_NE(qv::TDBConvertApp::Instance().SourceLogonOption(), nullptr);
  EXPECT_TRUE(app.IsCommandLine());
  std::string info;
  app.GetSystemInfo(info);
  EXPECT_NE(info.find("\r\nSystem Language: "), std::string::npos);
  EXPECT_NE(info.find("\r\nSystem Decimal Separator: ."), std::string::npos);
  app.Run();
  EXPECT_FALSE(qv::TApp::HasInstance());
}

TEST(App, ExecutableExitCodes) {
  const std::string exe = std::string(QUORVANE_BINARY_DIR) + "/quorvane";
  // Running with no arguments exits 0. An unknown parameter, a missing session file or several
  // bare words each exit 2.
  const std::pair<const char*, int> cases[] = {{"", 0}, {" unknown", 2}, {" session=/no/such/file.uld", 2}, {" a b c", 2}};
  for (const auto& [args, code] : cases) {
    SCOPED_TRACE(args);
    // std::system returns a wait status, so the exit code is taken with WIFEXITED and WEXITSTATUS.
    const int rc = std::system((exe + args + " > /dev/null 2>&1").c_str());
    ASSERT_TRUE(WIFEXITED(rc));
    EXPECT_EQ(WEXITSTATUS(rc), code);
  }
}
