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
// - The drawing command is designation_draw_command.h's, which the designation server sends
//   too; one it refuses sends nothing, and a box says why.
// - The archives are designation_archive.h's, the messages to KVFSServ
//   designation_server_notifier.h's.
// - "Ja" at the save question saves as "Übernehmen" does: the designation server hears of it,
//   and a changed name reaches the tree at once (its node renamed in place; the question may
//   come from the tree's own change of selection).
// - After a rebuild the saved record is current again by its record number; the window is not
//   marked as opened for a designation by it.
#pragma once

#include "app/catalogue/catalogue_window_commands.h"
#include "platform/base/result.h"

#include <QString>

class MyServer;

namespace marovelion {

class AcadLink;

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
    // How the tree follows a save that set the rebuild flag: rebuilt (the saved record current
    // again), or only the current node renamed.
    enum class TreeFollows { Rebuild, NodeText };
    // A save of "Übernehmen" and of "Ja" at the save question: the pages unbound meanwhile, the
    // tree following a changed name or code, the designation server told ("REFRESHLIST" after
    // such a change, else "RECORDCHANGE"). `markUserChange`: USERMOD also when the buffer
    // reports no change.
    bool saveAndTell(wdtaObjVerw& window, bool markUserChange, TreeFollows tree);
    // The code question of PBNEU; "" when the user gave up.
    QString askNewCode(wdtaObjVerw& window, QString code);

    AcadLink* link_;
    QString serverProgId_;
};

// Enters CatalogueRecordCommands as the commands of every catalogue window opened afterwards.
void registerCatalogueRecordCommands();

}  // namespace marovelion
