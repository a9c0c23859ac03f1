/*
 * Shows the four general settings, reports changes to the owning dialog and writes the settings
 * back when it saves. The base class places the controls and routes clicks to virtual methods; the
 * derived class loads the values and overrides those methods. The radio group holds the font
 * choice, with unmatchedChoice_ standing in when no button fits the stored text. The custom font
 * takes a separate path: PBFont records it at once, so Save writes just the choice, not the font.
 */
#include "prefs/wdlg_extras_allgemein.h"

#include "app/core/startup/globals.h"
#include "app/core/startup/settings_keys.h"
#include "platform/gui/modal_seam.h"

#include <algorithm>

namespace marovelion {

namespace {
const QString kBeenden = QStringLiteral("Allgemein-Beenden_Bestätigen");
const QString kGroesse = QStringLiteral("Allgemein-Größe_merken");
const QString kAcadEnde = QStringLiteral("Allgemein-ACADEnde_Bestätigen");
const QString kEditFont = QStringLiteral("Allgemein-EditFont");
const QString kSample = QStringLiteral("Beispieltext");

// The font choice as the page takes it: the greater of the stored text and "1", so that an
// empty or "0" value selects "Windows-Standard".
QString atLeastOne(const QString& stored) { return std::max(stored, QStringLiteral("1")); }
}  // namespace

wdlgExtrasAllgemein_Gen::wdlgExtrasAllgemein_Gen(wdlgExtras* owner)
    : ExtrasPage(owner, QStringLiteral("wdlgExtrasAllgemein_Gen")) {
    setLayoutSize(192, 110);
    oDCCHKB_CONFIRMCLOSE = place(new QCheckBox(QStringLiteral("Programmende bestätigen"), this), 100,
                                 QStringLiteral("CHKB_CONFIRMCLOSE"), 6, 6, 134, 11);
    oDCCHKB_CONFIRMCLOSE->setStatusTip(
        QStringLiteral("Auswählen, um versehentliches Beenden von Korvalin zu vermeiden"));
    oDCCHKB_CONFIRMCLOSE->setToolTip(QStringLiteral("Anklicken, um versehentliches Beenden von Korvalin zu vermeiden"));
    oDCCHKB_SIZE = place(new QCheckBox(QStringLiteral("Fenstergröße und -position merken"), this), 101,
                         QStringLiteral("CHKB_SIZE"), 6, 20, 134, 11);
    oDCCHKB_SIZE->setToolTip(QStringLiteral("Anklicken, um Fensterzustand beim Programmende zu sichern"));
    oDCCHKCLOSEACAD = place(new QCheckBox(QStringLiteral("Schließen von AutoCAD Map  bestätigen"), this), 102,
                            QStringLiteral("CHKCLOSEACAD"), 6, 34, 151, 11);
    oDCCHKCLOSEACAD->setStatusTip(
        QStringLiteral("Anklicken, wenn AutoCAD Map nicht automatisch mit Korvalin beendet werden soll"));
    oDCCHKCLOSEACAD->setToolTip(
        QStringLiteral("Anklicken, um AutoCAD Map nicht automatisch bei Programmende zu schließen"));
    oDCRBGSCHRIFTART = place(new QGroupBox(QStringLiteral("Schriftart für Eingabefelder"), this), 103,
                             QStringLiteral("RBGSCHRIFTART"), 6, 48, 181, 56);
    oDCRDBWINDOWS = place(new QRadioButton(QStringLiteral("Windows-Standard"), this), 104, QStringLiteral("RDBWINDOWS"),
                          11, 58, 80, 11);
    oDCRDBWINDOWS->setStatusTip(QStringLiteral("wählt Proportionalschrift"));
    oDCRDBWINDOWS->setToolTip(QStringLiteral("Schriftart mit proportionaler Zeichengröße, erschwert Lesbarkeit"));
    oDCSLEWINDOWS =
        place(new QLineEdit(QStringLiteral("Beispieltext"), this), 105, QStringLiteral("SLEWINDOWS"), 106, 59, 75, 12);
    oDCSLEWINDOWS->setReadOnly(true);
    oDCRDBKORVALIN = place(new QRadioButton(QStringLiteral("Korvalin-Standard"), this), 106,
                           QStringLiteral("RDBKORVALIN"), 11, 73, 80, 11);
    oDCRDBKORVALIN->setStatusTip(QStringLiteral("Schriftart mit fester Zeichengröße"));
    oDCRDBKORVALIN->setToolTip(QStringLiteral("Schriftart mit fester Zeichengröße, erleichtert Lesbarkeit"));
    oDCSLEKORVALIN =
        place(new QLineEdit(QStringLiteral("Beispieltext"), this), 107, QStringLiteral("SLEKORVALIN"), 106, 73, 75, 12);
    oDCSLEKORVALIN->setReadOnly(true);
    oDCRDBANDERE =
        place(new QRadioButton(QStringLiteral("Andere"), this), 108, QStringLiteral("RDBANDERE"), 11, 88, 37, 11);
    oDCRDBANDERE->setStatusTip(QStringLiteral("beliebige Schriftart"));
    oDCRDBANDERE->setToolTip(QStringLiteral("beliebige Schrift auswählen"));
    oCCPBFONT = place(new QPushButton(QStringLiteral("..."), this), 109, QStringLiteral("PBFONT"), 53, 87, 13, 12);
    oCCPBFONT->setToolTip(QStringLiteral("Schriftart-Auswahl aufrufen"));
    oDCSLEANDERE =
        place(new QLineEdit(QStringLiteral("Beispieltext"), this), 110, QStringLiteral("SLEANDERE"), 106, 87, 75, 12);
    oDCSLEANDERE->setReadOnly(true);
    // The radio buttons sit on the page over the frame, as the layout places them; the group
    // makes them exclusive.
    oDCRDBWINDOWS->raise();
    oDCRDBKORVALIN->raise();
    oDCRDBANDERE->raise();
    oCCPBFONT->raise();
    oDCSLEWINDOWS->raise();
    oDCSLEKORVALIN->raise();
    oDCSLEANDERE->raise();
    // The ids are the stored values "1" to "3" as numbers: setFontChoice looks a button up by id
    // and FontChoice turns the checked id back into text, so renumbering them would change the
    // meaning of stored settings.
    radioGroup_ = new QButtonGroup(this);
    radioGroup_->addButton(oDCRDBWINDOWS, 1);
    radioGroup_->addButton(oDCRDBKORVALIN, 2);
    radioGroup_->addButton(oDCRDBANDERE, 3);
    // The clicked signal follows a user's click or click(), not setChecked(), so loading values in
    // the derived constructor does not mark the page as changed.
    for (QAbstractButton* b :
         {static_cast<QAbstractButton*>(oDCCHKB_CONFIRMCLOSE), static_cast<QAbstractButton*>(oDCCHKB_SIZE),
          static_cast<QAbstractButton*>(oDCCHKCLOSEACAD), static_cast<QAbstractButton*>(oDCRDBWINDOWS),
          static_cast<QAbstractButton*>(oDCRDBKORVALIN), static_cast<QAbstractButton*>(oDCRDBANDERE)})
        connect(b, &QAbstractButton::clicked, this, [this, b] { ButtonClick(b); });
    connect(oCCPBFONT, &QPushButton::clicked, this, [this] { PBFont(); });
}

wdlgExtrasAllgemein::wdlgExtrasAllgemein(wdlgExtras* owner, int /*unused*/) : wdlgExtrasAllgemein_Gen(owner) {
    // Registry and settings file must both be available from the owner at this point, as they are
    // dereferenced without a test.
    Class_HKCU* reg = owner->Registry();
    const IniFileSpec& ini = *owner->IniFile();
    // The readers the program keeps to as well: what the page shows is what is done.
    oDCCHKB_CONFIRMCLOSE->setChecked(ConfirmProgramEnd(*reg, ini));
    oDCCHKB_SIZE->setChecked(KeepShellGeometry(*reg, ini));
    oDCCHKCLOSEACAD->setChecked(ConfirmAcadEnd(*reg, ini));
    // The comparison is by text: "" and "0" sort before "1" and become "1", "2" and "3" stay, and
    // a text such as "7" passes through to be kept as unmatched.
    setFontChoice(atLeastOne(EditFontChoice(*reg, ini)));
    customFont_ = std::make_unique<Font>();
    customFont_->GetReg(reg, kExtrasFontsKey, QStringLiteral("EditFont"));
    // The fixed sample for choice "2". The page's test builds the same font from the same numbers,
    // so both have to change together.
    Font courier;
    courier.Family(1);
    courier.FaceName(QStringLiteral("Courier"));
    courier.Width(10);
    courier.Height(10);
    oDCSLEKORVALIN->setFont(courier.ToQFont());
    oDCSLEANDERE->setFont(customFont_->ToQFont());
    // This field is given no font of its own; it shows the one inherited from the page, which is
    // what choice "1" means.
    oDCSLEWINDOWS->setText(kSample);
    oDCSLEKORVALIN->setText(kSample);
    oDCSLEANDERE->setText(kSample);
    // Has to follow setFontChoice, since the state of the "..." button depends on the choice.
    ChkPBFont();
}

// Checks the button for a one-character text that matches an id. The length test keeps "02" from
// being read as 2 and later saved as "2"; a letter converts to 0, which no button has.
void wdlgExtrasAllgemein::setFontChoice(const QString& value) {
    QAbstractButton* button = value.size() == 1 ? radioGroup_->button(value.toInt()) : nullptr;
    if (button) {
        button->setChecked(true);
        unmatchedChoice_.clear();
        return;
    }
    // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted
    // while all three are cleared.
    radioGroup_->setExclusive(false);
    for (QAbstractButton* b : radioGroup_->buttons()) b->setChecked(false);
    radioGroup_->setExclusive(true);
    unmatchedChoice_ = value;
}

// checkedId() is -1 when no button is checked; the stored text is then returned, so a loaded "7"
// is saved as "7" again.
QString wdlgExtrasAllgemein::FontChoice() const {
    const int id = radioGroup_->checkedId();
    return id > 0 ? QString::number(id) : unmatchedChoice_;
}

void wdlgExtrasAllgemein::ChkPBFont() { oCCPBFONT->setEnabled(FontChoice() == u"3"); }

// A click on a radio button replaces an unmatched text and may switch the "..." button; a check
// box leaves the font choice alone. Both enable saving.
void wdlgExtrasAllgemein::ButtonClick(QAbstractButton* control) {
    if (control == oDCRDBWINDOWS || control == oDCRDBKORVALIN || control == oDCRDBANDERE) {
        unmatchedChoice_.clear();
        ChkPBFont();
    }
    Dialog()->ChkSave(true);
}

// Works on a copy of the current font, which the font dialog starts from and changes. The new font
// replaces customFont_ only after the registry write succeeded, so sample, member and record stay
// in step; a cancelled dialog leaves all three as they were.
void wdlgExtrasAllgemein::PBFont() {
    QFont chosen = customFont_->ToQFont();
    if (!platform::gui::ModalSeam::instance().chooseFont(this, chosen)) return;
    auto font = std::make_unique<Font>(platform::gui::Font::FromQFont(chosen).Description());
    // The record is written now, not at saving: the font stays even when the dialog is cancelled.
    // A write refused is told and the sample keeps its font.
    const platform::Status saved = font->WriteReg(Dialog()->Registry(), kExtrasFontsKey, QStringLiteral("EditFont"),
                                                  QStringLiteral("CustomerFont"));
    if (!saved.ok()) {
        platform::gui::ErrorBox(
            this, QStringLiteral("Voreinstellungen"),
            QStringLiteral("Die Schriftart konnte nicht gespeichert werden.\r\n") + saved.message());
        return;
    }
    // Must come before the move, which leaves the local pointer null.
    oDCSLEANDERE->setFont(font->ToQFont());
    customFont_ = std::move(font);
}

// Tries all four writes even after one is refused and collects the names that failed. The first
// three are numbers and the font choice is text; readers ask for one type, so the types must stay.
SaveFailures wdlgExtrasAllgemein::Save() {
    Class_HKCU* reg = Dialog()->Registry();
    const QString key = kExtrasKey;
    SaveFailures failed;
    failed.check(*reg, reg->WriteInt(key, kBeenden, oDCCHKB_CONFIRMCLOSE->isChecked() ? 1 : 0), kBeenden);
    failed.check(*reg, reg->WriteInt(key, kGroesse, oDCCHKB_SIZE->isChecked() ? 1 : 0), kGroesse);
    failed.check(*reg, reg->WriteInt(key, kAcadEnde, oDCCHKCLOSEACAD->isChecked() ? 1 : 0), kAcadEnde);
    // Not empty after loading, because atLeastOne gives at least "1". Once it is stored, the
    // settings file no longer supplies any of this page's four settings.
    failed.check(*reg, reg->WriteString(key, kEditFont, FontChoice()), kEditFont);
    return failed;
}

}  // namespace marovelion
