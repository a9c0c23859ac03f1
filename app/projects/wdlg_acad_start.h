// The new-drawing dialog: the name of the new drawing and the template drawing it starts from.
//
// WDLGACADSTART_Gen is the layout (caption "Korvalin Marovelion - Neue Zeichnung"); WDLGACADSTART
// the behaviour. The template edit is filled from the preference "ACAD-Prototyp" (ROOT\Extras),
// else from [ACAD] Prototyp of the settings file; "&ignorieren" is enabled only while a template
// text is there, and checking it disables the template edit and "...". OK is enabled only while
// the name is not empty.
//
// Ending: OK (result 1) hands the owner the name as typed (CZEICHNUNG) and whether the template
// is to be used (LPROTOTYP: "&ignorieren" not checked); a template file that does not exist is
// reported and emptied, so the drawing starts without one. "Abbrechen" (result 0) empties the
// owner's name; Esc and the close box (result 2) leave the owner untouched. The caller reads
// ZEICHNUNGSNAME and PROTOTYP afterwards.
#pragma once

#include "lib/my_dialog_window.h"
#include "lib/sle_standard.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace marovelion {

// What the dialog hands its owner, the project window (its CZEICHNUNG and LPROTOTYP).
struct NewDrawingOwnerValues {
    QString CZEICHNUNG;
    bool LPROTOTYP = false;
};

class WDLGACADSTART_Gen : public MyDialogWindow {
    Q_OBJECT
public:
    explicit WDLGACADSTART_Gen(QWidget* owner);

protected:
    virtual void PB_OK() {}
    virtual void PB_ABBRUCH() {}
    virtual void PB_PROTOTYP() {}
    virtual void EditChange(QWidget*) {}
    virtual void ButtonClick(QWidget*) {}

    QGroupBox* oDCGRB1;
    QLabel* oDCFT_NAME;
    sleStandard* oDCSLE_ZEICHNUNGSNAME;
    QGroupBox* oDCGRB2;
    QLabel* oDCFT_PROTOTYP;
    sleStandard* oDCSLE_PROTOTYP;
    QPushButton* oCCPB_PROTOTYP;
    QCheckBox* oDCCHKB_PROTOTYP;
    QPushButton* oCCPB_OK;
    QPushButton* oCCPB_ABBRUCH;
};

class WDLGACADSTART : public WDLGACADSTART_Gen {
    Q_OBJECT
public:
    explicit WDLGACADSTART(QWidget* owner, NewDrawingOwnerValues* ownerValues = nullptr);

    QString ZEICHNUNGSNAME() const;
    void ZEICHNUNGSNAME(const QString& name);
    QString PROTOTYP() const;
    QString PROTOTYP(const QString& templatePath);

    void PB_OK() override;
    void PB_ABBRUCH() override;
    void PB_PROTOTYP() override;

protected:
    void EditChange(QWidget* edit) override;
    void ButtonClick(QWidget* button) override;

private:
    NewDrawingOwnerValues* ownerValues_;
};

// The open-file dialog for a template drawing (*.DWT in the SYS directory); the chosen file's
// path, or the empty text when the dialog was cancelled.
QString GETACADPROTOTYP(QWidget* owner);

}  // namespace marovelion
