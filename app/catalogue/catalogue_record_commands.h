// The record commands of the catalogue window as the program runs them (the window's seam is
// catalogue_window_commands.h): new, copy, delete, save with its question, change of code,
// drawing in AutoCAD, the designation archives ".FED" and the messages to the designation
// server KVFSServ.
//
// Where this differs from the window's old behaviour on purpose:
// - Cancel at the save question keeps the edits in the window (the caller does not go on, the
//   record buffer and the modified flag stay as they are).
// - A save that fails (a lock held elsewhere, a full disk) keeps the edits, says so in a box
//   and answers FALSE to the save question, so that no move drops them.
// - Every text that reaches AutoCAD with data in it is built by acad_lisp.h: a designation's own
//   drawing function must be a LISP symbol, else nothing is sent and a box says why; a code
//   that is more than letters, digits and "_ . - + /" (blanks, quotes, parentheses, ";", "!",
//   "'", ...), which a prompt could read as something else, is handed to the add-on command
//   through (command ...) as a LISP string.
// - The archive's table is written in a private temporary directory, never beside the archive
//   (where a live table of the same name could stand); the import extracts into a private
//   directory of its own, not into TEMP, and a damaged or foreign archive is refused with the
//   reader's German message.
// - KVFSServ: the running instance, else a new one only when one is registered; no server
//   means no message and no waiting.
#pragma once

#include "app/catalogue/catalogue_window_commands.h"
#include "platform/base/result.h"

#include <QString>

class MyServer;

namespace marovelion {

class AcadLink;

// The text that draws the current designation of `table` in AutoCAD, or the German reason why
// none can be sent.
platform::Result<QString> designationDrawCommand(const MyServer& table);

class CatalogueRecordCommands : public CatalogueWindowCommands {
public:
    // `link`: the AutoCAD link drawing goes through (none: the program's link).
    explicit CatalogueRecordCommands(AcadLink* link = nullptr,
                                     QString serverProgId = QStringLiteral("KVFSServ.Application"));

    bool SAVERECORD(wdtaObjVerw& window) override;
    void PBNEU(wdtaObjVerw& window) override { PBNEU(window, QString()); }
    void PBNEU(wdtaObjVerw& window, const QString& code);
    void PBCOPY(wdtaObjVerw& window) override;
    void PBLOESCHEN(wdtaObjVerw& window) override;
    void PBSAVE(wdtaObjVerw& window) override;
    void PBCHANGECODE(wdtaObjVerw& window) override;
    void PBDRAW(wdtaObjVerw& window) override;
    void PBEXPORT(wdtaObjVerw& window) override;
    void PBIMPORT(wdtaObjVerw& window) override;
    void PBTOPOBASE(wdtaObjVerw& window) override { WRITETOTB(window); }
    // The help file "marov5_mv.chm" of the SYS directory at the topic "3D_Auto.htm".
    void PBHELP(wdtaObjVerw& window) override;

    // Asks for the Topobase password and, when one was given, runs the Topobase link's
    // display-model dialog over the window's catalogue table; the password is not kept.
    void WRITETOTB(wdtaObjVerw& window);

    // Tells the designation server: "REFRESHLIST" (REFRESHOBJLIST) or "RECORDCHANGE" (NOTIFY 10).
    void CHKKVFSSERV(const QString& request);

private:
    // The save itself; FALSE (edits kept, box shown) when the table refused it.
    bool saveBuffer(wdtaObjVerw& window, bool markUserChange);
    // The code question of PBNEU; "" when the user gave up.
    QString askNewCode(wdtaObjVerw& window, QString code);

    AcadLink* link_;
    QString serverProgId_;
};

// Enters CatalogueRecordCommands as the commands of every catalogue window opened afterwards.
void registerCatalogueRecordCommands();

}  // namespace marovelion
