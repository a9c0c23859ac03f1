#include "app/catalogue/pages/wdta_obj_verw_art.h"

#include "app/catalogue/db_obj_verw.h"
#include "app/catalogue/pages/page_support.h"
#include "app/core/common/catalogue_icons.h"

namespace marovelion {

using pages::putField;
using pages::setEnabledEach;
using pages::yesNo;

wdtaObjVerwArt_Gen::wdtaObjVerwArt_Gen(CataloguePageHost& host, QWidget* parent)
    : CataloguePage(host, parent, QStringLiteral("wdtaObjVerwArt_Gen")) {
    setLayoutSize(320, 190);
    QWidget* s = Surface();
    oDCFLAECHE = place(new platform::gui::RadioButtonGroup(s, QStringLiteral("Festsetzungstyp"), 100), 100,
                       QStringLiteral("FLAECHE"), 4, 4, 312, 112);
    oDCRDBFLAECHE = place(new QRadioButton(oDCFLAECHE), 101, QStringLiteral("RDBFLAECHE"), 8, 12, 40, 30);
    oDCRDBLINIE = place(new QRadioButton(oDCFLAECHE), 102, QStringLiteral("RDBLINIE"), 8, 44, 40, 30);
    oDCRDBPUNKT = place(new QRadioButton(oDCFLAECHE), 103, QStringLiteral("RDBPUNKT"), 8, 76, 40, 30);
    const struct {
        QRadioButton* button;
        const char* image;
    } images[] = {{oDCRDBFLAECHE, "BMPOVFLAECHE1"}, {oDCRDBLINIE, "BMPOBJVERWLINIE"}, {oDCRDBPUNKT, "ICOOBJVERWPUNKT"}};
    for (const auto& i : images) {
        i.button->setIcon(QIcon(catalogueBitmap(QString::fromLatin1(i.image))));
        i.button->setIconSize(QSize(28, 28));
    }
    oDCFTFLAECHE =
        place(new QLabel(QStringLiteral("flächenhaft"), oDCFLAECHE), 104, QStringLiteral("FTFLAECHE"), 52, 14, 80, 9);
    oDCFTLINEAR =
        place(new QLabel(QStringLiteral("linear"), oDCFLAECHE), 105, QStringLiteral("FTLINEAR"), 52, 46, 80, 9);
    oDCFTPUNKT =
        place(new QLabel(QStringLiteral("punktförmig"), oDCFLAECHE), 106, QStringLiteral("FTPUNKT"), 52, 78, 80, 9);
    oDCFTFLINFO =
        place(new QLabel(QStringLiteral("alle Festsetzungen, die durch eine geschlossene Kontur definiert werden, "
                                        "z.B. Wohngebiete, Grünflächen etc."),
                         oDCFLAECHE),
              107, QStringLiteral("FTFLINFO"), 52, 24, 254, 18);
    oDCFTLIINFO =
        place(new QLabel(QStringLiteral("alle Festsetzungen, die keine geschlossenen Konturen erfordern, z.B. "
                                        "Baulinien, Baugrenzen etc."),
                         oDCFLAECHE),
              108, QStringLiteral("FTLIINFO"), 52, 56, 254, 18);
    oDCFTPUINFO =
        place(new QLabel(QStringLiteral("Festsetzungen, die an einem bestimmten Punkt getroffen werden, z.B. Bäume"),
                         oDCFLAECHE),
              109, QStringLiteral("FTPUINFO"), 52, 88, 254, 18);
    for (QLabel* info : {oDCFTFLINFO, oDCFTLIINFO, oDCFTPUINFO}) info->setWordWrap(true);
    oDCCHKSYMB = place(new QCheckBox(QStringLiteral("Symbol zusätzlich einfügen"), s), 110, QStringLiteral("CHKSYMB"),
                       10, 122, 150, 11);
    oDCCHKINSEL =
        place(new QCheckBox(QStringLiteral("Inseln erkennen"), s), 111, QStringLiteral("CHKINSEL"), 10, 135, 150, 11);
    oDCCHKINSEL->setToolTip(
        QStringLiteral("Ermöglicht die automatische Erkennung von innenliegenden Korvalin-Flächen als Insel"));
    oDCCHKUEBERLAGERUNG = place(new QCheckBox(QStringLiteral("Überlagerungsfläche"), s), 112,
                                QStringLiteral("CHKUEBERLAGERUNG"), 10, 148, 150, 11);
    oDCCHKBEFEHL = place(new QCheckBox(QStringLiteral("durch Befehl definiertes Objekt"), s), 113,
                         QStringLiteral("CHKBEFEHL"), 160, 122, 150, 11);
    oDCFTBEFEHL = place(new QLabel(QStringLiteral("Befehl:"), s), 114, QStringLiteral("FTBEFEHL"), 160, 137, 30, 9);
    oDCBEFEHL = place(new QLineEdit(s), 115, QStringLiteral("BEFEHL"), 192, 135, 120, 12);

    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{
             oDCRDBFLAECHE, oDCRDBLINIE, oDCRDBPUNKT, oDCCHKSYMB, oDCCHKINSEL, oDCCHKUEBERLAGERUNG, oDCCHKBEFEHL})
        connect(b, &QAbstractButton::clicked, this, [this, b] { ButtonClick(b); });
}

