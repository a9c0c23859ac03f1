/*
 * Lets the user edit a text style and a text height per text category, held in the registry
 * through RegistryReadString and RegistryCUWrite. Edits are saved as the user goes: choosing
 * another category first writes the fields under the category being left, then loads the new one.
 * OK therefore has only the displayed category left to write, while Cancel undoes the earlier
 * writes from a snapshot taken when the dialog was built. shown_ names the category the fields
 * belong to and has to be updated after each successful switch, because the combo box has already
 * moved on when its signal arrives.
 */
#include "topobase/wdlg_tb_options.h"

#include "lib/registry_functions.h"
#include "platform/gui/kept_sender.h"
#include "platform/gui/modal_seam.h"

#include <QPointer>

namespace marovelion {

wdlgTBOptions_Gen::wdlgTBOptions_Gen(QWidget* owner)
    : MyDialogWindow(owner, QStringLiteral("wdlgTBOptions_Gen"), true) {
    setLayoutSize(263, 127);
    setWindowTitle(QStringLiteral("Topobase-Optionen"));
    oCCPBOK = place(new QPushButton(QStringLiteral("&OK"), this), 100, QStringLiteral("PBOK"), 128, 107, 54, 12);
    oCCPBCANCEL =
        place(new QPushButton(QStringLiteral("&Abbrechen"), this), 101, QStringLiteral("PBCANCEL"), 200, 107, 54, 12);
    oDCGBTEXTSTILE =
        place(new QGroupBox(QStringLiteral("Textstile"), this), 102, QStringLiteral("GBTEXTSTILE"), 9, 4, 245, 95);
    oDCCMBTEXTCLASS = place(new QComboBox(this), 103, QStringLiteral("CMBTEXTCLASS"), 14, 14, 230, 78);
    oDCCMBTEXTCLASS->setEditable(false);
    oDCFTSTIL = place(new QLabel(QStringLiteral("&Textstil"), this), 104, QStringLiteral("FTSTIL"), 14, 36, 46, 13);
    oDCSLETEXTSTIL = place(new sleStandard(this, 105), 105, QStringLiteral("SLETEXTSTIL"), 62, 35, 182, 12);
    oDCFTSTIL->setBuddy(oDCSLETEXTSTIL);
    oDCFTTEXTHOEHE =
        place(new QLabel(QStringLiteral("Texthöhe"), this), 106, QStringLiteral("FTTEXTHOEHE"), 14, 52, 46, 12);
    oDCSLETEXTHOEHE = place(new sleStandard(this, 107), 107, QStringLiteral("SLETEXTHOEHE"), 62, 51, 26, 12);
    // A drop-down list is only as high as one line; the layout's height is that of the open list.
    oDCCMBTEXTCLASS->resize(oDCCMBTEXTCLASS->width(), oDCSLETEXTSTIL->height() + 2);
    connect(oCCPBOK, &QPushButton::clicked, this, [this] { PBOK(); });
    connect(oCCPBCANCEL, &QPushButton::clicked, this, [this] { PBCANCEL(); });
    connect(oDCCMBTEXTCLASS, &QComboBox::currentIndexChanged, this, [this] {
        const platform::gui::KeptSender keep(oDCCMBTEXTCLASS);
        ListboxSelect(oDCCMBTEXTCLASS);
    });
}

// Builds the starting state in a fixed order: fill the list, take the snapshot, select the first
// entry, set shown_, load the fields. The snapshot has to precede user input, since a category
// change already writes to the registry.
wdlgTBOptions::wdlgTBOptions(QWidget* owner) : wdlgTBOptions_Gen(owner) {
    categories_ = textOptionCategories();
    QStringList sorted = categories_;
    // Sorts a copy for display without regard to case, so "achse" comes before "Bau"; categories_
    // keeps the order it was delivered in.
    std::sort(sorted.begin(), sorted.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    {
        // Adding items to an empty combo box selects the first one and signals it. Unblocked, that
        // would run ListboxSelect and write the still empty fields under an unset shown_.
        const QSignalBlocker quiet(oDCCMBTEXTCLASS);
        oDCCMBTEXTCLASS->addItems(sorted);
    }
    // Keeps the raw registry values, without the defaults SetValues puts in for empty ones, so
    // Cancel writes back what was read and not "Standard" or "1".
    for (const QString& c : categories_)
        atOpening_.insert(c,
                          {RegistryReadString(QStringLiteral("CU"), textOptionsKey(c), QStringLiteral("Textstil")),
                           RegistryReadString(QStringLiteral("CU"), textOptionsKey(c), QStringLiteral("Texthoehe"))});
    {
        const QSignalBlocker quiet(oDCCMBTEXTCLASS);
        oDCCMBTEXTCLASS->setCurrentIndex(0);
    }
    shown_ = oDCCMBTEXTCLASS->currentText();
    SetValues();
}

// Loads the fields for the combo box's current category, replacing whatever they held, so edits
// must be written beforehand. The defaults are only displayed here; they reach the registry when
// writeShown next runs.
void wdlgTBOptions::SetValues() {
    const QString key = textOptionsKey(oDCCMBTEXTCLASS->currentText());
    QString style = RegistryReadString(QStringLiteral("CU"), key, QStringLiteral("Textstil"));
    QString height = RegistryReadString(QStringLiteral("CU"), key, QStringLiteral("Texthoehe"));
    if (style.isEmpty()) style = QStringLiteral("Standard");
    if (height.isEmpty()) height = QStringLiteral("1");
    oDCSLETEXTSTIL->setText(style);
    oDCSLETEXTHOEHE->setText(height);
}

// Saves the fields under the given category, which during a switch is not the combo box's current
// one. False means refused or failed, with the user already told; the dialog may be gone by then,
// so callers must check before touching members.
bool wdlgTBOptions::writeShown(const QString& category) {
    namespace gui = platform::gui;
    // A blank height passes the check and is stored as it is; SetValues later shows it as "1".
    const QString height = oDCSLETEXTHOEHE->text();
    // The generation draws with this height: a text it cannot read as one is refused here, where
    // the user can still mend it, not turned into another height there.
    if (!height.trimmed().isEmpty() && !textHeightOf(height)) {
        const QPointer<wdlgTBOptions> self(this);
        gui::ModalSeam::instance().messageBox(this, QStringLiteral("Topobase-Optionen"),
                                              QStringLiteral("Die Texthöhe \"%1\" von \"%2\" ist keine Zahl.\r\n"
                                                             "Bitte geben Sie eine Zahl ein, zum Beispiel 2,5.")
                                                  .arg(height, category),
                                              gui::MB_OK | gui::MB_ICONEXCLAMATION);
        if (self) oDCSLETEXTHOEHE->setFocus();
        return false;
    }
    return written(category, oDCSLETEXTSTIL->text(), height);
}

// Writes style, then height, stopping at the first failure, so a failed height leaves the new
// style stored.
bool wdlgTBOptions::written(const QString& category, const QString& style, const QString& height) {
    namespace gui = platform::gui;
    if (RegistryCUWrite(textOptionsKey(category), QStringLiteral("Textstil"), style) &&
        RegistryCUWrite(textOptionsKey(category), QStringLiteral("Texthoehe"), height))
        return true;
    gui::ModalSeam::instance().messageBox(
        this, QStringLiteral("Topobase-Optionen"),
        QStringLiteral("Die Textoptionen von \"%1\" konnten nicht gespeichert werden.").arg(category),
        gui::MB_OK | gui::MB_ICONSTOP);
    return false;
}

void wdlgTBOptions::ListboxSelect(QWidget* control) {
    if (control != oDCCMBTEXTCLASS) return;
    // A refusal's box serves other calls: the dialog may go with its owner meanwhile.
    const QPointer<wdlgTBOptions> self(this);
    // With shown_ at "A" and "B" just picked, the fields still hold A's text: they go under A,
    // then B's values are loaded and shown_ becomes "B".
    if (!writeShown(shown_)) {
        if (!self) return;
        // The category left stays shown with what the user typed, to be mended.
        const QSignalBlocker quiet(oDCCMBTEXTCLASS);
        // Moving the selection back with signals on would start this method again and repeat the
        // refused write.
        oDCCMBTEXTCLASS->setCurrentIndex(oDCCMBTEXTCLASS->findText(shown_));
        return;
    }
    SetValues();
    shown_ = oDCCMBTEXTCLASS->currentText();
}

// Returns 0 without touching any member when the write is refused, which leaves the dialog open
// for correction; 1 is both the dialog result and the return value.
int wdlgTBOptions::PBOK() {
    if (!writeShown(oDCCMBTEXTCLASS->currentText())) return 0;
    EndDialog(1);
    return 1;
}

// Writes the snapshot back for every category, changed or not, until one write fails. The
// remaining ones are then skipped, and the dialog still ends with 2.
int wdlgTBOptions::PBCANCEL() {
    const QPointer<wdlgTBOptions> self(this);
    for (auto it = atOpening_.cbegin(); it != atOpening_.cend(); ++it)
        if (!written(it.key(), it.value().first, it.value().second)) {
            // The failure's box served other calls: a dialog gone with its owner has ended.
            if (!self) return 2;
            break;
        }
    EndDialog(2);
    return 2;
}

}  // namespace marovelion
