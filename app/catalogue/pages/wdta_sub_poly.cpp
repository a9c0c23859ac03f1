#include "app/catalogue/pages/wdta_sub_poly.h"

#include "app/catalogue/db_obj_verw.h"
#include "app/catalogue/pages/block_choice.h"
#include "app/catalogue/pages/page_support.h"

#include "platform/gui/data_server.h"

#include <QPainter>
#include <QRegularExpressionValidator>

namespace marovelion {

namespace {

bool recordMoved(int code) {
    using namespace platform::gui;
    switch (code) {
    case NOTIFYRECORDCHANGE:
    case NOTIFYGOTOP:
    case NOTIFYGOBOTTOM:
    case NOTIFYAPPEND:
    case NOTIFYDELETE:
    case NOTIFYFILECHANGE:
        return true;
    default:
        return false;
    }
}

QPixmap arrowDownPicture() {
    QPixmap pm(12, 12);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::black);
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygonF({QPointF(2, 4), QPointF(10, 4), QPointF(6, 10)}));
    return pm;
}

}  // namespace

LinearSubPage::LinearSubPage(CataloguePageHost& host, QWidget* parent, const QString& resourceName)
    : CataloguePage(host, parent, resourceName) {}

void LinearSubPage::bindForGood() {
    ConnectFieldEdits();
    Link(Host().TableSource());
    if (BoundTable()) RecordShown();
}

void LinearSubPage::Notify(int code) {
    CataloguePage::Notify(code);
    if (recordMoved(code) && BoundTable()) RecordShown();
}

void setOffsetPicture(QLineEdit* edit) {
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\s*\\d{0,3}(\\.\\d{0,2})?\\s*")), edit));
    edit->setMaxLength(6);
}

wdtaSubPolyline_Gen::wdtaSubPolyline_Gen(CataloguePageHost& host, QWidget* parent, const QString& resourceName,
                                         const QString& suffix, const QString& group, const QString& offsetField,
                                         const QString& widthField, const QString& sideField)
    : LinearSubPage(host, parent, resourceName) {
    setLayoutSize(150, 62);
    setWindowTitle(QStringLiteral("MySubDataWindow Caption"));
    QWidget* s = Surface();
    oDCVSZ = place(new platform::gui::RadioButtonGroup(s, group, 104), 104, sideField, 2, 2, 146, 58);
    oDCFTSWVERSATZ = place(new QLabel(QStringLiteral("Versatz:"), s), 100, QStringLiteral("FTSWVERSATZ") + suffix, 8,
                           14, 40, 9);
    oDCABR = place(new sleStandard(s, 101), 101, offsetField, 50, 12, 50, 12);
    setOffsetPicture(oDCABR);
    oDCFTSWBREITE =
        place(new QLabel(QStringLiteral("Breite:"), s), 102, QStringLiteral("FTSWBREITE") + suffix, 8, 30, 40, 9);
    oDCBREIT = place(new sleStandard(s, 103), 103, widthField, 50, 28, 50, 12);
    oDCRDBVERSRECHTS = place(new QRadioButton(QStringLiteral("rechts"), oDCVSZ), 105,
                             QStringLiteral("RDBVERSRECHTS") + suffix, 104, 12, 40, 10);
    oDCRDBVERSLINKS = place(new QRadioButton(QStringLiteral("links"), oDCVSZ), 106,
                            QStringLiteral("RDBVERSLINKS") + suffix, 104, 28, 40, 10);
    oDCVSZ->AddButton(oDCRDBVERSRECHTS, 1);
    oDCVSZ->AddButton(oDCRDBVERSLINKS, 0);
    // The edits are raised above the group that frames them.
    for (QWidget* w : std::initializer_list<QWidget*>{oDCFTSWVERSATZ, oDCABR, oDCFTSWBREITE, oDCBREIT}) w->raise();
}

void wdtaSubPolyline::start() {
    for (QRadioButton* b : {oDCRDBVERSRECHTS, oDCRDBVERSLINKS})
        connect(b, &QAbstractButton::clicked, this, [this, b] { ButtonClick(b); });
    bindForGood();
}

void wdtaSubPolyline::ButtonClick(QAbstractButton* control) {
    int side = -1;
    if (control == oDCRDBVERSLINKS) side = 0;
    else if (control == oDCRDBVERSRECHTS) side = 1;
    if (side < 0) return;
    pages::setGroupValue(oDCVSZ, side);
    pages::putField(*this, oDCVSZ->objectName(), side);
}

void wdtaSubPolyline::RecordShown() {
    // A blank or other side checks neither button.
    const QString stored = BoundTable()->FieldGetTrim(oDCVSZ->objectName());
    if (stored == u"1") pages::setGroupValue(oDCVSZ, 1);
    else if (stored == u"0") pages::setGroupValue(oDCVSZ, 0);
    else pages::setGroupValue(oDCVSZ, QVariant());
}

