#include "app/catalogue/pages/wdta_obj_verw_darstellung.h"

#include "app/catalogue/db_obj_verw.h"
#include "app/catalogue/pages/page_support.h"

#include <QPainter>
#include <QPainterPath>

namespace marovelion {

namespace {

const char* const kCaptions[10] = {"Flächenfüllung",
                                   "Schraffur",
                                   "Flächenfüllung und Schraffur",
                                   "Randsignatur mit Blöcken",
                                   "versetzte Polylinie",
                                   "breite/schmale Darstellung",
                                   "Umgrenzungssignatur",
                                   "nur Umgrenzung",
                                   "Randsignatur mit Polylinienabschnitten",
                                   "keine"};
const char* const kSwNames[10] = {"RDBSWFFUELL", "RDBSWSCHRAFF",     "RDBSWSCHRAFFFUELL", "RDBSWRS",
                                  "RDBSWVPOLY",  "RDBSWBREITSCHMAL", "RDBSWUMGRENZUNG",   "RDBSWNURUMGRENZUNG",
                                  "RDBSWRSPOLY", "RDBSWKEINE"};
const char* const kFNames[10] = {"RDBFFFUELL",      "RDBFSCHRAFF",    "RDBFSCHRAFFFUELL",  "RDBFRS",     "RDBFVPOLY",
                                 "RDBFBREITSCHMAL", "RDBFUMGRENZUNG", "RDBFNURUMGRENZUNG", "RDBFRSPOLY", "RDBFKEINE"};

QPolygonF areaShape() {
    return QPolygonF({QPointF(8, 14), QPointF(50, 6), QPointF(58, 44), QPointF(30, 58), QPointF(6, 46)});
}

}  // namespace

QPixmap areaPreviewPicture(int position) {
    QPixmap pm(64, 64);
    pm.fill(position == 10 ? QColor(192, 192, 192) : Qt::white);
    if (position < 1 || position > 9) return pm;
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QPolygonF shape = areaShape();
    QPainterPath path;
    path.addPolygon(shape);
    path.closeSubpath();
    const QColor fill(120, 170, 230);
    const QPen edge(Qt::black, 1.2);
    switch (position) {
    case 1:  // fill
        p.fillPath(path, fill);
        p.setPen(edge);
        p.drawPath(path);
        break;
    case 2:  // hatch
    case 3:  // fill and hatch
        if (position == 3) p.fillPath(path, fill);
        p.fillPath(path, QBrush(Qt::black, Qt::BDiagPattern));
        p.setPen(edge);
        p.drawPath(path);
        break;
    case 4:  // edge signature with blocks
        p.setPen(edge);
        p.drawPath(path);
        for (int i = 0; i < shape.size(); ++i) {
            const QPointF a = shape[i], b = shape[(i + 1) % shape.size()];
            const QPointF m = (a + b) / 2;
            p.fillRect(QRectF(m.x() - 3, m.y() - 3, 6, 6), Qt::black);
        }
        break;
    case 5: {  // offset polyline
        p.setPen(edge);
        p.drawPath(path);
        p.setPen(QPen(QColor(200, 40, 40), 3));
        p.drawPath(QTransform().translate(32, 32).scale(0.75, 0.75).translate(-32, -32).map(path));
        break;
    }
    case 6:  // wide/narrow
        p.setPen(QPen(Qt::black, 5));
        p.drawPolyline(shape.mid(0, 3));
        p.setPen(QPen(Qt::black, 1.2));
        p.drawPolyline(shape.mid(2) << shape[0]);
        break;
    case 7:  // boundary signature
        p.setPen(QPen(Qt::black, 2, Qt::DashDotLine));
        p.drawPath(path);
        break;
    case 8:  // boundary only
        p.setPen(edge);
        p.drawPath(path);
        break;
    case 9:  // edge signature with polyline sections
        p.setPen(edge);
        p.drawPath(path);
        p.setPen(QPen(QColor(40, 130, 40), 3, Qt::DashLine));
        p.drawPath(QTransform().translate(32, 32).scale(0.82, 0.82).translate(-32, -32).map(path));
        break;
    }
    return pm;
}

wdtaObjVerwDarstellung_Gen::wdtaObjVerwDarstellung_Gen(CataloguePageHost& host, QWidget* parent)
    : CataloguePage(host, parent, QStringLiteral("wdtaObjVerwDarstellung_Gen")) {
    setLayoutSize(320, 200);
    QWidget* s = Surface();
    setWindowTitle(QStringLiteral("MyDataWindow Caption"));
    oDCRBGSW = place(new platform::gui::RadioButtonGroup(s, QStringLiteral("Schwarz-/Weiß-Fassung"), 100), 100,
                     QStringLiteral("RBGSW"), 4, 2, 148, 196);
    oDCRBGFARBE = place(new platform::gui::RadioButtonGroup(s, QStringLiteral("Farbfassung"), 101), 101,
                        QStringLiteral("RBGFARBE"), 156, 2, 148, 196);
    // "keine" has a row of its own below the nine, where the behaviour hides it.
    for (int i = 0; i < 10; ++i) {
        const int top = 12 + 12 * i;
        oDCSW[i] = place(new QRadioButton(QString::fromUtf8(kCaptions[i]), oDCRBGSW), 110 + i,
                         QString::fromLatin1(kSwNames[i]), 6, top, 140, 10);
        oDCF[i] = place(new QRadioButton(QString::fromUtf8(kCaptions[i]), oDCRBGFARBE), 130 + i,
                        QString::fromLatin1(kFNames[i]), 6, top, 140, 10);
    }
    oDCBMPSW = place(new QLabel(s), 102, QStringLiteral("BMPSW"), 104, 134, 44, 40);
    oDCBMPF = place(new QLabel(s), 103, QStringLiteral("BMPF"), 256, 134, 44, 40);
    oDCFTLINIESW = place(new QLabel(QStringLiteral("LinieSW"), s), 104, QStringLiteral("FTLINIESW"), 10, 177, 136, 1);
    oDCFTLINIEF = place(new QLabel(QStringLiteral("LinieF"), s), 105, QStringLiteral("FTLINIEF"), 162, 177, 136, 1);
    for (QLabel* line : {oDCFTLINIESW, oDCFTLINIEF}) {
        // A text one pixel high: only its line shows.
        line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
        line->setStyleSheet(QStringLiteral("color: transparent"));
    }
    const QString neutral = QStringLiteral("Elemente auf neutralen Layer zeichnen");
    const QString neutralTip = QStringLiteral(
        "Elemente, die auf dem neutralen Layer gezeichnet werden, sind in der SW- und Farbfassung sichtbar");
    oDCCHKNEUTRAL_SW = place(new QCheckBox(neutral, s), 106, QStringLiteral("CHKNEUTRAL_SW"), 10, 180, 140, 11);
    oDCCHKNEUTRAL_F = place(new QCheckBox(neutral, s), 107, QStringLiteral("CHKNEUTRAL_F"), 162, 180, 140, 11);
    oDCCHKNEUTRAL_SW->setToolTip(neutralTip);
    oDCCHKNEUTRAL_F->setToolTip(neutralTip);
    oDCFTDB = place(new QLabel(QStringLiteral("Datenbankwert"), s), 108, QStringLiteral("FTDB"), 10, 138, 90, 9);
    oDCFTRB = place(new QLabel(QStringLiteral("Radiobuttonwert"), s), 109, QStringLiteral("FTRB"), 162, 138, 90, 9);

    for (int i = 0; i < 10; ++i) {
        connect(oDCSW[i], &QAbstractButton::clicked, this, [this, i] { ButtonClick(oDCSW[i]); });
        connect(oDCF[i], &QAbstractButton::clicked, this, [this, i] { ButtonClick(oDCF[i]); });
    }
    connect(oDCCHKNEUTRAL_SW, &QAbstractButton::clicked, this, [this] { ButtonClick(oDCCHKNEUTRAL_SW); });
    connect(oDCCHKNEUTRAL_F, &QAbstractButton::clicked, this, [this] { ButtonClick(oDCCHKNEUTRAL_F); });
}

const QStringList& wdtaObjVerwDarstellung::codeList() {
    static const QStringList codes = {"FL", "HA", "HF", "RS", "PO", "BS", "US", "UM", "PS", "KO"};
    return codes;
}

wdtaObjVerwDarstellung::wdtaObjVerwDarstellung(CataloguePageHost& host, QWidget* parent)
    : wdtaObjVerwDarstellung_Gen(host, parent) {
    for (int i = 0; i < 10; ++i) {
        oDCRBGSW->AddButton(oDCSW[i], codeList()[i]);
        oDCRBGFARBE->AddButton(oDCF[i], codeList()[i]);
    }
    for (QWidget* w : {static_cast<QWidget*>(oDCFTDB), static_cast<QWidget*>(oDCFTRB), static_cast<QWidget*>(oDCSW[9]),
                       static_cast<QWidget*>(oDCF[9])}) {
        w->hide();
        w->setEnabled(false);
    }
    dbObjVerw* table = BoundTable();
    takeMode(table ? table->FieldGet("MODE").textValue() : QString());
    SHOWBMP(true, static_cast<int>(codeList().indexOf(swCode_)) + 1);
    SHOWBMP(false, static_cast<int>(codeList().indexOf(fCode_)) + 1);
}

void wdtaObjVerwDarstellung::takeMode(const QString& mode) {
    mode_ = mode;
    swCode_ = mode.mid(0, 2);
    fCode_ = mode.mid(3, 2);
}

void wdtaObjVerwDarstellung::SHOWBMP(bool blackAndWhite, int position) {
    if (position == 0) position = 9;
    (blackAndWhite ? previewSw_ : previewF_) = position;
    (blackAndWhite ? oDCBMPSW : oDCBMPF)->setPixmap(areaPreviewPicture(position));
}

platform::Status wdtaObjVerwDarstellung::LoadFromRecord() {
    dbObjVerw& table = *BoundTable();
    takeMode(table.FieldGet("MODE").textValue());
    pages::setGroupValue(oDCRBGSW, swCode_);
    pages::setGroupValue(oDCRBGFARBE, fCode_);
    oDCCHKNEUTRAL_SW->setChecked(table.FieldGet("DARST_N_SW").textValue() == u"1");
    oDCCHKNEUTRAL_F->setChecked(table.FieldGet("DARST_N_F").textValue() == u"1");
    SHOWBMP(true, static_cast<int>(codeList().indexOf(swCode_)) + 1);
    SHOWBMP(false, static_cast<int>(codeList().indexOf(fCode_)) + 1);
    return {};
}

void wdtaObjVerwDarstellung::CHKCONTROLS() {
    if (Host().State().NTOPO() != 1) {
        DISABLECONTROLS();
        return;
    }
    ENABLECONTROLS();
    const auto offersNeutral = [](const QString& code) { return code != u"UM" && code != u"HF"; };
    if (!offersNeutral(pages::groupText(oDCRBGSW))) pages::setEnabledEach({oDCCHKNEUTRAL_SW}, false);
    if (!offersNeutral(pages::groupText(oDCRBGFARBE))) pages::setEnabledEach({oDCCHKNEUTRAL_F}, false);
}

void wdtaObjVerwDarstellung::setVersionFlags(bool blackAndWhite, int position) {
    CatalogueWindowState& s = Host().State();
    const QString code = codeList()[position - 1];
    const bool hatch = code == u"HA" || code == u"HF";
    if (blackAndWhite) {
        s.setLSWSCHRAFF(hatch);
        s.setLSWRS(code == u"RS");
        s.setLSWPO(code == u"PO");
        s.setLSWBS(code == u"BS");
        s.setLSWUS(code == u"US");
        s.setLSWUM(code == u"UM");
        s.setLSWPS(code == u"PS");
        s.setLSWKO(code == u"KO");
    } else {
        s.setLFARBSCHRAFF(hatch);
        s.setLFARBRS(code == u"RS");
        s.setLFARBPO(code == u"PO");
        s.setLFARBBS(code == u"BS");
        s.setLFARBUS(code == u"US");
        s.setLFARBUM(code == u"UM");
        s.setLFARBPS(code == u"PS");
        s.setLFARBKO(code == u"KO");
    }
}

void wdtaObjVerwDarstellung::ButtonClick(QWidget* control) {
    if (Host().State().BUSY()) return;
    takeMode(pages::groupText(oDCRBGSW) + QStringLiteral("_") + pages::groupText(oDCRBGFARBE));
    for (int i = 0; i < 9; ++i) {
        const bool sw = control == oDCSW[i];
        if (!sw && control != oDCF[i]) continue;
        SHOWBMP(sw, i + 1);
        setVersionFlags(sw, i + 1);
        const QString code = codeList()[i];
        (sw ? oDCCHKNEUTRAL_SW : oDCCHKNEUTRAL_F)->setEnabled(code != u"HF" && code != u"UM");
    }
    if (control == oDCCHKNEUTRAL_SW) {
        pages::putField(*this, QStringLiteral("DARST_N_SW"), pages::yesNo(oDCCHKNEUTRAL_SW->isChecked()));
        Host().State().setLSWNEUTRAL(oDCCHKNEUTRAL_SW->isChecked());
    } else if (control == oDCCHKNEUTRAL_F) {
        pages::putField(*this, QStringLiteral("DARST_N_F"), pages::yesNo(oDCCHKNEUTRAL_F->isChecked()));
        Host().State().setLFARBNEUTRAL(oDCCHKNEUTRAL_F->isChecked());
    }
    pages::putField(*this, QStringLiteral("MODE"), mode_);
}

namespace {
const CataloguePageRegistration registration(QStringLiteral("DARSTELLUNG"),
                                             [](CataloguePageHost& host, QWidget* parent) {
                                                 return new wdtaObjVerwDarstellung(host, parent);
                                             });
}  // namespace

}  // namespace marovelion
