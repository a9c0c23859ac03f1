#include "app/catalogue/pages/wdta_sub_stellplatz.h"

#include "app/catalogue/db_obj_verw.h"
#include "app/catalogue/pages/block_choice.h"
#include "app/catalogue/pages/page_support.h"

#include "lib/dwg_thumbnail_control.h"
#include "platform/com/control_factory.h"
#include "platform/xbase/functions.h"

#include <QVBoxLayout>

namespace marovelion {

wdtaSubStellplatz_Gen::wdtaSubStellplatz_Gen(CataloguePageHost& host, QWidget* parent)
    : LinearSubPage(host, parent, QStringLiteral("wdtaSubStellplatz_Gen")) {
    setLayoutSize(150, 196);
    setWindowTitle(QStringLiteral("MyDataWindow Caption"));
    QWidget* s = Surface();
    oDCGBBLOCK =
        place(new QGroupBox(QStringLiteral("Block für Stellplatz"), s), 100, QStringLiteral("GBBLOCK"), 2, 2, 146, 76);
    oDCFTBLOCKNAME = place(new QLabel(QStringLiteral("Name"), s), 101, QStringLiteral("FTBLOCKNAME"), 8, 14, 24, 9);
    oDCST_BLK = place(new sleStandard(s, 102), 102, QStringLiteral("ST_BLK"), 34, 12, 90, 12);
    oCCPBSUCHEDWG =
        place(new QPushButton(QStringLiteral("..."), s), 103, QStringLiteral("PBSUCHEDWG"), 126, 12, 18, 12);
    oDCOCXPREVIEW = place(new QWidget(s), 104, QStringLiteral("OCXPREVIEW"), 34, 28, 60, 46);
    oDCFTMINDESTBREITE =
        place(new QLabel(QStringLiteral("Mindesbreite"), s), 105, QStringLiteral("FTMINDESTBREITE"), 8, 84, 56, 9);
    oDCST_MINBR = place(new sleStandard(s, 106), 106, QStringLiteral("ST_MINBR"), 70, 82, 40, 12);
    oDCFTHOECHSTBREITE =
        place(new QLabel(QStringLiteral("Höchstbreite"), s), 107, QStringLiteral("FTHOECHSTBREITE"), 8, 98, 56, 9);
    oDCST_MAXBR = place(new sleStandard(s, 108), 108, QStringLiteral("ST_MAXBR"), 70, 96, 40, 12);
    oDCFTIDEALBREITE =
        place(new QLabel(QStringLiteral("Idealbreite"), s), 109, QStringLiteral("FTIDEALBREITE"), 8, 112, 56, 9);
    oDCST_IDLBR = place(new sleStandard(s, 110), 110, QStringLiteral("ST_IDLBR"), 70, 110, 40, 12);
    oDCST_ANPASS = place(new platform::gui::RadioButtonGroup(s, QStringLiteral("Varianten"), 111), 111,
                         QStringLiteral("ST_ANPASS"), 2, 126, 146, 34);
    oDCRDBOPTIMAL = place(new QRadioButton(QStringLiteral("Größe optimal anpassen"), oDCST_ANPASS), 112,
                          QStringLiteral("RDBOPTIMAL"), 6, 10, 130, 10);
    oDCRDBIDEAL = place(new QRadioButton(QStringLiteral("feste Idealgröße"), oDCST_ANPASS), 113,
                        QStringLiteral("RDBIDEAL"), 6, 22, 130, 10);
    oDCST_ANPASS->AddButton(oDCRDBOPTIMAL, QStringLiteral("1"));
    oDCST_ANPASS->AddButton(oDCRDBIDEAL, QStringLiteral("0"));
    oDCGBBLOCKBAUM = place(new QGroupBox(QStringLiteral("Block für Baumscheibe"), s), 114,
                           QStringLiteral("GBBLOCKBAUM"), 2, 164, 146, 30);
    oDCST_BAUMBLK = place(new sleStandard(s, 115), 115, QStringLiteral("ST_BAUMBLK"), 8, 176, 116, 12);
    oCCPBSUCHEDWGBAUM =
        place(new QPushButton(QStringLiteral("..."), s), 116, QStringLiteral("PBSUCHEDWGBAUM"), 126, 176, 18, 12);
    for (QWidget* w : std::initializer_list<QWidget*>{oDCFTBLOCKNAME, oDCST_BLK, oCCPBSUCHEDWG, oDCOCXPREVIEW,
                                                      oDCST_BAUMBLK, oCCPBSUCHEDWGBAUM})
        w->raise();
}

wdtaSubStellplatz::wdtaSubStellplatz(CataloguePageHost& host, QWidget* parent) : wdtaSubStellplatz_Gen(host, parent) {
    setObjectName(QStringLiteral("wdtaSubStellplatz"));
    // Without the thumbnail control the sub page works on, only without a preview.
    auto made = platform::com::createControl(QString::fromLatin1(kDwgThumbnailProgId), oDCOCXPREVIEW);
    if (made.ok()) {
        preview_ = qobject_cast<DwgThumbnailControl*>(made.value().widget);
        if (preview_) {
            auto* layout = new QVBoxLayout(oDCOCXPREVIEW);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(preview_);
        }
    }
    for (QRadioButton* b : {oDCRDBOPTIMAL, oDCRDBIDEAL})
        connect(b, &QAbstractButton::clicked, this, [this, b] { ButtonClick(b); });
    connect(oCCPBSUCHEDWG, &QPushButton::clicked, this, [this] { PBSUCHEDWG(); });
    connect(oCCPBSUCHEDWGBAUM, &QPushButton::clicked, this, [this] { PBSUCHEDWGBAUM(); });
    bindForGood();
}

void wdtaSubStellplatz::applyVariant(const QString& variant) {
    if (variant == u"1") {
        oDCST_IDLBR->setEnabled(false);
        oDCST_MINBR->setEnabled(true);
        oDCST_MAXBR->setEnabled(true);
    } else if (variant == u"0") {
        oDCST_IDLBR->setEnabled(true);
        oDCST_MINBR->setEnabled(false);
        oDCST_MAXBR->setEnabled(false);
    }
}

void wdtaSubStellplatz::RecordShown() {
    SHOWVORANSICHT();
    const QString variant = BoundTable()->FieldGet("ST_ANPASS").textValue();
    // The group shows the stored variant; any other value checks neither button.
    pages::setGroupValue(oDCST_ANPASS, variant);
    applyVariant(variant);
}

void wdtaSubStellplatz::SHOWVORANSICHT() {
    if (!preview_) return;
    QString name = oDCST_BLK->text();
    name = platform::xbase::Trim(name);
    const QString path = name.isEmpty() ? QString() : blockFilePath(Host().State().SUPPORTPATH(), name);
    // An unreadable drawing shows the placeholder; the page has nothing else to say of it.
    (void)preview_->setDwgFileName(path);
    if (!path.isEmpty() && isVisible()) oDCST_BLK->setFocus();
}

void wdtaSubStellplatz::ButtonClick(QAbstractButton* control) {
    QString variant;
    if (control == oDCRDBOPTIMAL)
        variant = QStringLiteral("1");
    else if (control == oDCRDBIDEAL)
        variant = QStringLiteral("0");
    else
        return;
    pages::putField(*this, QStringLiteral("ST_ANPASS"), variant);
    applyVariant(variant);
}

void wdtaSubStellplatz::PBSUCHEDWG() {
    const QString name = chooseBlockFor(this, Host().State().SUPPORTPATH(), QStringLiteral("ST_BLK"),
                                        QStringLiteral("Block für Stellplatz"));
    if (name.isEmpty()) return;
    if (!TakeValue(oDCST_BLK, QStringLiteral("ST_BLK"), name)) return;
    SHOWVORANSICHT();
}

void wdtaSubStellplatz::PBSUCHEDWGBAUM() {
    const QString name = chooseBlockFor(this, Host().State().SUPPORTPATH(), QStringLiteral("ST_BAUMBLK"),
                                        QStringLiteral("Block für Stellplatz"));
    if (name.isEmpty()) return;
    TakeValue(oDCST_BAUMBLK, QStringLiteral("ST_BAUMBLK"), name);
}

}  // namespace marovelion
