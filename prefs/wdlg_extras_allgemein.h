// The general page "Allgemein" of the preferences: the confirmations before the program and
// AutoCAD end, whether the main window keeps its place and size (numbers 1 or 0), and the
// font of the input fields ("1" the dialog font, "2" Courier, "3" the custom font recorded
// below ROOT\Extras\Fonts the moment it is chosen). When "Allgemein-EditFont" is empty, the
// four settings come from section [Allgemein] of the settings file instead.
#pragma once

#include "lib/font.h"
#include "prefs/wdlg_extras.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>

#include <memory>

namespace marovelion {

class wdlgExtrasAllgemein_Gen : public ExtrasPage {
    Q_OBJECT
public:
    explicit wdlgExtrasAllgemein_Gen(wdlgExtras* owner);

protected:
    virtual void ButtonClick(QAbstractButton* /*control*/) {}
    virtual void PBFont() {}

    QCheckBox* oDCCHKB_CONFIRMCLOSE;
    QCheckBox* oDCCHKB_SIZE;
    QCheckBox* oDCCHKCLOSEACAD;
    QGroupBox* oDCRBGSCHRIFTART;
    QRadioButton* oDCRDBWINDOWS;
    QLineEdit* oDCSLEWINDOWS;
    QRadioButton* oDCRDBKORVALIN;
    QLineEdit* oDCSLEKORVALIN;
    QRadioButton* oDCRDBANDERE;
    QPushButton* oCCPBFONT;
    QLineEdit* oDCSLEANDERE;
    QButtonGroup* radioGroup_;
};

class wdlgExtrasAllgemein : public wdlgExtrasAllgemein_Gen {
    Q_OBJECT
public:
    wdlgExtrasAllgemein(wdlgExtras* owner, int unused);

    SaveFailures Save() override;
    void ChkPBFont();
    void PBFont() override;
    // The radio group's value: "1", "2", "3", or the stored text when it names no button.
    QString FontChoice() const;
    const Font& CustomFont() const { return *customFont_; }

protected:
    void ButtonClick(QAbstractButton* control) override;

private:
    void setFontChoice(const QString& value);
    std::unique_ptr<Font> customFont_;
    QString unmatchedChoice_;
};

}  // namespace marovelion
