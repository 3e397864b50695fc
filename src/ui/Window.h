#pragma once
// Hooks the window into the application object: the logon dialog class, the
// window mode's runner and the exception report. Called by main before the
// application object is built.
namespace qv {

void InstallWindow(int argc, char** argv);
// The window's classes in the class registry (tests call it alone).
void RegisterWindowClasses();

}  // namespace qv
