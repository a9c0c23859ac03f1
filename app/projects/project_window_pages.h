// The one place where the project window makes its list pages: the drawings page (TAB_ZEICHN)
// and one file page (PM_TAB) for each of the five file directories. The window configures them
// through ProjectListPage and appends them as tabs.
//
// PendingDrawingsPage and PendingFilePage are the two layouts with the settings the window
// gives, but no file list and no operations. The window no longer makes them; the tests of the
// layouts do.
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

// Until their behaviour is built, the pages keep what the window gives and do nothing with
// it: no file list, no view handling and no operations.
template <typename Layout>
class PendingListPage : public Layout {
public:
    using Layout::Layout;

    void CREATELISTVIEWCOLUMNS() override {}
    void CREATELISTVIEWITEMS() override {}
    // Opening a file comes with the page's behaviour; nothing is opened until then.
    void PB_BEARBEITEN() override {}

    PendingPageSettings Settings() const {
        return {this->TYP(), this->PFAD(), this->IconIndex(), this->ImageCount(), this->NAME(), this->StartFileGiven()};
    }
};

// The drawings page until its behaviour is built: the layout only.
class PendingDrawingsPage : public PendingListPage<TAB_ZEICHNUNGEN> {
    Q_OBJECT
public:
    explicit PendingDrawingsPage(QWidget* owner);
};

// A file page until its behaviour is built: the layout only.
class PendingFilePage : public PendingListPage<TAB_PROJEKTE_DATEIEN> {
    Q_OBJECT
public:
    PendingFilePage(QWidget* owner, const QString& languageLibrary);
};

}  // namespace marovelion
