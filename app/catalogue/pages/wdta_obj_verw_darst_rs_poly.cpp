#include "app/catalogue/pages/wdta_obj_verw_darst_rs_poly.h"

#include <QShowEvent>

namespace marovelion {

namespace {

struct HalfNames {
    const char *group, *caption, *ftRs, *innen, *aussen, *ftAbstand, *abstand, *linie, *linieText, *ftIdeal, *ideal,
        *ftLtyp, *ltyp, *pbLtyp, *ftBreite, *breite, *abstandLabel;
};
const HalfNames kSw = {"RBGSW",
                       "Schwarz-/Weiß-Fassung",
                       "FTRSSW",
                       "RDBINNENSW",
                       "RDBAUSSENSW",
                       "FTABSTANDSW",
                       "RS_VSZ",
                       "FTLINIESW",
                       "LinieSW",
                       "FTIDEALSW",
                       "RS_EINH",
                       "FTLTYPSW",
                       "RSPOLYLT",
                       "PBLTYPSW",
                       "FTLBREITESW",
                       "RS_PW_2",
                       "Abstand vom Rand::"};
const HalfNames kF = {"RBG_F",      "Farb-Fassung", "FTRS_F",      "RDBINNEN_F", "RDBAUSSEN_F",      "FTABSTAND_F",
                      "RS_VSZ_F",   "FTLINIE_F",    "Linie_F",     "FTIDEAL_F",  "RS_EINH_F",        "FTLTYP_F",
                      "RSPOLYLT_F", "PBLTYP_F",     "FTLBREITE_F", "RS_PW_1",    "Abstand vom Rand:"};

}  // namespace

wdtaObjVerwDarstRSPoly_Gen::wdtaObjVerwDarstRSPoly_Gen(CataloguePageHost& host, QWidget* parent)
    : CataloguePage(host, parent, QStringLiteral("wdtaObjVerwDarstRSPoly_Gen")) {
    setLayoutSize(320, 170);
    setWindowTitle(QStringLiteral("MyDataWindow Caption"));
    QWidget* s = Surface();
    const QString offsetTip =
        QStringLiteral("positive Werte = Versatz nach außen, negative Werte = Versatz nach innen");
    int id = 100;
    const auto build = [&](Half& h, const HalfNames& n, int left) {
        const auto name = [](const char* text) { return QString::fromUtf8(text); };
        h.group = place(new QGroupBox(name(n.caption), s), id++, name(n.group), left, 4, 154, 124);
        h.ftRs = place(new QLabel(QStringLiteral("Randsignatur"), s), id++, name(n.ftRs), left + 8, 16, 54, 9);
        h.innen = place(new QRadioButton(QStringLiteral("innen"), s), id++, name(n.innen), left + 64, 15, 40, 10);
        h.aussen = place(new QRadioButton(QStringLiteral("außen"), s), id++, name(n.aussen), left + 106, 15, 40, 10);
        h.ftAbstand = place(new QLabel(name(n.abstandLabel), s), id++, name(n.ftAbstand), left + 6, 36, 66, 9);
        h.abstand = place(new sleStandard(s, id), id, name(n.abstand), left + 74, 34, 72, 12);
        ++id;
        h.abstand->setToolTip(offsetTip);
        h.linie = place(new QLabel(name(n.linieText), s), id++, name(n.linie), left + 6, 54, 142, 1);
        h.linie->setFrameStyle(QFrame::HLine | QFrame::Sunken);
        h.linie->setStyleSheet(QStringLiteral("color: transparent"));
        h.ftIdeal = place(new QLabel(QStringLiteral("Ideallänge:"), s), id++, name(n.ftIdeal), left + 6, 64, 66, 9);
        h.ideal = place(new sleStandard(s, id), id, name(n.ideal), left + 74, 62, 72, 12);
        ++id;
        h.ftLtyp = place(new QLabel(QStringLiteral("Linientyp:"), s), id++, name(n.ftLtyp), left + 6, 84, 66, 9);
        h.ltyp = place(new sleStandard(s, id), id, name(n.ltyp), left + 74, 82, 56, 12);
        ++id;
        h.pbLtyp = place(new QPushButton(QStringLiteral("..."), s), id++, name(n.pbLtyp), left + 132, 82, 14, 12);
        h.ftBreite =
            place(new QLabel(QStringLiteral("Linienbreite:"), s), id++, name(n.ftBreite), left + 6, 104, 66, 9);
        h.breite = place(new sleStandard(s, id), id, name(n.breite), left + 74, 102, 72, 12);
        ++id;
    };
    build(sw_, kSw, 4);
    build(f_, kF, 162);
    oDCCHKDUMMY = place(new QCheckBox(QStringLiteral("CheckBox"), s), id, QStringLiteral("CHKDUMMY"), 8, 150, 60, 10);
}

wdtaObjVerwDarstRSPoly::wdtaObjVerwDarstRSPoly(CataloguePageHost& host, QWidget* parent)
    : wdtaObjVerwDarstRSPoly_Gen(host, parent) {
    oDCCHKDUMMY->setEnabled(false);
    oDCCHKDUMMY->hide();
    for (Half* h : {&sw_, &f_})
        for (QWidget* w :
             std::initializer_list<QWidget*>{h->ftRs, h->innen, h->aussen, h->ftLtyp, h->ltyp, h->pbLtyp}) {
            w->hide();
            w->setEnabled(false);
        }
}

void wdtaObjVerwDarstRSPoly::CHKCONTROLS() {
    const CatalogueWindowState& s = Host().State();
    if (s.NTOPO() == CatalogueWindowState::kNoDesignation) {
        DISABLECONTROLS();
        return;
    }
    const auto apply = [](const Half& h, bool on) {
        for (QWidget* w :
             std::initializer_list<QWidget*>{h.group, h.ftRs, h.innen, h.aussen, h.ftAbstand, h.abstand, h.linie,
                                             h.ftIdeal, h.ideal, h.ftLtyp, h.ltyp, h.pbLtyp, h.ftBreite, h.breite})
            w->setEnabled(on);
    };
    apply(sw_, s.NTOPO() == 1 && s.LSWPS());
    apply(f_, s.NTOPO() == 1 && s.LFARBPS());
}

void wdtaObjVerwDarstRSPoly::showEvent(QShowEvent* event) {
    wdtaObjVerwDarstRSPoly_Gen::showEvent(event);
    sw_.abstand->setFocus();
}

namespace {
const CataloguePageRegistration registration(QStringLiteral("RSPOLY"), [](CataloguePageHost& host, QWidget* parent) {
    return new wdtaObjVerwDarstRSPoly(host, parent);
});
}  // namespace

}  // namespace marovelion
