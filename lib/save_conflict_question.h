// The question before a save writes over what another workstation stored.
//
// saveAsking() runs the caller's save of a table object's buffer. When the save stops because a
// field was changed both here and, differently, at another workstation since the form read it
// (dbBufferedServer::Conflicts), it lets go of the record's lock, asks about each such field
// with a box that names the field and shows both values ("Ja" writes the user's value, "Nein"
// keeps the stored one, "Abbrechen" saves nothing and keeps the edits), and saves again. Fields
// changed on one side only are merged by the save itself and never asked about.
//
// The answer is true when the save went through. False: nothing was written; `cancelled` tells
// whether the user chose so (else the table's ErrorText() holds the failure), and the owner may
// be gone after a box, which the caller looks up again.
#pragma once

#include <QString>

#include <functional>

class QWidget;
class dbBufferedServer;

struct SaveAsked {
    bool saved = false;
    bool cancelled = false;
    bool keptStored = false;  // a field keeps the other workstation's value: the form shows it anew
};

[[nodiscard]] SaveAsked saveAsking(QWidget* owner, const QString& caption, dbBufferedServer& table,
                                   const std::function<bool()>& save);
