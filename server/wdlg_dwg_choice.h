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
#pragma once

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

class wdlgDWGChoice : public MyDialogWindow {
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
    void LISTVIEWMOUSEBUTTONDOWN(QTreeWidgetItem* row);
    void scrollTo(int position);
    void setDistanceText(const QString& text);
    void PBOK();
    int PBAbbruch() override;
    void PBNEU();

private:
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
    QTreeWidget* list_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* newSymbol_ = nullptr;
    QScrollBar* scroll_ = nullptr;
    QGroupBox* preset_ = nullptr;
    QLineEdit* edit_ = nullptr;
    QLabel* meter_ = nullptr;
    QSlider* slider_ = nullptr;
    QList<QWidget*> cells_;
    QList<platform::com::AutomationObject*> cellObjects_;
    QList<QGroupBox*> frames_;
    bool syncing_ = false;
};

}  // namespace marovelion
