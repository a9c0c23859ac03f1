// What the balance windows send to the CAD program: the add-on's zoom to an object,
// "(C:OBJZEIG \"<id>\") ", then the CAD program's window to the front.
#pragma once

#include <QString>

#include <functional>

namespace marovelion {

// The command that shows an object; the identifier becomes a LISP string literal. Refused
// (empty) for an identifier no literal can carry (control characters).
QString showObjectCommand(const QString& objectId);

// Sends the show command for `objectId` (leading and trailing blanks removed) through the
// program's CAD link and brings the CAD program to the front. An empty identifier sends
// nothing. Answers whether a command went out.
bool showObjectInCad(const QString& objectId);

// Tests watch what would be sent: while set, the command goes to it instead of the link.
void setCadCommandSinkForTest(std::function<void(const QString& command)> sink);

}  // namespace marovelion
