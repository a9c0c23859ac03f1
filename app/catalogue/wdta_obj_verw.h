// wdtaObjVerw: the catalogue window. A data window over the catalogue table of the current
// object profile (dbObjVerw): on the left the tree of all designations, on the right the code
// and description of the current one and the tab control TABOBJVERW with the eleven pages
// (catalogue_page.h), along the bottom the record commands (catalogue_window_commands.h).
//
// Pages and binding. Only the page of the current tab (State().CURRENTTAB()) is bound to the
// table. On every record change the window derives its state from the record
// (catalogue_window_state.h) and sends 3 to the current page; once a second its poll enables
// "Übernehmen" when the record buffer has changes (the modified flag stays set until a save or
// the save question clears it), sends 9999 to every page and colours each tab red (all controls
// of the page disabled) or green. The poll never runs inside itself and never while a modal
// dialog is open (ModalScope, and any application-modal window).
//
// Every notification also enables "&Zeichnen" unless the trimmed code of the current record has
// "000" at characters 3 to 5 (a group heading).
//
// Maximised or made larger, the tree takes the new room and the code, the description, the tab
// control and the buttons keep to the window's right and bottom edges; the window is never
// smaller than its layout. A label of the tree wider than the tree scrolls sideways, whole.
//
// Opening logs "Objektverwaltung öffnen (<caption>)" and, after the tree is built, the same with
// " Daten gelesen"; closing logs "Objektverwaltung schliessen (<caption>)". The caption is
// "Objektverwaltung [<profile name>]". The support path (for the pages' block choice) and the
// line-type list are read once per window.
#pragma once

#include "app/catalogue/catalogue_page.h"
#include "app/catalogue/catalogue_window_commands.h"
#include "app/catalogue/catalogue_window_state.h"
#include "app/catalogue/db_obj_verw.h"
#include "app/catalogue/my_tab_control.h"

#include "lib/my_data_window.h"
#include "lib/my_server_data_source.h"
#include "lib/sle_standard.h"
#include "platform/base/result.h"
#include "platform/gui/tree_view.h"
#include "platform/xbase/value.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class QMenu;

namespace marovelion {

class MYSHELLWINDOW;

// The layout: controls, caption, the table binding.
class wdtaObjVerw_Gen : public MyDataWindow {
    Q_OBJECT
public:
    explicit wdtaObjVerw_Gen(QWidget* owner);

protected:
    virtual void ButtonClick(QPushButton* /*button*/) {}
    virtual void EditChange(QWidget* /*control*/) {}
    virtual void TABSELECT() {}

    platform::gui::TreeView* oDCTVFESTSETZ;
    QPushButton* oCCPBNEU;
    QPushButton* oCCPBLOESCHEN;
    QPushButton* oCCPBDRAW;
    QLabel* oDCTXTCODENR;
    sleStandard* oDCCODE_NR;
    QPushButton* oCCPBSUCHEN;
    QPushButton* oCCPBZURUECK;
    QPushButton* oCCPBVOR;
    QLabel* oDCTXTTYPUS;
    sleStandard* oDCTYPUS;
    QPushButton* oCCPBSUCHENAME;
    MyTabControl* oDCTABOBJVERW;
    QPushButton* oCCPBSAVE;
    QPushButton* oCCPBABBRUCH;
    QPushButton* oCCPBCOPY;
    QPushButton* oCCPBTOPOBASE;
    QPushButton* oCCPBCHANGECODE;
    QPushButton* oCCPBHELP;
};

class wdtaObjVerw : public wdtaObjVerw_Gen, public CataloguePageHost {
    Q_OBJECT
public:
    // `tab`: the symbol of the page to open on ("ART", "SBL", ...); empty means "ART". `code` is
    // not used here: the caller shows the window and then calls SELECTOBJECT.
    wdtaObjVerw(QWidget* owner, const QString& code = {}, const QString& tab = {});
    ~wdtaObjVerw() override;
    // Whether the window came up over its table and its page showed the first record; a failure
    // carries the reason (the table gone, locked or damaged since the opener looked, and the
    // window then shows no data; the page's, Loaded()).
    const platform::Status& Started() const { return started_; }

    // --- Page host ----------------------------------------------------------------------
    CatalogueWindowState& State() override { return state_; }
    const CatalogueWindowState& State() const { return state_; }
    dbObjVerw& Table() override { return *table_; }
    CataloguePage* Page(int position) const override;
    int PageCount() const override { return static_cast<int>(pages_.size()); }
    MyTabControl* TABCONTROL() const override { return oDCTABOBJVERW; }
    QWidget* HostWindow() override { return this; }
    // The page list in tab order (ATABS).
    std::vector<CataloguePage*> ATABS() const;
    MyServerDataSource* DataSource() const { return source_.get(); }
    platform::gui::DataServer* TableSource() const override { return source_.get(); }

    // --- Page protocol ------------------------------------------------------------------
    // A notification of the table or of the window's commands: the data window's handling,
    // then on a record change the state derivation and 3 to the current page, and the
    // "&Zeichnen" rule.
    void NOTIFY(int code);
    void Notify(int code) override;  // from the table
    void UNLINKALLTABS();
    void LINKCURRENTTAB();
    void NOTIFYCURRENTPAGE();
    void CHKPBSAVE();
    void CHKIMAGES();
    void SETIMAGE(const QString& symbol, int image);
    // The closing question: TRUE lets the window close.
    bool QUERYCLOSE();

