// What the project window's list pages (the drawings page and the five file pages) have in
// common, below their own layouts: the file list LV_DATEIEN with the context menu PM_MENU, the
// buttons PB_NEU and PB_BEARBEITEN, the file-type choice CB_TYP in GB_TYP and the view group
// RBG_ANSICHT with RB_GROSS, RB_KLEIN, RB_LISTE and RB_DETAIL for the values "1" to "4".
// A layout places those controls where it wants them, then calls connectListBlock().
//
// The settings the window gives (ProjectListPage) are kept as given. VIEWICONS, VIEWSMALLICONS,
// VIEWLIST and VIEWDETAIL set RBG_ANSICHT, and MODIFYVIEW gives the list the view it names.
// A page that names a value for its view (viewValueName()) has view handling: a click on a
// view button shows that view and stores the button's name under Projektmanager\Ansicht,
// restoreView() shows the stored one, and the page answers the four VIEW members (also from
// the context menu). A page without it only moves the group's value.
//
// A page can follow a directory (watchDirectory): when it changes, directoryChanged() runs
// once the event loop is back, and only while the page is visible. Local files dropped on a
// page that accepts drops reach filesDropped() in Windows form.
#pragma once

#include "app/projects/layout_follower.h"
#include "app/projects/project_list_page.h"

#include "lib/my_data_window.h"

#include <QVariant>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>

class MyListView;
class QComboBox;
class QFileSystemWatcher;
class QGroupBox;
class QPushButton;
class QRadioButton;
namespace platform::gui {
class RadioButtonGroup;
}  // namespace platform::gui

namespace marovelion {

class PM_MENU;

class ProjectListPageBase : public MyDataWindow, public ProjectListPage {
    Q_OBJECT
public:
    ~ProjectListPageBase() override;

    // ProjectListPage: what the window gives is kept.
    QWidget* Page() override { return this; }
    void TYP(const QString& mask) override { typ_ = mask; }
    void PFAD(const QString& directory) override { pfad_ = directory; }
    void IMAGELIST(const QList<QIcon>& images) override { images_ = images; }
    void ICONINDEX(int number) override { iconIndex_ = number; }
    void NAME(const QString& pageName) override { name_ = pageName; }
    void STARTDATEI(const QString& file) override { startFile_ = startFileGiven_ = file; }

    QString TYP() const { return typ_; }
    QString PFAD() const { return pfad_; }
    QString NAME() const { return name_; }
    // The latest start file the window gave, also once it was used.
    const QString& StartFileGiven() const { return startFileGiven_; }
    int IconIndex() const { return iconIndex_; }
    int ImageCount() const { return int(images_.size()); }

    // The chosen file type (the drop-down's text), and the view "1" to "4" ("" for none).
    QString CB_TYP() const;
    QString CB_TYP(const QString& value);
    QString RBG_ANSICHT() const;
    QString RBG_ANSICHT(const QString& value);

    void VIEWICONS();
    void VIEWSMALLICONS();
    void VIEWLIST();
    void VIEWDETAIL();
    void MODIFYVIEW();

    PM_MENU& ContextMenu() const { return *menu_; }

protected:
    ProjectListPageBase(QWidget* owner, const QString& layoutName, int controlId);

    virtual void PB_NEU() {}
    void PB_BEARBEITEN() override {}
    virtual void CB_TYPSelectionChanged() {}
    virtual void RBG_ANSICHTChange() {}
    virtual void LV_DATEIENDoubleClick() {}
    bool OwnMember(const QString& upperName) override;

    // Places RB_GROSS to RB_DETAIL one below the other from (left, top) with the ids from
    // firstId on; `caption` gives each its caption from its text number and German text.
    void placeViewButtons(int firstId, int left, int top,
                          const std::function<QString(int number, const char* german)>& caption);
    // Places RBG_ANSICHT and moves the view buttons into it.
    void placeViewGroup(const QString& caption, int id, int left, int top, int width, int height);
    // The context menu and the hooks of the shared controls.
    void connectListBlock();

    // The value under Projektmanager\Ansicht that remembers the page's view; none for a page
    // without view handling.
    virtual std::optional<QString> viewValueName() const { return std::nullopt; }
    // Shows the stored view; a value that names no button shows the details when
    // `detailsOtherwise`, else leaves the view as it is.
    void restoreView(bool detailsOtherwise);
    // Stores one of the page's settings (a text, or a whole number) under Projektmanager\`key`.
    // One the user's settings cannot take is told in a box the page owns; the page goes on as
    // chosen. Called as a handler's last step, since the box's loop may close the window.
    void writeSetting(const QString& key, const QString& valueName, const QVariant& value);

    // The start file the window gave, handed out once.
    QString& startFile() { return startFile_; }
    // The icon of the page's items: the image at the icon index, else none.
    QIcon itemIcon() const;
    // Fills LV_DATEIEN with the files of PFAD matching TYP; `columns` names the name, size,
    // date and time columns.
    void listFiles(const QStringList& columns);

    void watchDirectory(const QString& windowsDirectory);
    virtual void directoryChanged() {}
    virtual void filesDropped(const QStringList& windowsPaths) { (void)windowsPaths; }
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // The anchored controls follow the page larger than its layout (LayoutFollower).
    void resizeEvent(QResizeEvent* event) override;

    MyListView* oDCLV_DATEIEN = nullptr;
    QPushButton* oCCPB_NEU = nullptr;
    QPushButton* oCCPB_BEARBEITEN = nullptr;
    QGroupBox* oDCGB_TYP = nullptr;
    QComboBox* oDCCB_TYP = nullptr;
    platform::gui::RadioButtonGroup* oDCRBG_ANSICHT = nullptr;
    QRadioButton* oDCRB_GROSS = nullptr;
    QRadioButton* oDCRB_KLEIN = nullptr;
    QRadioButton* oDCRB_LISTE = nullptr;
    QRadioButton* oDCRB_DETAIL = nullptr;

private:
    void viewButtonClicked(const QString& buttonName);
    void showViewOf(const QString& buttonName);

    std::unique_ptr<PM_MENU> menu_;
    QString typ_, pfad_, name_;
    QString startFile_;
    QString startFileGiven_;
    QList<QIcon> images_;
    int iconIndex_ = 0;
    QFileSystemWatcher* watcher_ = nullptr;
    bool refreshQueued_ = false;
    std::optional<LayoutFollower> follower_;
};

// Moves radio buttons placed on a page into the group placed after them, keeping where they
// stand on the page, each with its value.
void groupRadioButtons(platform::gui::RadioButtonGroup* group,
                       std::initializer_list<std::pair<QRadioButton*, QVariant>> buttons);

// The preference key of the list pages and the drawing page's own key.
QString projektmanagerKey(const QString& sub);

}  // namespace marovelion
