// The display-model dialog "TB-Darstellungsmodell": wdlgTBDA_Gen is the layout (247 x 173
// dialog units), wdlgTBDA the behaviour.
//
// Constructed with the owner, the full path of the current object profile's catalogue table
// and the Topobase password. Start (PBStart) runs CreateTBDA once: it reads the dialog's
// values and the settings "TB-NAME" and "TB-Dienst", opens that Topobase store through the
// control and has the display model named in the dialog generated from every catalogue record
// (tb_display_model_generation.h), then shows what the generation says the user must hear.
// A scale that is no whole number above 0, or a catalogue table that cannot be opened (Start
// tries it again), is refused with a box before the run, which the user may then start again.
// WriteTB writes one definition row through the model writer (tb_display_model_writer.h).
#pragma once

#include "lib/my_dialog_window.h"
#include "topobase/tb_display_model_writer.h"
#include "topobase/topobasex1.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <memory>

class MyServer;
class sleStandard;

namespace marovelion {

class wdlgTBDA_Gen : public MyDialogWindow {
    Q_OBJECT
public:
    explicit wdlgTBDA_Gen(QWidget* owner);

protected:
    virtual void PBStart() {}
    virtual void PBCancel() {}
    virtual void PBOptions() {}

    QGroupBox* oDCgbDarstellungsmodell;
    QLabel* oDCftName;
    sleStandard* oDCsleName;
    QLabel* oDCftBeschreibung;
    sleStandard* oDCsleBeschreibung;
    QLabel* oDCftMassstab;
    QLabel* oDCftMass1;
    sleStandard* oDCsleMassstab;
    QLabel* oDCftDaten;
    QCheckBox* oDCchkNeutral;
    QCheckBox* oDCchkGrenzen;
    QCheckBox* oDCchkSW;
    QCheckBox* oDCchkFarbe;
    QProgressBar* oDCpbElems;
    QWidget* oDCocxTopobase;
    QLabel* oDCftZeichnung;
    QLabel* oDCftAnzahl;
    QPushButton* oCCpbStart;
    QPushButton* oCCpbCancel;
    QPushButton* oCCpbOptions;
};

class wdlgTBDA : public wdlgTBDA_Gen {
    Q_OBJECT
public:
    wdlgTBDA(QWidget* owner, const QString& catalogueTable, const QString& password);
    ~wdlgTBDA() override;

    void PBStart() override;
    void PBCancel() override;
    void PBOptions() override;
    bool QueryClose();
    void CreateTBDA();
    // One definition row of the model (tb_display_model_writer.h).
    wdlgTBDA& WriteTB(qint64 modelId, const DisplayModelDefinition& definition);

    const QString& prototypeDrawing() const { return writer_->prototypeDrawing(); }
    // The code number WriteTB writes as the value of schluesselnummer.
    void setCurrentCode(const QString& code) { writer_->setCurrentCode(code); }
    // False once a row could not be written (no identifier from the store): the run ends.
    bool writing() const { return writer_->writing(); }

protected:
    void CancelCommand() override;

private:
    void closeTables();
    QString password_;
    QString catalogueTable_;
    std::unique_ptr<MyServer> catalogue_;
    Topobasex1 control_;
    std::unique_ptr<DisplayModelWriter> writer_;
};

}  // namespace marovelion
