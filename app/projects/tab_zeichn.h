// The drawings page TAB_ZEICHN: the drawing files of the project's drawings directory with their
// preview, their dated notes and the drawing commands.
//
// The list shows the files of the mask chosen in "Dateityp" ("*.DWG", "*.DXF", "*.TCD", "*.*";
// remembered under Projektmanager\Dateityp "Zeichnungen"), in the view chosen with the view
// buttons (remembered under Projektmanager\Ansicht; the context menu's views are not). Pressing
// a drawing selects it: its name, its preview (the drawing thumbnail control, switched with
// "Voransicht", remembered under Projektmanager\Tabzeichnung), its history of edit dates and
// its note (drawing_notes.h). The selected drawing stays selected until another is pressed,
// also over a refresh of the list. The buttons follow the mask and the selection.
//
// The list and the register follow the directory: they are read again whenever the page is
// shown and whenever the directory changes; a note being edited is saved before that.
// The commands are those of drawing_commands.h; deleting asks first and deletes only a file
// of the drawings directory; files dropped on the page or chosen with "Zeichnung
// &importieren..." are copied into it, a file of the same name replaced only after asking.
#pragma once

#include "app/projects/drawing_notes.h"
#include "app/projects/tab_zeichnungen.h"

#include <QPointer>

#include <functional>

class QTreeWidgetItem;

namespace marovelion {

class WDTAPM;

class TAB_ZEICHN : public TAB_ZEICHNUNGEN {
    Q_OBJECT
public:
    explicit TAB_ZEICHN(WDTAPM& window);
    ~TAB_ZEICHN() override;

    // ProjectListPage
    using ProjectListPageBase::TYP;
    void TYP(const QString& mask) override;
    void CREATELISTVIEWCOLUMNS() override;
    void CREATELISTVIEWITEMS() override;
    void PB_BEARBEITEN() override;

    void SETPATHS();
    void SHOW();
    void SHOWVORANSICHT();
    void REFRESHDWGINFO();
    void REFRESHLVDATUM();
    void PB_NEU() override;
    void PBZUORDNEN() override;
    void PBFLAECHE() override;
    void PB_LOESCHEN();
    void LOADDWG();
    void IMPORTDWG(const QStringList& files);

    // State the tests and the window read.
    const QString& SelectedName() const { return selectedName_; }
    bool PreviewAvailable() const { return previewAvailable_; }
    int NoteMode() const { return noteMode_; }
    std::optional<std::uint32_t> GeneralNoteRecord() const { return generalNote_; }
    QWidget* PreviewControl() const { return preview_; }
    DrawingNotes& Notes() { return notes_; }

protected:
    bool OwnMember(const QString& upperName) override;
    void CHKVORANSICHTClick() override;
    void CB_TYPSelectionChanged() override;
    void LV_DATEIENDoubleClick() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    std::optional<QString> viewValueName() const override;
    void directoryChanged() override { refreshFromDirectory(); }
    void filesDropped(const QStringList& windowsPaths) override { IMPORTDWG(windowsPaths); }

private:
    void noteModeClicked(int mode);
    void drawingPressed(QTreeWidgetItem* item);
    void notePressed(QTreeWidgetItem* item);
    void chooseNote(std::optional<std::uint32_t> record);
    // Writes the note typed into the box to the note chosen before; a refusal is told in a box.
    // False only when a call served inside that box closed the window, which took the page along.
    bool saveEditedNote();
    void setPreviewFile(const QString& file);
    void refreshFromDirectory();
    void setEmptyScope();
    double projectNumber() const;

    WDTAPM& window_;
    DrawingNotes notes_;
    QString zPfad_, sPfad_, tPfad_, mPfad_;
    QString selectedName_;
    bool hasSelection_ = false;
    bool previewOn_ = false;
    bool previewAvailable_ = false;
    QPointer<QWidget> preview_;
    int noteMode_ = 0;
    std::optional<std::uint32_t> generalNote_;
    std::optional<std::uint32_t> noteRecord_;  // the note the edit shows
    QString noteReadBefore_;
    QStringList toldSkipped_;  // the drawings the register refused, as the user was told of them
};

// "&Bilanz" opens the balance window of the selected drawing (WDTAFLBIL of the balances, placed
// over the shell and kept above it as the shell's owned window, not kept by the page), or brings
// the drawing's open one forward; tests put an opener of their own in its place (an empty one
// restores the balances' window).
using BalanceWindowOpener = std::function<QWidget*(QWidget* owner, const QString& flTablePath)>;
BalanceWindowOpener& balanceWindowOpener();
void setBalanceWindowOpener(BalanceWindowOpener opener);

}  // namespace marovelion
