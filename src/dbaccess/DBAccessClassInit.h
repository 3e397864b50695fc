#pragma once
namespace qv {

// Registers the DBF provider and the DBF classes of the database side by name:
// "UDBFDBLogonOption.TDBFDBLogonOption", "UDBFDBHelper.TDBFDBHelper" and
// "UDBFDBDictionary.TDBFDBDictionary". The logon dialog and the table creator
// register themselves from their own subsystems.
void RegisterDBAccessClasses();

}  // namespace qv
