#include "app/catalogue/pages/wdta_sub_polyline.h"

#include "app/catalogue/db_obj_verw.h"
#include "app/catalogue/pages/page_support.h"

#include <QRegularExpressionValidator>

namespace marovelion {

void setOffsetPicture(QLineEdit* edit) {
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\s*\\d{0,3}([.,]\\d{0,2})?\\s*")), edit));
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
    oDCFTSWVERSATZ =
        place(new QLabel(QStringLiteral("Versatz:"), s), 100, QStringLiteral("FTSWVERSATZ") + suffix, 8, 14, 40, 9);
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
    // A key the picture does not take is told, not dropped without a word.
    connect(oDCABR, &QLineEdit::inputRejected, this, [this] {
        const QString field = oDCABR->objectName();
        RefusedPut(RefusalAsShown(QStringLiteral("Die Eingabe passt nicht in das Feld %1: erlaubt ist eine Zahl mit "
                                                 "höchstens drei Stellen vor und zwei nach dem Komma.")
                                      .arg(field),
                                  field, oDCABR));
    });
    bindForGood();
}

void wdtaSubPolyline::ButtonClick(QAbstractButton* control) {
    int side = -1;
    if (control == oDCRDBVERSLINKS)
        side = 0;
    else if (control == oDCRDBVERSRECHTS)
        side = 1;
    if (side < 0) return;
    pages::setGroupValue(oDCVSZ, side);
    pages::putField(*this, oDCVSZ->objectName(), side);
}

void wdtaSubPolyline::RecordShown() {
    // A blank or other side checks neither button.
    const QString stored = BoundTable()->FieldGetTrim(oDCVSZ->objectName());
    if (stored == u"1")
        pages::setGroupValue(oDCVSZ, 1);
    else if (stored == u"0")
        pages::setGroupValue(oDCVSZ, 0);
    else
        pages::setGroupValue(oDCVSZ, QVariant());
}

}  // namespace marovelion
