#pragma once
// Where the program keeps per-user files. On this platform the roaming
// application-data folder is $XDG_CONFIG_HOME (or ~/.config) and the documents
// folder is $XDG_DOCUMENTS_DIR (or ~/Documents). QUORVANE_HOME, when set,
// replaces both roots (<home>/appdata and <home>/documents) so tests never
// touch the real home folder.
#include <string>

namespace qv {

// Roaming application-data root, without a trailing separator. Not created.
std::string RoamingAppDataRoot();
// The user's documents folder, without a trailing separator. Not created.
std::string UserDocumentsRoot();
// Path separator of this platform as text ("/" here, "\" on Windows).
const char* PathDelim();

}  // namespace qv