    // --- Tree, navigation, search -------------------------------------------------------
    void INITTREEVIEW();
    void INITDATA();
    // Moves to the designation of `code` (the first one when none has it); a failure carries
    // the current page's reason it could not show the record (CataloguePage::Loaded()).
    platform::Status SELECTOBJECT(const QString& code);
    void PBVOR();
    void PBZURUECK();
    void PBSUCHEN();
    void PBSUCHENAME();
    // The designation of a node is drawn on a double click (not the root, not while a group
    // heading is current).
    void TREEVIEWMOUSEBUTTONDOUBLECLICK(QTreeWidgetItem* item);
    platform::gui::TreeView* TVFESTSETZ() const { return oDCTVFESTSETZ; }
    QTreeWidgetItem* CurrentTreeItem() const { return currentTreeItem_; }
    // Selects the node of the current record's code (a selection the tree reports as the
    // user's); nothing when the tree has no such node.
    void selectCurrentNode();
    // The node of the current record shows its description as the record holds it now.
    void renameCurrentNode();
    // The image position (1-based) of a code's group in the tree's image list.
    static int groupImage(const QString& code);

    // --- Record commands (catalogue_window_commands.h) ----------------------------------
    bool SAVERECORD();
    void PBNEU();
    void PBCOPY();
    void PBLOESCHEN();
    void PBSAVE();
    void PBCHANGECODE();
    void PBDRAW();
    void PBEXPORT();
    void PBIMPORT();
    void PBTOPOBASE();
    void PBHELP();
    void PBABBRUCH();
    // SETDEFAULTS on the current, freshly appended record.
    bool SETDEFAULTS() { return table_->SetDefaults(); }

    // --- Window values for the commands -------------------------------------------------
    bool Modified() const { return modified_; }
    void setModified(bool on) { modified_ = on; }
    bool TreeRebuild() const { return treeRebuild_; }
    void setTreeRebuild(bool on) { treeRebuild_ = on; }
    std::vector<platform::xbase::Value>& CopyBuffer() { return copyBuffer_; }
    bool OpenedForDesignation() const { return openedForDesignation_; }
    void setBusy(bool on) { state_.setBusy(on); }
    QString Caption() const { return windowTitle(); }
    // The shell that owns the window; none when the owner is no shell.
    MYSHELLWINDOW* Shell() const;
    QPushButton* PBSAVEButton() const { return oCCPBSAVE; }
    QPushButton* PBDRAWButton() const { return oCCPBDRAW; }
    QMenu* ContextMenu() const { return contextMenu_; }

    // While one lives, the poll does not run (a modal dialog of the window is open).
    class ModalScope {
    public:
        explicit ModalScope(wdtaObjVerw& window) : window_(&window) { ++window.modalDepth_; }
        ~ModalScope() {
            if (window_) --window_->modalDepth_;
        }
        ModalScope(const ModalScope&) = delete;
        ModalScope& operator=(const ModalScope&) = delete;

    private:
        QPointer<wdtaObjVerw> window_;
    };

    // The timer's tick (window timer 1, every 1000 ms): CHKPBSAVE unless the poll is running
    // already, a modal dialog is open or the window is busy.
    Q_INVOKABLE void TimerTick();
    // How many times the poll ran.
    int PollCount() const { return pollCount_; }
    bool TimerActive() const { return timer_.isActive(); }
    int TimerInterval() const { return timer_.interval(); }

    // Where the support path comes from: AutoCAD's SUPPORTPATH (an empty answer when it cannot
    // be read); tests put their own reader in place. Answers the previous reader.
    using SupportPathReader = std::function<std::optional<QString>()>;
    static SupportPathReader setSupportPathReader(SupportPathReader reader);

protected:
    void ButtonClick(QPushButton* button) override;
    void EditChange(QWidget* control) override;
    void TABSELECT() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildPages();
    void readSupportPath();
    void deriveState();
    void updateDrawButton();
    void treeSelectionChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void search(const QStringList& fields, bool withLanguage);
    void destroyWindow();
    // "Ich habe N Objekte geladen!" for the designations the tree was filled from.
    QString loadedMessage() const;
    // The pages' memos typed into, written into the record they were typed for; a memo the
    // table refused is tried (and told) again only where the window saves, asks or moves.
    bool writePendingEdits(bool retryRefused);
    // The record commands, once the pages' pending edits are written (which sets the modified
    // flag).
    CatalogueWindowCommands& commands();

    std::unique_ptr<dbObjVerw> table_;
    std::unique_ptr<MyServerDataSource> source_;
    std::unique_ptr<CatalogueWindowCommands> commands_;
    CatalogueWindowState state_;
    // The pages die with the tab control, which closing the window may destroy first.
    std::vector<QPointer<CataloguePage>> pages_;
    QTimer timer_;
    QMenu* contextMenu_ = nullptr;
    QPointer<QWidget> owner_;
    bool modified_ = false;
    bool treeRebuild_ = false;
    bool openedForDesignation_ = false;
    bool polling_ = false;
    bool reselecting_ = false;
    std::uint32_t loadedObjects_ = 0;  // the designations the tree was last filled from
    bool destroyed_ = false;
    int modalDepth_ = 0;
    int pollCount_ = 0;
    QTreeWidgetItem* currentTreeItem_ = nullptr;
    std::vector<platform::xbase::Value> copyBuffer_;
    platform::Status started_;
};

}  // namespace marovelion
