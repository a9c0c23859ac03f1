// The layout of the project window's drawings page: the drawing list LV_DATEIEN with the
// context menu PM_MENU, the drawing information (name FTNAME, preview switch CHKVORANSICHT and
// the preview container OCXPREVIEW, the list of edits LVDATUM, the note kind RBGDETAIL "1"
// per edit date / "2" general, the note ZINFO), the buttons PB_NEU, PB_BEARBEITEN, PBFLAECHE
// and PBZUORDNEN, the file-type choice CB_TYP and the view group RBG_ANSICHT "1" to "4".
// LV_DATEIEN grows with the page; every other control keeps its distance to the right edge.
//
// TAB_ZEICHNUNGEN_Gen is that layout (lib/WINDOWS.md); TAB_ZEICHNUNGEN binds the page to the
// table it is given, else to a drawing register of its own, and gives the control values the
// behaviour TAB_ZEICHN and the window read.
#pragma once

#include "app/projects/project_list_page_base.h"

#include <memory>

class MyListView;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
namespace platform::gui {
class DataServer;
class RadioButtonGroup;
}  // namespace platform::gui
class MyServer;
class MyServerDataSource;

namespace marovelion {

class TAB_ZEICHNUNGEN_Gen : public ProjectListPageBase {
    Q_OBJECT
public:
    explicit TAB_ZEICHNUNGEN_Gen(QWidget* owner, int controlId = 0);

protected:
    virtual void PBFLAECHE() {}
    virtual void PBZUORDNEN() {}
    virtual void CHKVORANSICHTClick() {}
    virtual void RBGDETAILChange() {}
    virtual void ZINFOChange() {}
    virtual void LV_DATEIENSelect() {}
    virtual void LVDATUMSelect() {}

    QGroupBox* oDCGRB1;
    QLabel* oDCFTNAME;
    QCheckBox* oDCCHKVORANSICHT;
    MyListView* oDCLVDATUM;
    platform::gui::RadioButtonGroup* oDCRBGDETAIL;
    QRadioButton* oDCRDBDETAIL;
    QRadioButton* oDCRDBGESAMT;
    QPlainTextEdit* oDCZINFO;
    QPushButton* oCCPBFLAECHE;
    QWidget* oDCOCXPREVIEW;
    QPushButton* oCCPBZUORDNEN;
};

class TAB_ZEICHNUNGEN : public TAB_ZEICHNUNGEN_Gen {
    Q_OBJECT
public:
    TAB_ZEICHNUNGEN(QWidget* owner, int controlId = 0, platform::gui::DataServer* table = nullptr,
                    const QString& extra = {});
    ~TAB_ZEICHNUNGEN() override;

    QString ZINFO() const;
    QString ZINFO(const QString& value);
    bool CHKVORANSICHT() const;
    bool CHKVORANSICHT(bool value);
    QString RBGDETAIL() const;
    QString RBGDETAIL(const QString& value);
    // The container the preview control is embedded in.
    QWidget* OCXPREVIEW() const { return oDCOCXPREVIEW; }

    // The drawing register the page opened for itself; null when it was given a table.
    MyServer* OwnRegister() const { return register_.get(); }

protected:
    bool OwnMember(const QString& upperName) override;

private:
    std::unique_ptr<MyServer> register_;
    std::unique_ptr<MyServerDataSource> registerSource_;
};

}  // namespace marovelion
