// The process environment with the Windows rules: names compare without regard to case
// ("Path" finds PATH when no exact match exists), and %NAME% references expand.
#pragma once

#include <QString>

namespace platform::sys {

// The value of a variable; empty when it is not set.
QString environmentVariable(const QString& name);
bool hasEnvironmentVariable(const QString& name);

// Sets a variable (for this process and the programs it starts); an empty value removes it,
// as SetEnvironmentVariable with no value does. Names holding '=' are ignored.
void setEnvironmentVariable(const QString& name, const QString& value);

// Replaces every %NAME% of a set variable by its value; unknown references stay as written.
QString expandEnvironmentStrings(const QString& text);

}  // namespace platform::sys
