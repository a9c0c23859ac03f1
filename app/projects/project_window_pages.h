// The one place where the project window makes its list pages: the drawings page and one file
// page for each of the five file directories. The window configures them through
// ProjectListPage and appends them as tabs.
//
// Until the pages' own behaviour is built, these are pages whose content comes later
// (PendingDrawingsPage, PendingFilePage): their layout, and the settings the window gives
// them, but no file list and no operations.
#pragma once

#include "app/projects/project_list_page.h"
#include "app/projects/tab_projekte_dateien.h"
#include "app/projects/tab_zeichnungen.h"

#include <memory>

namespace marovelion {

class WDTAPM;

// The drawings page of `window` (the window as owner, control id 0, no table).
ProjectListPage* makeDrawingsPage(WDTAPM& window);
// A file page of `window` (the window as owner, control id 0, no table, the language library
// the program loaded).
ProjectListPage* makeFilePage(WDTAPM& window);

// What the window gave a page whose content comes later.
struct PendingPageSettings {
    QString mask;
    QString directory;
    int iconIndex = 0;
    int imageCount = 0;
    QString pageName;
    QString startFile;
};

// The drawings page until its behaviour is built: the layout only.
class PendingDrawingsPage : public TAB_ZEICHNUNGEN, public ProjectListPage {
    Q_OBJECT
public:
    explicit PendingDrawingsPage(QWidget* owner);

    QWidget* Page() override { return this; }
    void TYP(const QString& mask) override { settings_.mask = mask; }
    void PFAD(const QString& directory) override { settings_.directory = directory; }
    void IMAGELIST(const QList<QIcon>& images) override { settings_.imageCount = int(images.size()); }
    void ICONINDEX(int number) override { settings_.iconIndex = number; }
    void CREATELISTVIEWCOLUMNS() override {}
    void CREATELISTVIEWITEMS() override {}
    void NAME(const QString& pageName) override { settings_.pageName = pageName; }
    void STARTDATEI(const QString& file) override { settings_.startFile = file; }
    // Opening a drawing comes with the page's behaviour; nothing is opened until then.
    void PB_BEARBEITEN() override {}

    const PendingPageSettings& Settings() const { return settings_; }

private:
    PendingPageSettings settings_;
};

// A file page until its behaviour is built: the layout only.
class PendingFilePage : public TAB_PROJEKTE_DATEIEN, public ProjectListPage {
    Q_OBJECT
public:
    PendingFilePage(QWidget* owner, const QString& languageLibrary);

    QWidget* Page() override { return this; }
    void TYP(const QString& mask) override { settings_.mask = mask; }
    void PFAD(const QString& directory) override { settings_.directory = directory; }
    void IMAGELIST(const QList<QIcon>& images) override { settings_.imageCount = int(images.size()); }
    void ICONINDEX(int number) override { settings_.iconIndex = number; }
    void CREATELISTVIEWCOLUMNS() override {}
    void CREATELISTVIEWITEMS() override {}
    void NAME(const QString& pageName) override { settings_.pageName = pageName; }
    void STARTDATEI(const QString& file) override { settings_.startFile = file; }
    // Opening a file comes with the page's behaviour; nothing is opened until then.
    void PB_BEARBEITEN() override {}

    const PendingPageSettings& Settings() const { return settings_; }

private:
    PendingPageSettings settings_;
};

}  // namespace marovelion
