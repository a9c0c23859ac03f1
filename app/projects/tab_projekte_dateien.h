// The layout of the project window's five file pages (raster data, attribute data, texts,
// tables, multimedia): the file list LV_DATEIEN with the context menu PM_MENU, the buttons
// PB_NEU and PB_BEARBEITEN, the file-type choice CB_TYP and the view group RBG_ANSICHT with
// its buttons for the values "1" (large icons) to "4" (details). No control moves on a resize.
//
// Captions come from the language library named by the fourth construction argument under
// the numbers 61010 to 61017 (the list button 61017, the details button 61016), the German
// text when the library lacks one. The page is bound to the table it is given, else to none.
#pragma once

#include "lib/my_data_window.h"

#include <QVariant>

#include <memory>

class MyListView;
class QComboBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
namespace platform::gui {
class DataServer;
class RadioButtonGroup;
}  // namespace platform::gui

namespace marovelion {

class PM_MENU;

class TAB_PROJEKTE_DATEIEN : public MyDataWindow {
    Q_OBJECT
public:
    TAB_PROJEKTE_DATEIEN(QWidget* owner, int controlId = 0, platform::gui::DataServer* table = nullptr,
                         const QString& languageLibrary = {});
    ~TAB_PROJEKTE_DATEIEN() override;

    // The chosen file type (the drop-down's text), and the view "1" to "4" ("" for none).
    QString CB_TYP() const;
    QString CB_TYP(const QString& value);
    QString RBG_ANSICHT() const;
    QString RBG_ANSICHT(const QString& value);

    PM_MENU& ContextMenu() const { return *menu_; }

protected:
    virtual void PB_NEU() {}
    virtual void PB_BEARBEITEN() {}
    virtual void CB_TYPSelectionChanged() {}
    virtual void RBG_ANSICHTChange() {}
    virtual void LV_DATEIENDoubleClick() {}
    bool OwnMember(const QString& upperName) override;

    MyListView* oDCLV_DATEIEN;
    QPushButton* oCCPB_NEU;
    QPushButton* oCCPB_BEARBEITEN;
    QGroupBox* oDCGB_TYP;
    QComboBox* oDCCB_TYP;
    platform::gui::RadioButtonGroup* oDCRBG_ANSICHT;
    QRadioButton* oDCRB_GROSS;
    QRadioButton* oDCRB_KLEIN;
    QRadioButton* oDCRB_LISTE;
    QRadioButton* oDCRB_DETAIL;

private:
    std::unique_ptr<PM_MENU> menu_;
};

// Moves radio buttons placed on a page into the group placed after them, keeping where they
// stand on the page, each with its value.
void groupRadioButtons(platform::gui::RadioButtonGroup* group,
                       std::initializer_list<std::pair<QRadioButton*, QVariant>> buttons);

}  // namespace marovelion
