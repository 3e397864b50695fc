#pragma once
namespace qv {

// Registers the session's option classes with the class registry under
// "U" + Name + ".T" + Name ("UTableSourceOptions.TTableSourceOptions", ...),
// so the session object factory can create them by name. Repeating it is harmless.
void RegisterSessionModelClasses();

}  // namespace qv
