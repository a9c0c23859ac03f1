/*
 * Drives a catalogue page of two mirrored halves, each pairing a block name and its drawing
 * thumbnail with a line type name. The first class builds the controls; the second embeds the
 * thumbnails and connects the buttons. A load draws both thumbnails from the names in the edits,
 * so the edits must be filled first. The control check switches each half as a whole. A search
 * button opens a modal choice and hands its answer to TakeValue; after a block choice the
 * thumbnail is drawn again.
 */
#include "app/catalogue/pages/wdta_obj_verw_darstellung_bs.h"

#include "app/catalogue/pages/block_choice.h"
#include "app/catalogue/pages/page_support.h"

#include "app/core/startup/globals.h"
#include "lib/dwg_thumbnail_control.h"
#include "lib/wdlg_auswahl.h"
#include "platform/com/control_factory.h"
#include "platform/gui/modal_seam.h"
#include "platform/gui/owned_dialog.h"
#include "platform/xbase/functions.h"

#include <QVBoxLayout>

namespace marovelion {

// One loop builds both halves from a table, so a change to a position or size there applies to
// both versions.
wdtaObjVerwDarstellungBS_Gen::wdtaObjVerwDarstellungBS_Gen(CataloguePageHost& host, QWidget* parent)
    : CataloguePage(host, parent, QStringLiteral("wdtaObjVerwDarstellungBS_Gen")) {
    setLayoutSize(320, 170);
    setWindowTitle(QString());
    QWidget* s = Surface();
    // The members are references to the page's own pointers, so an assignment through Half in the
    // loop sets the page's field. The initialisers below must keep this order, and names[n]
    // belongs to the control with id offset n.
    struct Half {
        QGroupBox*& group;
        QLabel*& ftBreit;
        sleStandard*& blk;
        QPushButton*& suche;
        QWidget*& ocx;
        QLabel*& ftSchmal;
        sleStandard*& lin;
        QPushButton*& sucheLtp;
        const char* caption;
        const char* names[8];
    };
    Half halves[2] = {
        {oDCGRBSW,
         oDCFTBREITSW,
         oDCRS_BLK,
         oCCPBSUCHESW,
         oDCOCXSW,
         oDCFTSCHMAL_SW,
         oDCBS_LIN_SW,
         oCCPBSUCHELTP_SW,
         "Schwarz-/Weiß-Fassung",
         {"GRBSW", "FTBREITSW", "RS_BLK", "PBSUCHESW", "OCXSW", "FTSCHMAL_SW", "BS_LIN_SW", "PBSUCHELTP_SW"}},
        {oDCGRBF,
         oDCFTBREITF,
         oDCRS_BLK_F,
         oCCPBSUCHEF,
         oDCOCXF,
         oDCFTSCHMAL_F,
         oDCBS_LIN_F,
         oCCPBSUCHELTP_F,
         "Farbfassung",
         {"GRBF", "FTBREITF", "RS_BLK_F", "PBSUCHEF", "OCXF", "FTSCHMAL_F", "BS_LIN_F", "PBSUCHELTP_F"}},
    };
    for (int i = 0; i < 2; ++i) {
        Half& h = halves[i];
        // The colour half (i = 1) starts at x = 2 + 154 = 156 and has ids 110 to 117. Eight ids
        // per half leave a gap before the next ten, and 120 is free for the check box.
        const int x = 2 + 154 * i;
        const int id = 100 + 10 * i;
        auto name = [&h](int n) { return QString::fromLatin1(h.names[n]); };
        h.group = place(new QGroupBox(QString::fromUtf8(h.caption), s), id, name(0), x, 2, 150, 150);
        h.ftBreit =
            place(new QLabel(QStringLiteral("Block für breite Darstellung:"), s), id + 1, name(1), x + 6, 14, 140, 9);
        h.blk = place(new sleStandard(s, id + 2), id + 2, name(2), x + 6, 24, 112, 12);
        h.suche = place(new QPushButton(QStringLiteral("..."), s), id + 3, name(3), x + 122, 24, 18, 12);
        // Only an empty holder; the derived constructor puts the thumbnail control into it.
        h.ocx = place(new QWidget(s), id + 4, name(4), x + 6, 40, 112, 70);
        h.ftSchmal = place(new QLabel(QStringLiteral("Linientyp für schmale Darstellung:"), s), id + 5, name(5), x + 6,
                           116, 140, 9);
        h.lin = place(new sleStandard(s, id + 6), id + 6, name(6), x + 6, 126, 112, 12);
        h.sucheLtp = place(new QPushButton(QStringLiteral("..."), s), id + 7, name(7), x + 122, 126, 18, 12);
        // Each caption stands above its edit: a refusal names the field by it.
        h.ftBreit->setBuddy(h.blk);
        h.ftSchmal->setBuddy(h.lin);
    }
    oDCCHKDUMMY = place(new QCheckBox(QStringLiteral("CheckBox"), s), 120, QStringLiteral("CHKDUMMY"), 8, 156, 60, 10);
}

wdtaObjVerwDarstellungBS::wdtaObjVerwDarstellungBS(CataloguePageHost& host, QWidget* parent)
    : wdtaObjVerwDarstellungBS_Gen(host, parent) {
    oDCCHKDUMMY->setEnabled(false);
    oDCCHKDUMMY->hide();
    // A control that had to be registered first shows no preview on this page until the
    // control check enables its half again.
    bool registered = false;
    // The b/w holder goes first because its call may register the control and reports that in the
    // flag. The colour holder is filled by plain creation, and only when no registration was
    // needed.
    previewSW_ = embedPreview(oDCOCXSW, &registered);
    if (!registered) {
        previewF_ = embedPreview(oDCOCXF);
    } else {
        oDCOCXSW->setEnabled(false);
        oDCOCXF->setEnabled(false);
    }
    connect(oCCPBSUCHESW, &QPushButton::clicked, this, [this] { PBSUCHESW(); });
    connect(oCCPBSUCHEF, &QPushButton::clicked, this, [this] { PBSUCHEF(); });
    connect(oCCPBSUCHELTP_SW, &QPushButton::clicked, this, [this] { PBSUCHELTP_SW(); });
    connect(oCCPBSUCHELTP_F, &QPushButton::clicked, this, [this] { PBSUCHELTP_F(); });
}

// Returns null when creation fails or yields a control of another class. The callers keep that
// null, and SHOWVORANSICHT then leaves the preview out, so the page still works without
// thumbnails.
DwgThumbnailControl* wdtaObjVerwDarstellungBS::embedPreview(QWidget* holder, bool* registered) {
    auto made = registered ? embedDwgThumbnail(holder, this, gcDBKPath, registered)
                           : platform::com::createControl(QString::fromLatin1(kDwgThumbnailProgId), holder);
    if (!made.ok()) return nullptr;
    auto* preview = qobject_cast<DwgThumbnailControl*>(made.value().widget);
    if (!preview) return nullptr;
    // The layout makes the control fill its holder and follow its size; without it the control
    // would keep its own geometry.
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(preview);
    return preview;
}

// Refreshes both versions even when a half is disabled, so a thumbnail of the previous record does
// not stay behind. A missing drawing is no load error.
platform::Status wdtaObjVerwDarstellungBS::LoadFromRecord() {
    SHOWVORANSICHT(QStringLiteral("#SW"));
    SHOWVORANSICHT(QStringLiteral("#F"));
    return {};
}

// Only "#SW" in any letter case means b/w; every other string is taken as the colour version.
void wdtaObjVerwDarstellungBS::SHOWVORANSICHT(const QString& version) {
    const bool sw = version.compare(QLatin1String("#SW"), Qt::CaseInsensitive) == 0;
    QString name = (sw ? oDCRS_BLK : oDCRS_BLK_F)->text();
    // A stored name may be padded: "BREIT   " must become "BREIT", or no drawing of that name
    // would be found.
    name = platform::xbase::Trim(name);
    // An empty name skips the search and passes an empty path, so the control drops the file it
    // had.
    const QString file = name.isEmpty() ? QString() : blockFilePath(Host().State().SUPPORTPATH(), name);
    // Without a control in its place the preview does nothing.
    if (DwgThumbnailControl* preview = sw ? previewSW_ : previewF_) (void)preview->setDwgFileName(file);
    // The focus goes to the b/w block edit whichever version was drawn. While the page is hidden
    // it is left alone.
    if (isVisible()) oDCRS_BLK->setFocus();
}

void wdtaObjVerwDarstellungBS::CHKCONTROLS() {
    const CatalogueWindowState& s = Host().State();
    if (s.NTOPO() == CatalogueWindowState::kNoDesignation) {
        DISABLECONTROLS();
        return;
    }
    // The BS flags count for an area (NTOPO 1) only; for a line or a point both halves are off
    // whatever the flags say.
    const bool sw = s.NTOPO() == 1 && s.LSWBS();
    const bool f = s.NTOPO() == 1 && s.LFARBBS();
    const std::initializer_list<QWidget*> swHalf{oDCGRBSW, oDCFTBREITSW,   oDCRS_BLK,    oCCPBSUCHESW,
                                                 oDCOCXSW, oDCFTSCHMAL_SW, oDCBS_LIN_SW, oCCPBSUCHELTP_SW};
    const std::initializer_list<QWidget*> fHalf{oDCGRBF, oDCFTBREITF,   oDCRS_BLK_F, oCCPBSUCHEF,
                                                oDCOCXF, oDCFTSCHMAL_F, oDCBS_LIN_F, oCCPBSUCHELTP_F};
    // Asks for the widget's own disabled mark. isEnabled() would also be false under a disabled
    // parent and make a half look switched off when it is not.
    auto ownEnabled = [](const QWidget* w) { return !w->testAttribute(Qt::WA_ForceDisabled); };
    // Going from BS_FL to BS_BS, the b/w box already agrees and its eight widgets stay untouched,
    // while the colour box disagrees and its eight are enabled.
    if (ownEnabled(oDCGRBSW) != sw)
        for (QWidget* w : swHalf) w->setEnabled(sw);
    if (ownEnabled(oDCGRBF) != f)
        for (QWidget* w : fHalf) w->setEnabled(f);
}

// The catalogue window can close during the choice, so no member may be touched between the choice
// and the check for an empty name. A cancel also gives an empty name.
void wdtaObjVerwDarstellungBS::chooseBlock(bool sw) {
    const QString field = sw ? QStringLiteral("RS_BLK") : QStringLiteral("RS_BLK_F");
    const QString name = chooseBlockFor(this, Host().State().SUPPORTPATH(), field, QStringLiteral("Breit/Schmal"));
    if (name.isEmpty()) return;
    // The value has to be taken before the preview is drawn, because SHOWVORANSICHT reads the name
    // from the edit. A refused value leaves the old thumbnail.
    if (!TakeValue(sw ? oDCRS_BLK : oDCRS_BLK_F, field, name)) return;
    SHOWVORANSICHT(sw ? QStringLiteral("#SW") : QStringLiteral("#F"));
}

void wdtaObjVerwDarstellungBS::chooseLineType(bool sw) {
    const platform::gui::OwnedDialog<wdlgAuswahl> dialog(this, QStringLiteral("Linientyp wählen..."),
                                                         AuswahlList(Host().State().LINETYPES()));
    dialog->Show();
    // Closed from inside the choice, the page has gone with its window and the choice with it.
    if (!dialog.alive()) return;
    const QString chosen = dialog->Auswahl();
    // An answer of at most one character after trimming counts as no choice: "" and "X" both leave
    // the field as it is.
    if (chosen.trimmed().size() <= 1) return;
    TakeValue(sw ? oDCBS_LIN_SW : oDCBS_LIN_F, sw ? QStringLiteral("BS_LIN_SW") : QStringLiteral("BS_LIN_F"), chosen);
}

namespace {
// This object is constructed at program start and ties the key BS to a function that makes the
// page, so nothing in this code has to call it.
const CataloguePageRegistration registration(QStringLiteral("BS"), [](CataloguePageHost& host, QWidget* parent) {
    return new wdtaObjVerwDarstellungBS(host, parent);
});
}  // namespace

}  // namespace marovelion
