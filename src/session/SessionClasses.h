#pragma once
// Registers the session classes (sessions, factories, item maps, the column
// map) with the class registry, together with the session's model classes.
namespace qv {

void RegisterSessionClasses();

}  // namespace qv
