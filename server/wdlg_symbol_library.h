// wdlgDWGChoice: the symbol library "Symbolbibliothek" that KV_USERLIB opens. It joins the
// point designations of one group of the application object's designation table with the
// drawing files in the CAD program's support directories: a designation is listed when its
// symbol file (SYMB + ".DWG") lies in one of them. The entries show as a list and as a grid of
// three by three drawing thumbnails that scrolls by single entries; "Einfügen" (or a double
// click on a cell) sends one command that places the chosen designation's symbol, then the
// dialog closes; "Abbrechen", Esc and the close box send nothing.
//
// The command: the catalogue's drawing command (app/catalogue/designation_draw_command.h) of
// the chosen designation as a point symbol; with a distance, unless the designation draws by
// its own function, (c:kv-punkt2 "code" distance), the distance the edit's text with "," as
// ".", ".0" appended when it has no ".". What that command refuses, a distance that is no
// number, or a code no quoting keeps harmless sends nothing.
//
// The dialog is modeless to the event loop and modal to the user: the automation call that
// opened it answers when it closes (finished()), and other clients are served meanwhile.
//
// wdlgDWGChoice_Gen is the layout (lib/WINDOWS.md); wdlgDWGChoice the behaviour. The grid is
// the shared one of lib/dwg_thumbnail_grid.h; a drawing it cannot show goes to the server's
// error routine, which tells the user, and its cell stays empty.
#pragma once

#include "lib/dwg_thumbnail_grid.h"
#include "lib/my_dialog_window.h"
#include "platform/com/automation_client.h"
#include "platform/com/variant.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QSlider;
class QTreeWidget;
class QTreeWidgetItem;

namespace marovelion {

class KVFSSERV;

class wdlgDWGChoice_Gen : public MyDialogWindow {
    Q_OBJECT
public:
    explicit wdlgDWGChoice_Gen(QWidget* owner);

protected:
    virtual void PBOK() {}
    virtual void PBNEU() {}
    virtual void VERTICALSCROLL() {}
    virtual void HORIZONTALSLIDE() {}
    virtual void EditChange(QLineEdit* /*edit*/) {}
    virtual void LISTVIEWMOUSEBUTTONDOWN(QTreeWidgetItem* /*row*/) {}

    QTreeWidget* oDCLVDWG;
    QPushButton* oCCPBABBRUCH;
    QPushButton* oCCPBOK;
    QGroupBox* oDCGRBVORANSICHT;
    DwgThumbnailGrid::Frames oDCGRB{};    // GRB1 .. GRB9: the frame around cell n
    DwgThumbnailGrid::Cells oDCOCXDWG{};  // OCXDWG1 .. OCXDWG9: the containers of the thumbnails
    QScrollBar* oDCVSCDWG;
    QPushButton* oCCPBNEU;
    QGroupBox* oDCGBVORGABE;
    QLineEdit* oDCSLEVORGABE;
    QLabel* oDCFTMETER;
    QSlider* oDCHSLVORGABE;
};

class wdlgDWGChoice : public wdlgDWGChoice_Gen {
    Q_OBJECT
public:
    // How the dialog reaches the CAD program's application object; tests put their own in
    // place. Empty: the running "autocad.application.15", none started.
    using AcadLookup = std::function<platform::Result<platform::com::AutomationClient>()>;
    static void setAcadLookup(AcadLookup lookup);

    // cGroup, nDistance and cPreset as KV_USERLIB got them (each may be missing).
    wdlgDWGChoice(KVFSSERV& owner, const platform::com::Variant& group, const platform::com::Variant& distance,
                  const platform::com::Variant& preset);

    // False when the thumbnail control could not be made: the warning was shown and the
    // dialog must not be shown.
    bool usable() const { return usable_; }

    struct SymbolRecord {
        QString code;  // CODE_NR as read
        QString file;  // SYMB trimmed + ".DWG", upper case
        QString text;  // TYPUS trimmed
    };
    struct Entry {
        QString file;       // as the directory listing gives it
        QString directory;  // as the support path writes it
        QString code;
        QString text;
    };
    const QList<SymbolRecord>& symbols() const { return symbols_; }
    const QList<Entry>& entries() const { return entries_; }
    QString selected() const { return selected_; }
    int scrollPosition() const;
    // The drawing cell k (1..9) shows, "" for an empty cell.
    QString cellFile(int k) const;
    // The cell whose frame shows, 0 for none.
    int framedCell() const;
    bool insertEnabled() const;
    // The command "Einfügen" would send for the current choice, or why it refuses.
    platform::Result<QString> insertCommand();

    // The handlers as the controls reach them.
    void OCXDWGCLICK(int k);
    void OCXDWGDBLCLICK(int k);
    void LISTVIEWMOUSEBUTTONDOWN(QTreeWidgetItem* row) override;
    void scrollTo(int position);
    void setDistanceText(const QString& text);
    void PBOK() override;
    int PBAbbruch() override;
    void PBNEU() override;

protected:
    void VERTICALSCROLL() override;
    void HORIZONTALSLIDE() override;
    void EditChange(QLineEdit* edit) override;

private:
    void BUILDLISTVIEWCOLUMNS();
    void SHOWPREVIEW();
    void SELECTINLISTVIEW();
    void HIDEGROUPBOX();

    KVFSSERV& owner_;
    QString group_;
    bool distance_ = false;
    bool usable_ = true;
    QList<SymbolRecord> symbols_;
    QList<Entry> entries_;
    int realEntries_ = 0;
    QString selected_;
    DwgThumbnailGrid* grid_ = nullptr;
    bool syncing_ = false;
};

}  // namespace marovelion
