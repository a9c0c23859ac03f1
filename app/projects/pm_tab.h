// A file page of the project window (PM_TAB): the files of one project directory (raster data,
// attribute data, texts, tables or multimedia) of the chosen file type, in the chosen view.
//
// The view and the file type are remembered per page name under Projektmanager\Ansicht and
// Projektmanager\Dateityp (only a click on a view button stores the view). "Ö&ffnen" and a
// double click hand the file to the desktop's opener (xdg-open, as an argument list); "&Neu
// erstellen" starts the desktop's program for the page's file type empty (project_files.h);
// "&Löschen..." asks and deletes a file of the page's directory only; dropped files are copied
// in, a file of the same name replaced only after asking. The list follows the directory: it
// is read again when the page is shown and when the directory changes.
#pragma once

#include "app/projects/project_list_page.h"
#include "app/projects/tab_projekte_dateien.h"

class QFileSystemWatcher;
class QTreeWidgetItem;

namespace marovelion {

class WDTAPM;

class PM_TAB : public TAB_PROJEKTE_DATEIEN, public ProjectListPage {
    Q_OBJECT
public:
    PM_TAB(WDTAPM& window, const QString& languageLibrary);
    ~PM_TAB() override;

    QWidget* Page() override { return this; }
    void TYP(const QString& mask) override;
    void PFAD(const QString& directory) override { pfad_ = directory.trimmed(); }
    void IMAGELIST(const QList<QIcon>& images) override { images_ = images; }
    void ICONINDEX(int number) override { iconIndex_ = number; }
    void CREATELISTVIEWCOLUMNS() override;
    void CREATELISTVIEWITEMS() override;
    void NAME(const QString& pageName) override { name_ = pageName; }
    void STARTDATEI(const QString& file) override { startFile_ = startFileGiven_ = file; }
    void PB_BEARBEITEN() override;

    QString TYP() const { return typ_; }
    QString PFAD() const { return pfad_; }
    QString NAME() const { return name_; }
    const QString& SelectedName() const { return selectedName_; }
    const QString& StartFileGiven() const { return startFileGiven_; }
    int IconIndex() const { return iconIndex_; }
    int ImageCount() const { return int(images_.size()); }

    void SHOW();
    void VIEWICONS();
    void VIEWSMALLICONS();
    void VIEWLIST();
    void VIEWDETAIL();
    void MODIFYVIEW();
    void PB_NEU() override;
    void PB_LOESCHEN();

protected:
    bool OwnMember(const QString& upperName) override;
    void CB_TYPSelectionChanged() override;
    void LV_DATEIENDoubleClick() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void Closing() override;

private:
    void viewButtonClicked(const QString& buttonName);
    void pressed(QTreeWidgetItem* item);
    void watchDirectory();

    WDTAPM& window_;
    QString pfad_, typ_, name_;
    QString startFile_;
    QString startFileGiven_;  // the latest start file the window gave, also once used
    QList<QIcon> images_;
    int iconIndex_ = 0;
    QString selectedName_;
    bool hasSelection_ = false;
    QFileSystemWatcher* watcher_ = nullptr;
    bool refreshQueued_ = false;
};

}  // namespace marovelion
