// The record commands of the catalogue window: new, copy, delete, save and the save question,
// change of code, draw, export, import, Topobase, help and close, and the line-type list the
// window reads when it opens. The window's buttons, its context menu and its moves call them
// through one object per window, made by the registered factory; the commands reach the window
// through its public members (wdta_obj_verw.h: the table, the tree, INITDATA, SELECTOBJECT,
// UNLINKALLTABS, LINKCURRENTTAB, NOTIFYCURRENTPAGE, the modified and tree-rebuild flags, the
// copy buffer, the window state).
//
// Without a registered factory the window uses this base class: SAVERECORD lets every move go
// on (the table writes the record buffer itself before it moves), PBABBRUCH closes the window,
// READLINETYPES reads the line-type files along the support path (pages/line_types.h), and
// the other commands do nothing yet.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace marovelion {

class wdtaObjVerw;

class CatalogueWindowCommands {
public:
    virtual ~CatalogueWindowCommands() = default;

    // The save question before a move and at closing: TRUE lets the caller go on.
    virtual bool SAVERECORD(wdtaObjVerw& window);
    virtual void PBNEU(wdtaObjVerw& /*window*/) {}
    virtual void PBCOPY(wdtaObjVerw& /*window*/) {}
    virtual void PBLOESCHEN(wdtaObjVerw& /*window*/) {}
    virtual void PBSAVE(wdtaObjVerw& /*window*/) {}
    virtual void PBCHANGECODE(wdtaObjVerw& /*window*/) {}
    virtual void PBDRAW(wdtaObjVerw& /*window*/) {}
    virtual void PBEXPORT(wdtaObjVerw& /*window*/) {}
    virtual void PBIMPORT(wdtaObjVerw& /*window*/) {}
    virtual void PBTOPOBASE(wdtaObjVerw& /*window*/) {}
    virtual void PBHELP(wdtaObjVerw& /*window*/) {}
    virtual void PBABBRUCH(wdtaObjVerw& window);
    // "continuous" followed by the line types found along the support path.
    virtual QStringList READLINETYPES(wdtaObjVerw& window, const QStringList& supportPath);
};

using CatalogueWindowCommandsFactory = std::function<std::unique_ptr<CatalogueWindowCommands>()>;
// Enters the factory of every window opened afterwards; an empty one restores the base class.
void setCatalogueWindowCommands(CatalogueWindowCommandsFactory factory);
std::unique_ptr<CatalogueWindowCommands> makeCatalogueWindowCommands();

}  // namespace marovelion
