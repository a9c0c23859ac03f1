/*
 * Asks for the name of a new drawing and the template to start it from, which the user may also
 * choose to ignore. The base class lays out the controls and routes their signals; the derived
 * class fills in the configured template and keeps the buttons in step with the fields. On OK, the
 * name and the template choice go into the owner's values, if there are any, and the dialog ends
 * with 1; cancelling clears the name and ends it with 0.
 */
#include "app/projects/wdlg_acad_start.h"

#include "app/core/common/acad_preferences.h"
#include "app/core/startup/globals.h"
#include "lib/class_registry.h"
#include "lib/registry_functions.h"
#include "platform/fs/file_ops.h"
#include "platform/gui/modal_seam.h"
#include "platform/xbase/functions.h"

#include <QPointer>

namespace marovelion {

using platform::gui::ModalSeam;

WDLGACADSTART_Gen::WDLGACADSTART_Gen(QWidget* owner)
    : MyDialogWindow(owner, QStringLiteral("wdlgACADStart_Gen"), true) {
    setLayoutSize(224, 118);
    setWindowTitle(QStringLiteral("Korvalin Marovelion - Neue Zeichnung"));
    oDCGRB1 = place(new QGroupBox(QStringLiteral("&Zeichnung"), this), 108, QStringLiteral("GRB1"), 7, 5, 210, 32);
    oDCFT_NAME = place(new QLabel(QStringLiteral("&Name:"), this), 100, QStringLiteral("FT_NAME"), 14, 18, 34, 10);
    oDCSLE_ZEICHNUNGSNAME =
        place(new sleStandard(this, 101), 101, QStringLiteral("SLE_ZEICHNUNGSNAME"), 50, 17, 160, 12);
    // Set before the signals are connected, so the default name does not run EditChange.
    oDCSLE_ZEICHNUNGSNAME->setText(QStringLiteral("NAMENLOS"));
    oDCSLE_ZEICHNUNGSNAME->setToolTip(QStringLiteral("Name der neuen Zeichnung"));
    // A label cannot take focus itself; the buddy makes its mnemonic, here Alt+N, jump to the
    // input field.
    oDCFT_NAME->setBuddy(oDCSLE_ZEICHNUNGSNAME);
    oDCGRB2 =
        place(new QGroupBox(QStringLiteral("&Zeichnungsvorlage"), this), 109, QStringLiteral("GRB2"), 7, 42, 210, 48);
    oDCFT_PROTOTYP =
        place(new QLabel(QStringLiteral("Na&me:"), this), 102, QStringLiteral("FT_PROTOTYP"), 14, 55, 34, 10);
    oDCSLE_PROTOTYP = place(new sleStandard(this, 103), 103, QStringLiteral("SLE_PROTOTYP"), 50, 54, 140, 12);
    oDCSLE_PROTOTYP->setToolTip(QStringLiteral("Zu verwendende Zeichnungsvorlage"));
    oDCFT_PROTOTYP->setBuddy(oDCSLE_PROTOTYP);
    oCCPB_PROTOTYP =
        place(new QPushButton(QStringLiteral("..."), this), 104, QStringLiteral("PB_PROTOTYP"), 193, 54, 17, 12);
    oCCPB_PROTOTYP->setToolTip(QStringLiteral("Zeichnungsvorlagendatei suchen"));
    oDCCHKB_PROTOTYP =
        place(new QCheckBox(QStringLiteral("&ignorieren"), this), 105, QStringLiteral("CHKB_PROTOTYP"), 50, 72, 80, 10);
    oDCCHKB_PROTOTYP->setToolTip(QStringLiteral("Eingestellte Zeichnungsvorlagendatei ignorieren"));
    oCCPB_OK = place(new QPushButton(QStringLiteral("OK"), this), 106, QStringLiteral("PB_OK"), 108, 98, 50, 14);
    oCCPB_OK->setDefault(true);
    oCCPB_ABBRUCH =
        place(new QPushButton(QStringLiteral("Abbrechen"), this), 107, QStringLiteral("PB_ABBRUCH"), 166, 98, 50, 14);
    connect(oCCPB_OK, &QPushButton::clicked, this, [this] { PB_OK(); });
    connect(oCCPB_ABBRUCH, &QPushButton::clicked, this, [this] { PB_ABBRUCH(); });
    connect(oCCPB_PROTOTYP, &QPushButton::clicked, this, [this] { PB_PROTOTYP(); });
    connect(oDCCHKB_PROTOTYP, &QCheckBox::clicked, this, [this] { ButtonClick(oDCCHKB_PROTOTYP); });
    // textChanged fires for setText as well as for typing, so both setters below run EditChange
    // too whenever they really change the text.
    connect(oDCSLE_ZEICHNUNGSNAME, &QLineEdit::textChanged, this, [this] { EditChange(oDCSLE_ZEICHNUNGSNAME); });
    connect(oDCSLE_PROTOTYP, &QLineEdit::textChanged, this, [this] { EditChange(oDCSLE_PROTOTYP); });
}

// ownerValues may be null. Otherwise it is kept as a plain pointer, not owned, and must stay valid
// until the dialog has ended.
WDLGACADSTART::WDLGACADSTART(QWidget* owner, NewDrawingOwnerValues* ownerValues)
    : WDLGACADSTART_Gen(owner), ownerValues_(ownerValues) {
    // The template the preferences page shows, read by its one reader, from the program's
    // settings file.
    Class_HKCU registry;
    // Uses the settings already open in the program, or opens the file for this one read. The
    // lambda holds its own share, so the object lives as long as the reader needs it.
    const std::shared_ptr<IniFileSpec> settings = OINI ? OINI : std::make_shared<IniFileSpec>(kSettingsFileName);
    PROTOTYP(ReadAcadPreferences(registry, [settings](const QString& section, const QString& key) {
                 return settings->GetString(section, key);
             }).prototype);
    // Needed in addition to EditChange: setting an empty text in a field that is already empty
    // emits no signal, so the checkbox would stay enabled with no template to ignore.
    if (PROTOTYP().isEmpty()) oDCCHKB_PROTOTYP->setEnabled(false);
    Center();
}

QString WDLGACADSTART::ZEICHNUNGSNAME() const { return oDCSLE_ZEICHNUNGSNAME->text(); }
void WDLGACADSTART::ZEICHNUNGSNAME(const QString& name) { oDCSLE_ZEICHNUNGSNAME->setText(name); }
QString WDLGACADSTART::PROTOTYP() const { return oDCSLE_PROTOTYP->text(); }
QString WDLGACADSTART::PROTOTYP(const QString& templatePath) {
    oDCSLE_PROTOTYP->setText(templatePath);
    return oDCSLE_PROTOTYP->text();
}

// Blanks do not count as a name, so "  " disables OK and "A" enables it. The template text is
// tested untrimmed, so there a single blank is enough to enable the checkbox.
void WDLGACADSTART::EditChange(QWidget* edit) {
    // A name of blanks would make a hidden ".DWG" that the drawings page never lists.
    if (edit == oDCSLE_ZEICHNUNGSNAME)
        oCCPB_OK->setEnabled(!ZEICHNUNGSNAME().trimmed().isEmpty());
    else if (edit == oDCSLE_PROTOTYP)
        oDCCHKB_PROTOTYP->setEnabled(!PROTOTYP().isEmpty());
}

void WDLGACADSTART::ButtonClick(QWidget* button) {
    if (button != oDCCHKB_PROTOTYP) return;
    // By the time clicked arrives, the box already has its new state. The template text is only
    // locked, not cleared, so unticking brings the same template back.
    const bool ignore = oDCCHKB_PROTOTYP->isChecked();
    oDCSLE_PROTOTYP->setEnabled(!ignore);
    oCCPB_PROTOTYP->setEnabled(!ignore);
}

void WDLGACADSTART::PB_PROTOTYP() {
    // A cancelled search keeps the template shown; only a chosen file replaces it.
    const QString chosen = GETACADPROTOTYP(this);
    // Setting the text also runs EditChange, which enables the checkbox if no template was set
    // before.
    if (!chosen.isEmpty()) PROTOTYP(chosen);
}

// Hands over the values first, then checks the template, then closes. LPROTOTYP records only the
// state of the checkbox: if the file is missing it stays true, and the emptied PROTOTYP() is what
// shows that no template is left.
void WDLGACADSTART::PB_OK() {
    if (ZEICHNUNGSNAME().trimmed().isEmpty()) return;  // also when run by name
    const bool useTemplate = !oDCCHKB_PROTOTYP->isChecked();
    if (ownerValues_) {
        ownerValues_->CZEICHNUNG = ZEICHNUNGSNAME();
        ownerValues_->LPROTOTYP = useTemplate;
    }
    QString templatePath = PROTOTYP();
    // The trimmed copy serves only the check and the message; the field keeps the text as entered.
    templatePath = platform::xbase::Trim(templatePath);
    // An ignored or empty template passes without a warning. A path that names a folder counts as
    // missing, because a file is required.
    if (useTemplate && !templatePath.isEmpty() && !platform::fs::isFile(templatePath)) {
        // The box's loop may serve a call that closes the owner's window, which takes this
        // dialog along: then nothing of it is touched, and its caller makes no drawing.
        const QPointer<WDLGACADSTART> self(this);
        platform::gui::WarningBox(this, QStringLiteral("Zeichnungsvorlagendatei"),
                                  QStringLiteral("Die eingestellte Zeichnungsvorlagendatei\r\n") + templatePath +
                                      QStringLiteral("\r\nexistiert nicht!\r\nIch starte die neue Zeichnung ohne "
                                                     "Zeichnungsvorlagendatei!"));
        if (!self) return;
        PROTOTYP(QString());
    }
    EndDialog(1);
}

void WDLGACADSTART::PB_ABBRUCH() {
    // The empty name tells the owner that nothing was chosen; LPROTOTYP keeps its earlier value.
    if (ownerValues_) ownerValues_->CZEICHNUNG.clear();
    EndDialog(0);
}

// Returns the chosen path, or an empty string if the search was cancelled. The pattern is appended
// to gcSYSPath directly, so that path has to bring its own trailing separator.
QString GETACADPROTOTYP(QWidget* owner) {
    const auto chosen = ModalSeam::instance().openFile(
        owner, QStringLiteral("Zeichnungsvorlagendatei suchen..."), gcSYSPath + QStringLiteral("*.DWT"),
        {{QStringLiteral("Zeichnungsvorlagendatei"), QStringLiteral("*.DWT")}});
    // An accepted dialog without files is treated like a cancelled one, which also keeps first()
    // from being called on an empty list.
    if (!chosen.accepted || chosen.files.isEmpty()) return {};
    return chosen.files.first();
}

}  // namespace marovelion
