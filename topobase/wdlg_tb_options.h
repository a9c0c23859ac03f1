// The Topobase text options: wdlgTBOptions_Gen is the layout (263 x 127 dialog units, caption
// "Topobase-Optionen"), wdlgTBOptions the behaviour.
//
// For each text category the dialog edits the text style and the text height (tb_text_options.h).
// A change of category writes the category left; OK writes the one shown; Abbrechen writes back
// what every category held at opening. A height that is no number is refused with a box and
// the category stays shown; a write the registry refuses is told. A box's loop serves other calls:
// the dialog may go with its owner from inside one, and touches nothing of itself afterwards.
#pragma once

#include "lib/my_dialog_window.h"
#include "lib/sle_standard.h"
#include "topobase/tb_text_options.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace marovelion {

class wdlgTBOptions_Gen : public MyDialogWindow {
    Q_OBJECT
public:
    explicit wdlgTBOptions_Gen(QWidget* owner);

protected:
    virtual int PBOK() { return 1; }
    virtual int PBCANCEL() { return 2; }
    virtual void ListboxSelect(QWidget* /*control*/) {}

    QPushButton* oCCPBOK;
    QPushButton* oCCPBCANCEL;
    QGroupBox* oDCGBTEXTSTILE;
    QComboBox* oDCCMBTEXTCLASS;
    QLabel* oDCFTSTIL;
    sleStandard* oDCSLETEXTSTIL;
    QLabel* oDCFTTEXTHOEHE;
    sleStandard* oDCSLETEXTHOEHE;
};

class wdlgTBOptions : public wdlgTBOptions_Gen {
    Q_OBJECT
public:
    explicit wdlgTBOptions(QWidget* owner);

    int PBOK() override;
    int PBCANCEL() override;
    void ListboxSelect(QWidget* control) override;
    void SetValues();
    const QString& shownCategory() const { return shown_; }

private:
    // Writes the edits as the values of `category`; false, after a box, when the height is no
    // number or the registry refused the write.
    bool writeShown(const QString& category);
    bool written(const QString& category, const QString& style, const QString& height);
    QStringList categories_;
    QMap<QString, QPair<QString, QString>> atOpening_;  // raw, without defaults
    QString shown_;
};

}  // namespace marovelion
