// wdtaObjVerwInfo: the legend and balance page "Legende/Bilanz" (tab symbol INFO).
//
// It edits the two legal bases RECHT and RECHT2, the three weights WERT1 to WERT3, the statute
// text LEGSATZUNG with its flag LEGPUTSATZ ("Satzungstext einfügen") and the legend block
// LEGBLOCK with its flag LEGPUTBLK ("Block einfügen"). The block is chosen with the block
// choice over the window's SUPPORTPATH (block_choice.h) and shown as a drawing thumbnail found
// there; a cancelled choice writes nothing. The block edit SLEBLOCK is read-only: only the
// choice changes LEGBLOCK.
//
// Values are kept to what the record can hold: an edit of a legal basis takes no more
// characters than its field is wide, a weight no more digits before and after the point than
// its field has; input that would not fit is refused with a message ("Legende/Bilanz") and
// does not reach the record. A chosen block name longer than LEGBLOCK is refused the same way.
// The page is enabled for every designation (also one without a kind) but disabled when there
// is none to edit.
#pragma once

#include "app/catalogue/catalogue_page.h"

#include "lib/dwg_thumbnail_control.h"
#include "lib/sle_standard.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QValidator>

namespace marovelion {

// Accepts what fits a field of the catalogue record: a character field up to its width, a
// numeric field as an optional sign, digits and a decimal point within its width and
// decimals. Blanks around the text are ignored.
class FieldWidthValidator : public QValidator {
    Q_OBJECT
public:
    FieldWidthValidator(char type, int width, int decimals, QObject* parent = nullptr);
    State validate(QString& input, int& pos) const override;
    // The German text of what the field takes.
    QString rule() const;

private:
    char type_;
    int width_;
    int decimals_;
};

class wdtaObjVerwInfo_Gen : public CataloguePage {
    Q_OBJECT
public:
    wdtaObjVerwInfo_Gen(CataloguePageHost& host, QWidget* parent);

protected:
    virtual void ButtonClick(QAbstractButton* /*button*/) {}
    virtual void PBBLOCK() {}

    QLabel* oDCTXTRECHT;
    sleStandard* oDCRECHT;
    QLabel* oDCTXTRECHT2;
    sleStandard* oDCRECHT2;
    QCheckBox* oDCCHKSATZUNG;
    QPlainTextEdit* oDCLEGSATZUNG;
    QCheckBox* oDCCHKBLOCK;
    sleStandard* oDCSLEBLOCK;
    QPushButton* oCCPBBLOCK;
    QWidget* oDCOCXPREVIEW;
    QLabel* oDCFTWERTE;
    QLabel* oDCFTWERT1;
    QLabel* oDCFTWERT2;
    QLabel* oDCFTWERT3;
    sleStandard* oDCWERT1;
    sleStandard* oDCWERT2;
    sleStandard* oDCWERT3;
    QLabel* oDCFTINFO;
    sleStandard* oDCBESCHR;
    QLabel* oDCTXT5;
    QLabel* oDCTXT6;
    QCheckBox* oDCCHKDUMMY;
};

class wdtaObjVerwInfo : public wdtaObjVerwInfo_Gen {
    Q_OBJECT
public:
    wdtaObjVerwInfo(CataloguePageHost& host, QWidget* parent);

    void CHKCONTROLS();
    void TOGGLECONTROLS();
    void SHOWVORANSICHT();
    void PBBLOCK() override;
    DwgThumbnailControl* preview() const { return preview_; }

protected:
    platform::Status LoadFromRecord() override;
    void ControlCheck() override { CHKCONTROLS(); }
    void ButtonClick(QAbstractButton* button) override;
    void showEvent(QShowEvent* event) override;

private:
    void refuse(const QString& what, const FieldWidthValidator* validator);

    QPointer<DwgThumbnailControl> preview_;
};

}  // namespace marovelion
