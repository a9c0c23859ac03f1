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

#include "app/projects/tab_projekte_dateien.h"

class QTreeWidgetItem;

namespace marovelion {

class WDTAPM;

class PM_TAB : public TAB_PROJEKTE_DATEIEN {
    Q_OBJECT
public:
    PM_TAB(WDTAPM& window, const QString& languageLibrary);
    ~PM_TAB() override;

    using ProjectListPageBase::PFAD;
    using ProjectListPageBase::TYP;
    void TYP(const QString& mask) override;
    void PFAD(const QString& directory) override { ProjectListPageBase::PFAD(directory.trimmed()); }
    void CREATELISTVIEWCOLUMNS() override;
    void CREATELISTVIEWITEMS() override;
    void PB_BEARBEITEN() override;

    const QString& SelectedName() const { return selectedName_; }

    void SHOW();
    void PB_NEU() override;
    void PB_LOESCHEN();

protected:
    bool OwnMember(const QString& upperName) override;
    void CB_TYPSelectionChanged() override;
    void LV_DATEIENDoubleClick() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void Closing() override;
    std::optional<QString> viewValueName() const override { return NAME(); }
    void directoryChanged() override { CREATELISTVIEWITEMS(); }
    void filesDropped(const QStringList& windowsPaths) override;

private:
    void pressed(QTreeWidgetItem* item);

    WDTAPM& window_;
    QString selectedName_;
    bool hasSelection_ = false;
};

}  // namespace marovelion
