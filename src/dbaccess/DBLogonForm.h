#pragma once
// What the logon object needs from a logon dialog. The window subsystem
// registers the dialog of each database type ("U" + type + "LogonForm"); its
// logic without the window is in LogonHistory.h.
#include "base/RttiUtil.h"

namespace qv {

class TDAConnection;
class TDBLogonOption;
class TSSHConnection;

enum TFormUseMode { fumConfig, fumSingleLogon, fumMultiLogon, fumSwitchLogon };

class TDBLogonForm : public TComponent {
 public:
  using TComponent::TComponent;
  // The settings the dialog shows and fills (not owned).
  virtual void SetLogonOption(TDBLogonOption* option) = 0;
  // The connection the dialog connects, with its tunnel (not owned).
  virtual void SetConnection(TDAConnection* connection, TSSHConnection* ssh) = 0;
  virtual void SetMode(TFormUseMode mode) = 0;
  // Returns when the dialog closes.
  virtual void ShowModal() = 0;
};

}  // namespace qv