wdtaSubDopPoly::wdtaSubDopPoly(CataloguePageHost& host, QWidget* parent)
    : wdtaSubPolyline(host, parent, QStringLiteral("wdtaSubDopPoly_Gen"), QString(),
                      QStringLiteral("Doppelte Polyline (Farbdarstellung)"), QStringLiteral("RSFP1ABR"),
                      QStringLiteral("RSFP1BREIT"), QStringLiteral("RSFP1VSZ")) {
    setObjectName(QStringLiteral("wdtaSubDopPoly"));
    start();
}

wdtaSubDreiPoly::wdtaSubDreiPoly(CataloguePageHost& host, QWidget* parent)
    : wdtaSubPolyline(host, parent, QStringLiteral("wdtaSubDreiPoly_Gen"), QStringLiteral("3"),
                      QStringLiteral("Dreifache Polyline (neutrale Darstellung)"), QStringLiteral("RSFP3ABR"),
                      QStringLiteral("RSFP3BREIT"), QStringLiteral("RSFP3VSZ")) {
    setObjectName(QStringLiteral("wdtaSubDreiPoly"));
    start();
}

wdtaSubAEBlock_Gen::wdtaSubAEBlock_Gen(CataloguePageHost& host, QWidget* parent)
    : LinearSubPage(host, parent, QStringLiteral("wdtaSubAEBlock_Gen")) {
    setLayoutSize(150, 80);
    setWindowTitle(QStringLiteral("MySubDataWindow Caption"));
    QWidget* s = Surface();
    oDCGRBAEBLOCK =
        place(new QGroupBox(QStringLiteral("Anfangs- und Endblock"), s), 100, QStringLiteral("GRBAEBLOCK"), 2, 2, 146, 76);
    oDCFTSWABLOCK =
        place(new QLabel(QStringLiteral("Anfangsblock:"), s), 101, QStringLiteral("FTSWABLOCK"), 8, 14, 60, 9);
    oDCSLESWABLOCK = place(new sleStandard(s, 102), 102, QStringLiteral("SLESWABLOCK"), 8, 24, 110, 12);
    oCCPBSWABLOCK = place(new QPushButton(QStringLiteral("..."), s), 103, QStringLiteral("PBSWABLOCK"), 122, 24, 18, 12);
    oCCPBNEHMEABLOCK = place(new QPushButton(s), 107, QStringLiteral("PBNEHMEABLOCK"), 56, 38, 18, 12);
    oCCPBNEHMEABLOCK->setIcon(QIcon(arrowDownPicture()));
    oDCFTSWEBLOCK = place(new QLabel(QStringLiteral("Endblock:"), s), 104, QStringLiteral("FTSWEBLOCK"), 8, 46, 60, 9);
    oDCSYMB2 = place(new sleStandard(s, 105), 105, QStringLiteral("SYMB2"), 8, 56, 110, 12);
    oCCPBSWEBLOCK = place(new QPushButton(QStringLiteral("..."), s), 106, QStringLiteral("PBSWEBLOCK"), 122, 56, 18, 12);
}

wdtaSubAEBlock::wdtaSubAEBlock(CataloguePageHost& host, QWidget* parent) : wdtaSubAEBlock_Gen(host, parent) {
    setObjectName(QStringLiteral("wdtaSubAEBlock"));
    connect(oCCPBSWABLOCK, &QPushButton::clicked, this, [this] { PBSWABLOCK(); });
    connect(oCCPBSWEBLOCK, &QPushButton::clicked, this, [this] { PBSWEBLOCK(); });
    connect(oCCPBNEHMEABLOCK, &QPushButton::clicked, this, [this] { PBNEHMEABLOCK(); });
    // The start-block edit stands for SYMB, which it shows only for a line.
    connect(oDCSLESWABLOCK, &QLineEdit::textEdited, this,
            [this](const QString& text) { pages::putField(*this, QStringLiteral("SYMB"), text); });
    bindForGood();
}

void wdtaSubAEBlock::RecordShown() {
    dbObjVerw* t = BoundTable();
    const bool line = t->FieldGet("FLAECHE").numberValue() == 2 && !t->FieldGetTrim("FLAECHE").isEmpty();
    oDCSLESWABLOCK->setText(line ? t->FieldGet("SYMB").textValue().trimmed() : QString());
    oDCSLESWABLOCK->setCursorPosition(0);
}

void wdtaSubAEBlock::PBSWABLOCK() {
    const QString name =
        chooseBlockFor(this, Host().State().SUPPORTPATH(), QStringLiteral("SYMB"), QStringLiteral("Anfangs- und Endblock"));
    if (name.isEmpty()) return;
    oDCSLESWABLOCK->setText(name);
    pages::putField(*this, QStringLiteral("SYMB"), name);
}

void wdtaSubAEBlock::PBSWEBLOCK() {
    const QString name =
        chooseBlockFor(this, Host().State().SUPPORTPATH(), QStringLiteral("SYMB2"), QStringLiteral("Anfangs- und Endblock"));
    if (name.isEmpty()) return;
    oDCSYMB2->setText(name);
    pages::putField(*this, QStringLiteral("SYMB2"), name);
}

void wdtaSubAEBlock::PBNEHMEABLOCK() {
    oDCSYMB2->setText(oDCSLESWABLOCK->text());
    pages::putField(*this, QStringLiteral("SYMB2"), oDCSLESWABLOCK->text());
}

}  // namespace marovelion
