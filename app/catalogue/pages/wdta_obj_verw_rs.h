// The edge-signature page (tab RS): per version the block drawn along the edge (RS_BLK,
// RS_BLK_F), the ideal and minimum spacing, the offset from the edge, the contour (closed, open
// with or without a corner element, written as RS_ABST0 "T"/"F" with RSNB1ECKE 1/0) and the
// corner element's block and rotation ("T" or one blank). The b/w column applies to an area
// whose b/w mode is RS, US or BS and to a line drawn as an edge signature (LSWRS); the colour
// column to areas only. The minimum spacing applies to a closed contour, the corner group to an
// open contour with a corner element of an active version.
#pragma once

#include "app/catalogue/catalogue_page.h"

#include "lib/sle_standard.h"
#include "platform/gui/value_controls.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <vector>

namespace marovelion {

// The pictures of the contour choice and of the take-over buttons, by resource name
// (BMPOVSYMGESCHL, BMPOVSYMOFFECK, BMPOVSYMOFFOHNEECK, BMPARROWDOWN); null for others.
QPixmap edgeSignaturePicture(const QString& resource);

class wdtaObjVerwRS_Gen : public CataloguePage {
    Q_OBJECT
public:
    wdtaObjVerwRS_Gen(CataloguePageHost& host, QWidget* parent);

protected:
    // One version's column; the colour column repeats the b/w one under its own names.
    struct Column {
        platform::gui::RadioButtonGroup* group = nullptr;
        QLabel* ftName = nullptr;
        sleStandard* blk = nullptr;
        QPushButton* sucheDwg = nullptr;
        QLabel* ftIdeal = nullptr;
        sleStandard* einh = nullptr;
        QLabel* ftMin = nullptr;
        sleStandard* min = nullptr;
        QLabel* ftRand = nullptr;
        sleStandard* vsz = nullptr;
        QCheckBox* dreh = nullptr;
        QLabel* ftDarstellung = nullptr;
        QLabel* ftLinie = nullptr;
        QLabel* ftGeschlossen = nullptr;
        QLabel* ftMitEck = nullptr;
        QLabel* ftOhneEck = nullptr;
        QRadioButton* geschlossen = nullptr;
        QRadioButton* offen = nullptr;
        QRadioButton* ohneEck = nullptr;
        QLabel* ftEckHeading = nullptr;
        QLabel* ftEckBlock = nullptr;
        sleStandard* eblk = nullptr;
        QPushButton* sucheEblk = nullptr;
        QPushButton* nehmeEblk = nullptr;

        std::vector<QWidget*> mainGroup() const;
        std::vector<QWidget*> cornerGroup() const;
    };
    Column sw_;
    Column f_;
    QCheckBox* oDCCHKDUMMY;
};

class wdtaObjVerwRS : public wdtaObjVerwRS_Gen {
    Q_OBJECT
public:
    wdtaObjVerwRS(CataloguePageHost& host, QWidget* parent);

    void ButtonClick(QAbstractButton* control);
    void CHKCONTROLS();
    void CHKECKCONTROLS();
    void CHKRADIO();
    void PBSUCHEDWGSW() { chooseBlock(sw_.blk, QStringLiteral("RS_BLK")); }
    void PBSUCHEDWGF() { chooseBlock(f_.blk, QStringLiteral("RS_BLK_F")); }
    void PBSUCHEEBLKSW() { chooseBlock(sw_.eblk, QStringLiteral("RS_EBLK_SW")); }
    void PBSUCHEEBLKF() { chooseBlock(f_.eblk, QStringLiteral("RS_EBLK_F")); }
    void PBNEHMEEBLKSW() { takeBlock(sw_, QStringLiteral("RS_EBLK_SW")); }
    void PBNEHMEEBLKF() { takeBlock(f_, QStringLiteral("RS_EBLK_F")); }

    bool SwActive() const { return swActive_; }
    bool FActive() const { return fActive_; }

protected:
    platform::Status LoadFromRecord() override;
    void ControlCheck() override { CHKCONTROLS(); }
    void showEvent(QShowEvent* event) override;

private:
    void chooseBlock(sleStandard* edit, const QString& field);
    void takeBlock(const Column& column, const QString& field);
    void radioFromRecord(const Column& column, const char* closedField, const char* cornerField);
    static void switchColumn(const Column& column, bool active);

    bool swActive_ = false;
    bool fActive_ = false;
};

}  // namespace marovelion