wdtaObjVerwArt::wdtaObjVerwArt(CataloguePageHost& host, QWidget* parent) : wdtaObjVerwArt_Gen(host, parent) {
    oDCFLAECHE->AddButton(oDCRDBFLAECHE, 1);
    oDCFLAECHE->AddButton(oDCRDBLINIE, 2);
    oDCFLAECHE->AddButton(oDCRDBPUNKT, 3);
    if (dbObjVerw* table = BoundTable())
        oDCCHKUEBERLAGERUNG->setChecked(dbObjVerw::IsYes(table->FieldGetTrim("UEBERL")));
    CHKCMDCONTROLS();
}

platform::Status wdtaObjVerwArt::LoadFromRecord() {
    dbObjVerw& table = *BoundTable();
    // The group is not bound by its name (a numeric field), so the page shows the kind itself.
    const QString kind = table.FieldGetTrim("FLAECHE");
    pages::setGroupValue(oDCFLAECHE, kind.isEmpty() ? QVariant() : QVariant(static_cast<int>(kind.toDouble())));
    oDCCHKSYMB->setChecked(dbObjVerw::IsYes(table.FieldGetTrim("MITSYMB")));
    oDCCHKINSEL->setChecked(dbObjVerw::IsYes(table.FieldGetTrim("INSEL_KENN")));
    oDCCHKUEBERLAGERUNG->setChecked(dbObjVerw::IsYes(table.FieldGetTrim("UEBERL")));
    oDCCHKBEFEHL->setChecked(dbObjVerw::IsYes(table.FieldGetTrim("OBJBEF")));
    return {};
}

void wdtaObjVerwArt::CHKCONTROLS() {
    if (Host().State().NTOPO() == CatalogueWindowState::kNoDesignation) {
        DISABLECONTROLS();
        return;
    }
    ENABLECONTROLS();
    const bool area = oDCFLAECHE->Value() == QVariant(1);
    setEnabledEach({oDCCHKSYMB, oDCCHKINSEL, oDCCHKUEBERLAGERUNG}, area);
    CHKCMDCONTROLS();
}

void wdtaObjVerwArt::CHKCMDCONTROLS() {
    const bool on = oDCCHKBEFEHL->isChecked();
    oDCFTBEFEHL->setEnabled(on);
    oDCBEFEHL->setEnabled(on);
}

void wdtaObjVerwArt::chooseKind(int kind, const QString& mode) {
    putField(*this, QStringLiteral("FLAECHE"), kind);
    Host().State().setNTOPO(kind);
    // A failing write of the display mode is dropped: kind and state have changed already.
    putField(*this, QStringLiteral("MODE"), mode);
}

void wdtaObjVerwArt::ButtonClick(QWidget* control) {
    if (control == oDCCHKSYMB) {
        putField(*this, QStringLiteral("MITSYMB"), yesNo(oDCCHKSYMB->isChecked()));
        Host().State().setLNOSYMBOL(!oDCCHKSYMB->isChecked());
        if (CataloguePage* symbols = Host().Page(kSymbolsPage)) symbols->NOTIFY(kDependencyChanged);
    } else if (control == oDCCHKINSEL) {
        putField(*this, QStringLiteral("INSEL_KENN"), yesNo(oDCCHKINSEL->isChecked()));
    } else if (control == oDCRDBFLAECHE) {
        if (oDCCHKSYMB->testAttribute(Qt::WA_ForceDisabled)) {
            oDCCHKSYMB->setEnabled(true);
            oDCCHKINSEL->setEnabled(true);
        }
        chooseKind(1, QStringLiteral("HA_FL"));
    } else if (control == oDCRDBLINIE) {
        chooseKind(2, QStringLiteral("MARKI"));
        setEnabledEach({oDCCHKSYMB, oDCCHKINSEL}, false);
    } else if (control == oDCRDBPUNKT) {
        chooseKind(3, QStringLiteral("PUNKT"));
        setEnabledEach({oDCCHKSYMB, oDCCHKINSEL}, false);
    } else if (control == oDCCHKBEFEHL) {
        putField(*this, QStringLiteral("OBJBEF"), yesNo(oDCCHKBEFEHL->isChecked()));
        CHKCMDCONTROLS();
    } else if (control == oDCCHKUEBERLAGERUNG) {
        putField(*this, QStringLiteral("UEBERL"), yesNo(oDCCHKUEBERLAGERUNG->isChecked()));
    }
}

namespace {
const CataloguePageRegistration registration(QStringLiteral("ART"), [](CataloguePageHost& host, QWidget* parent) {
    return new wdtaObjVerwArt(host, parent);
});
}  // namespace

}  // namespace marovelion
