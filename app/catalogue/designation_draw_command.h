// The text that draws a designation in AutoCAD: the catalogue window's "Zeichnen", the
// designation server's popup and its symbol library all send it, built here from the fields of
// one catalogue record.
//
//   own function (OBJBEF yes, dbObjVerw::IsYes)  (BEFEHL "code")
//   FLAECHE 1, 2, 3                              "kv-fläche code ", "kv-markierung code ",
//                                                "kv-punkt code "
//   any other FLAECHE                            "code "
//
// The code and the function name are trimmed. Every text is data to AutoCAD, never more: a
// function that is no LISP symbol is refused with a German reason; a code that is more than
// letters, digits and "_ . - + /" (blanks, quotes, parentheses, ";", "!", "'", ...), which the
// command line could read as something else, travels as a LISP string through (command ...):
// "A B" of an area gives (command "kv-fläche" "A B"). Control characters are refused.
#pragma once

#include "platform/base/result.h"

#include <QString>

class MyServer;

namespace marovelion {

// What the drawing command is made of.
struct DesignationDrawing {
    QString code;              // CODE_NR
    int kind = 0;              // FLAECHE: 1 area, 2 line, 3 point, else none
    bool ownFunction = false;  // OBJBEF reads as yes
    QString function;          // BEFEHL
};

// The fields of the current record of a catalogue table; a table without OBJBEF has no own
// function.
DesignationDrawing designationDrawing(const MyServer& table);

// The command text, or the German reason why none can be sent.
platform::Result<QString> designationDrawCommand(const DesignationDrawing& designation);
platform::Result<QString> designationDrawCommand(const MyServer& table);

}  // namespace marovelion
