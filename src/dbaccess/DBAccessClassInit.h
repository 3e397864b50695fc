#pragma once
namespace qv {

// Registers the DBF provider and the DBF classes of the database side by name:
// "UDBFDBLogonOption.TDBFDBLogonOption", "UDBFDBHelper.TDBFDBHelper",
// "UDBFDBDictionary.TDBFDBDictionary" and "UDBFTableCreator.TDBFTableCreator".
// The logon dialog registers itself from its own subsystem.
void RegisterDBAccessClasses();

}  // namespace qv
