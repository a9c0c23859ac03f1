#include "app/catalogue/pages/wdta_sub_ae_block.h"

#include "app/catalogue/db_obj_verw.h"
#include "app/catalogue/pages/block_choice.h"
#include "app/catalogue/pages/page_support.h"

#include <QPainter>

namespace marovelion {

namespace {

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

wdtaSubAEBlock_Gen::wdtaSubAEBlock_Gen(CataloguePageHost& host, QWidget* parent)
    : LinearSubPage(host, parent, QStringLiteral("wdtaSubAEBlock_Gen")) {
    setLayoutSize(150, 80);
    setWindowTitle(QStringLiteral("MySubDataWindow Caption"));
    QWidget* s = Surface();
    oDCGRBAEBLOCK = place(new QGroupBox(QStringLiteral("Anfangs- und Endblock"), s), 100, QStringLiteral("GRBAEBLOCK"),
                          2, 2, 146, 76);
    oDCFTSWABLOCK =
        place(new QLabel(QStringLiteral("Anfangsblock:"), s), 101, QStringLiteral("FTSWABLOCK"), 8, 14, 60, 9);
    oDCSLESWABLOCK = place(new sleStandard(s, 102), 102, QStringLiteral("SLESWABLOCK"), 8, 24, 110, 12);
    oCCPBSWABLOCK =
        place(new QPushButton(QStringLiteral("..."), s), 103, QStringLiteral("PBSWABLOCK"), 122, 24, 18, 12);
    oCCPBNEHMEABLOCK = place(new QPushButton(s), 107, QStringLiteral("PBNEHMEABLOCK"), 56, 38, 18, 12);
    oCCPBNEHMEABLOCK->setIcon(QIcon(arrowDownPicture()));
    oDCFTSWEBLOCK = place(new QLabel(QStringLiteral("Endblock:"), s), 104, QStringLiteral("FTSWEBLOCK"), 8, 46, 44, 9);
    oDCSYMB2 = place(new sleStandard(s, 105), 105, QStringLiteral("SYMB2"), 8, 56, 110, 12);
    // The captions stand above their edits: a refusal names the field by them.
    oDCFTSWABLOCK->setBuddy(oDCSLESWABLOCK);
    oDCFTSWEBLOCK->setBuddy(oDCSYMB2);
    oCCPBSWEBLOCK =
        place(new QPushButton(QStringLiteral("..."), s), 106, QStringLiteral("PBSWEBLOCK"), 122, 56, 18, 12);
}

wdtaSubAEBlock::wdtaSubAEBlock(CataloguePageHost& host, QWidget* parent) : wdtaSubAEBlock_Gen(host, parent) {
    setObjectName(QStringLiteral("wdtaSubAEBlock"));
    connect(oCCPBSWABLOCK, &QPushButton::clicked, this, [this] { PBSWABLOCK(); });
    connect(oCCPBSWEBLOCK, &QPushButton::clicked, this, [this] { PBSWEBLOCK(); });
    connect(oCCPBNEHMEABLOCK, &QPushButton::clicked, this, [this] { PBNEHMEABLOCK(); });
    // The start-block edit stands for SYMB, which it shows only for a line.
    BindEditToField(oDCSLESWABLOCK, QStringLiteral("SYMB"));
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
    const QString name = chooseBlockFor(this, Host().State().SUPPORTPATH(), QStringLiteral("SYMB"),
                                        QStringLiteral("Anfangs- und Endblock"));
    if (name.isEmpty()) return;
    TakeValue(oDCSLESWABLOCK, QStringLiteral("SYMB"), name);
}

void wdtaSubAEBlock::PBSWEBLOCK() {
    const QString name = chooseBlockFor(this, Host().State().SUPPORTPATH(), QStringLiteral("SYMB2"),
                                        QStringLiteral("Anfangs- und Endblock"));
    if (name.isEmpty()) return;
    TakeValue(oDCSYMB2, QStringLiteral("SYMB2"), name);
}

void wdtaSubAEBlock::PBNEHMEABLOCK() { TakeValue(oDCSYMB2, QStringLiteral("SYMB2"), oDCSLESWABLOCK->text()); }

}  // namespace marovelion
