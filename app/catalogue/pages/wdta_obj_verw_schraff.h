// wdtaObjVerwSchraff: the hatch page "Schraffur" (tab symbol SCHRAFFUR) of the catalogue window.
//
// It edits the hatch of an area designation for the black-and-white version (HPNAME, HPANG,
// HPSCALE, HPCOLOR) and the colour version (the same with _F). HPNAME holds the pattern name
// followed by the hatch style ",_I", ",_O" or ",_N"; on reading, the black-and-white version
// also knows the older ",I", ",A", ",N". The pattern files are the *.PAT files in the
// directories of the window's SUPPORTPATH (read once per window), listed when the page is
// built and on "Liste a&ktualisieren"; choosing a file lists its patterns, taking a pattern
// (double click or Enter) writes it with the style of its version's radios into the version
// the target RBGMUSTER points at ("1" s/w, "2" Farbe) and shows it in that version's preview,
// a hatch-pattern control (hatch_pattern_control.h) showing it at the version's factor and
// angle. Without that control the page has no previews and its angle lists step by 30 degrees
// instead of 15.
//
// Building the page and loading a record write nothing: a page that is only opened or moved
// over leaves every field as it was. The page applies only to area designations whose display
// mode hatches one of its versions; otherwise every control is disabled.
//
// The colour buttons ask the CAD colour choice GETACADCOLOR (setHatchColourChooser replaces it)
// on the current colour, by-layer allowed, by-block not, and write the index three wide. "&Schraffurgenerator" makes
// the CAD program visible and sends "kvgen " (setHatchGeneratorStarter replaces that step); a failure is reported in
// the box "Schraffurgeneratorvorschau".
#pragma once

#include "app/catalogue/catalogue_page.h"
#include "app/catalogue/pages/hatch_pattern_control.h"
#include "app/catalogue/pages/winkel_combo.h"

#include "lib/sle_standard.h"
#include "platform/gui/value_controls.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

#include <functional>

namespace marovelion {

class wdtaObjVerwSchraff_Gen : public CataloguePage {
    Q_OBJECT
public:
    wdtaObjVerwSchraff_Gen(CataloguePageHost& host, QWidget* parent);

protected:
    virtual void PBLISTE() {}
    virtual void ListBoxSelect(QListWidget* /*list*/) {}
    virtual void ListBoxClick(QListWidget* /*list*/) {}
    virtual void ButtonClick(QAbstractButton* /*button*/) {}
    virtual void PBCOLOR() {}
    virtual void PBCOLOR_F() {}
    virtual void PBKVGEN() {}
    virtual void EditChange(QWidget* /*control*/) {}

    platform::gui::RadioButtonGroup* oDCRBGMUSTER;
    QRadioButton* oDCRDBSW;
    QRadioButton* oDCRDBFARBE;
    QPushButton* oCCPBLISTE;
    QListWidget* oDCLSTFILES;
    QLabel* oDCFTSCHRAFFMUSTER;
    QListWidget* oDCLSTMUSTER;
    QGroupBox* oDCGRBOPTIONENSW;
    QLabel* oDCTXTMUSTER;
    sleStandard* oDCHPNAME;
    QRadioButton* oDCRDBIGNORE;
    QRadioButton* oDCRDBAUSSEN;
    QRadioButton* oDCRDBNORMAL;
    QLabel* oDCTXTWINKEL;
    WINKELCOMBO* oDCHPANG;
    QLabel* oDCTXTFAKTOR;
    sleStandard* oDCHPSCALE;
    QLabel* oDCFTCOLOR;
    sleStandard* oDCHPCOLOR;
    QPushButton* oCCPBCOLOR;
    QGroupBox* oDCGRBOPTIONEN_F;
    QLabel* oDCFTMUSTER_F;
    sleStandard* oDCHPNAME_F;
    QRadioButton* oDCRDBIGNORE_F;
    QRadioButton* oDCRDBAUSSEN_F;
    QRadioButton* oDCRDBNORMAL_F;
    QLabel* oDCTXTWINKEL_F;
    WINKELCOMBO* oDCHPANG_F;
    QLabel* oDCTXTFAKTOR_F;
    sleStandard* oDCHPSCALE_F;
    QLabel* oDCFTCOLOR_F;
    sleStandard* oDCHPCOLOR_F;
    QPushButton* oCCPBCOLOR_F;
    QPushButton* oCCPBKVGEN;
    QWidget* oDCOLEHATCHSW;
    QWidget* oDCOLEHATCH_F;
    QButtonGroup* styleSw_;
    QButtonGroup* styleF_;
};

class wdtaObjVerwSchraff : public wdtaObjVerwSchraff_Gen {
    Q_OBJECT
public:
    wdtaObjVerwSchraff(CataloguePageHost& host, QWidget* parent);

    void FILLFILELIST();
    void READSCHRAFFMUSTER(const QString& file);
    void CHKCONTROLS();

    // Suffix recognition: ",_I" / ",_O" / ",_N" as 'I', 'O', 'N'; 0 for none.
    static char blackWhiteStyle(const QString& name);
    static char colourStyle(const QString& name);

    // One entry of a list: what it shows and the value it carries.
    struct Entry {
        QString text;
        QString value;
    };
    std::vector<Entry> files() const;
    std::vector<Entry> patterns() const;
    const QString& chosenFile() const { return chosenFile_; }
    HatchPatternControl* previewSw() const { return previewSw_; }
    HatchPatternControl* previewF() const { return previewF_; }

    using ColourChooser = std::function<int(int colour, QWidget* owner, bool allowByLayer, bool allowByBlock)>;
    static ColourChooser setHatchColourChooser(ColourChooser chooser);
    // Makes the CAD program visible, shows it and sends the command; a failure carries its text.
    using GeneratorStarter = std::function<platform::Status(const QString& command)>;
    static GeneratorStarter setHatchGeneratorStarter(GeneratorStarter starter);

    void PBLISTE() override { FILLFILELIST(); }
    void PBCOLOR() override { chooseColour(false); }
    void PBCOLOR_F() override { chooseColour(true); }
    void PBKVGEN() override;

protected:
    platform::Status LoadFromRecord() override;
    void ControlCheck() override { CHKCONTROLS(); }
    void ListBoxSelect(QListWidget* list) override;
    void ListBoxClick(QListWidget* list) override;
    void ButtonClick(QAbstractButton* button) override;
    void EditChange(QWidget* control) override;

private:
    void setStyleRadios(bool colour, char style);
    void chooseColour(bool colour);
    void showPreviewScale(bool colour);

    QString chosenFile_;
    QPointer<HatchPatternControl> previewSw_;
    QPointer<HatchPatternControl> previewF_;
};

}  // namespace marovelion
