// The layer page of the catalogue window (tab LAYER): four layer sets (GRENZEN, SW, FARBE,
// NEUTRAL), each with name, colour, line type and line-type factor (edits bound by name), a
// lineweight list and a plot box (loaded and written by the page).
//
// Which sets apply follows NTOPO, LINIENTYP and the version flags of the window state; a set
// switches as a whole and its group box tells its state. A line whose form is none of the five
// known ones switches GRENZEN off and NEUTRAL on and turns SW and FARBE off as well: the CAD
// side draws such a designation on its neutral layer only.
//
// Layer names lose every character of the forbidden set as they are typed, one warning per
// character in the set's order. A record's stored name is shown as it is. The line type comes
// from the window's LINETYPES through the selection dialog (names of one character are not
// taken), the colour from GETACADCOLOR without meta colours, stored right-aligned in three
// places. With release 14 of the CAD program the lineweight lists and plot boxes are hidden.
#pragma once

#include "app/catalogue/catalogue_page.h"

#include "lib/sle_standard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <array>

namespace marovelion {

// The 43 characters a layer name must not hold, in the order they are reported.
const QString& forbiddenLayerCharacters();

class wdtaObjVerwLayer_Gen : public CataloguePage {
    Q_OBJECT
public:
    wdtaObjVerwLayer_Gen(CataloguePageHost& host, QWidget* parent);

    enum SetIndex { GRENZEN = 0, SW = 1, FARBE = 2, NEUTRAL = 3 };

protected:
    // The hooks of a set's controls.
    virtual void EditChange(sleStandard* /*edit*/) {}
    virtual void ListBoxSelect(SetIndex /*set*/) {}
    virtual void ButtonClick(SetIndex /*set*/) {}
    virtual void PBSUCHELTP(SetIndex /*set*/) {}
    virtual void PBLAYERCLR(SetIndex /*set*/) {}

    // The controls of one set.
    struct LayerSet {
        QGroupBox* group;
        QLabel* txtName;
        sleStandard* name;
        QLabel* txtFarbe;
        sleStandard* farbe;
        QPushButton* pbFarbe;
        QLabel* txtLinie;
        sleStandard* linie;
        QPushButton* pbLinie;
        QLabel* txtFaktor;
        sleStandard* faktor;
        QComboBox* staerke;
        QLabel* txtStaerke;
        QCheckBox* plot;
    };
    std::array<LayerSet, 4> sets_{};
    QCheckBox* oDCCHKDUMMY;
};

class wdtaObjVerwLayer : public wdtaObjVerwLayer_Gen {
    Q_OBJECT
public:
    wdtaObjVerwLayer(CataloguePageHost& host, QWidget* parent);

    void CHKCONTROLS();
    // Whether a set applies (its group box is enabled).
    bool SetEnabled(SetIndex set) const { return sets_[set].group->isEnabled(); }

    void PBSUCHELTP(SetIndex set) override;
    void PBLAYERCLR(SetIndex set) override;

protected:
    platform::Status LoadFromRecord() override;
    void ControlCheck() override { CHKCONTROLS(); }
    void showEvent(QShowEvent* event) override;
    void EditChange(sleStandard* edit) override;
    void ListBoxSelect(SetIndex set) override;
    void ButtonClick(SetIndex set) override;

private:
    // The record fields of a set.
    struct SetFields {
        QString name, farbe, linie, staerke, plot;
    };

    void enableSet(SetIndex set, bool on);

    std::array<SetFields, 4> fields_{};
};

}  // namespace marovelion
