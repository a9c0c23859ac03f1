/*
 * Shows and stores three AutoCAD settings: the drawing template, the user profile and whether the
 * window is maximized at startup. The base class lays out the fields and connects their signals;
 * the derived page loads the values in its constructor and writes them in Save, both through the
 * dialog's registry object. The browse and "Standard" buttons only fill fields. That raises
 * textChanged like typing does and enables the dialog's save button, but nothing they set is
 * stored before Save.
 */
#include "prefs/wdlg_extras_acad.h"

#include "app/core/common/acad_preferences.h"
#include "app/core/startup/globals.h"
#include "app/core/startup/settings_keys.h"
#include "lib/registry_functions.h"
#include "platform/gui/modal_seam.h"

namespace marovelion {

namespace {
const QString kPrototyp = QStringLiteral("ACAD-Prototyp");
const QString kProfil = QStringLiteral("ACAD-Profil");
// Kept as the text "1" or "0", not as a number; loading and Save both rely on that.
const QString kMaximize = QStringLiteral("MaximizeACADonStartup");
}  // namespace

// Turns a working directory such as "C:\X\DBK\" into "C:\X\SYS\". Each "DBK" in the path is
// replaced, but only in capitals; a path without it comes back unchanged.
QString SystemDirectoryOfWorkDir() {
    QString dir = WorkDir();
    return dir.replace(QStringLiteral("DBK"), QStringLiteral("SYS"), Qt::CaseSensitive);
}

wdlgExtrasACAD_Gen::wdlgExtrasACAD_Gen(wdlgExtras* owner) : ExtrasPage(owner, QStringLiteral("wdlgExtrasACAD_Gen")) {
    setLayoutSize(193, 110);
    oDCFT_PROTOTYP = place(new QLabel(QStringLiteral("Zeichnungsvorlagendatei:"), this), 100,
                           QStringLiteral("FT_PROTOTYP"), 7, 28, 83, 12);
    oDCSLEPROTOTYP = place(new sleStandard(this, 101), 101, QStringLiteral("SLEPROTOTYP"), 7, 40, 164, 12);
    oDCSLEPROTOTYP->setToolTip(
        QStringLiteral("In der Zeichnungsvorlagendatei sind Informationen über Bemaßungs- und Textstile gespeichert"));
    oCCPB_PROTOTYP =
        place(new QPushButton(QStringLiteral("..."), this), 102, QStringLiteral("PB_PROTOTYP"), 174, 40, 14, 12);
    oCCPB_PROTOTYP->setToolTip(QStringLiteral("Zeichnungsvorlagendatei suchen"));
    oDCFTPROFIL =
        place(new QLabel(QStringLiteral("Benutzerprofil:"), this), 103, QStringLiteral("FTPROFIL"), 7, 58, 177, 12);
    oDCSLEPROFIL = place(new sleStandard(this, 104), 104, QStringLiteral("SLEPROFIL"), 7, 70, 181, 12);
    oDCSLEPROFIL->setToolTip(
        QStringLiteral("Benutzerprofil für Korvalin, in dem Änderungen im Supportpfad gespeichert werden"));
    oCCPBSTANDARD =
        place(new QPushButton(QStringLiteral("Standard"), this), 105, QStringLiteral("PBSTANDARD"), 133, 92, 53, 12);
    oCCPBSTANDARD->setToolTip(QStringLiteral("Setzt Standardeinstellungen"));
    oDCCHKBMAXIMIZEACAD = place(new QCheckBox(QStringLiteral("&AutoCAD-Bildschirm beim Start maximieren"), this), 106,
                                QStringLiteral("CHKBMAXIMIZEACAD"), 7, 7, 180, 11);
    // Every change of a field's text counts, typed or set by a button.
    connect(oDCSLEPROTOTYP, &QLineEdit::textChanged, this, [this] { EditChange(); });
    connect(oDCSLEPROFIL, &QLineEdit::textChanged, this, [this] { EditChange(); });
    connect(oCCPB_PROTOTYP, &QPushButton::clicked, this, [this] { PB_Prototyp(); });
    connect(oCCPBSTANDARD, &QPushButton::clicked, this, [this] { PBStandard(); });
    // clicked comes from the user only, so the setChecked call during loading does not report a
    // change, whereas setText on the fields above does.
    connect(oDCCHKBMAXIMIZEACAD, &QCheckBox::clicked, this, [this] { ButtonClick(); });
}

wdlgExtrasACAD::wdlgExtrasACAD(wdlgExtras* owner, int /*unused*/) : wdlgExtrasACAD_Gen(owner) {
    Class_HKCU* reg = owner->Registry();
    const QString key = kExtrasKey;
    // The reader the program keeps to as well: each value from the registry, the old entry of
    // the settings file only while it is empty.
    const IniFileSpec* ini = owner->IniFile();
    const AcadPreferences shown = ReadAcadPreferences(
        *reg, [ini](const QString& section, const QString& key) { return ini->GetString(section, key); });
    oDCSLEPROTOTYP->setText(shown.prototype);
    oDCSLEPROFIL->setText(shown.profile);
    // Empty, the field stands for the profile the start then takes: it shows it in grey.
    oDCSLEPROFIL->setPlaceholderText(AcadPreferences{}.profileInEffect());
    QString maximize = reg->GetString(key, kMaximize);
    // A default is written at once, while the page loads. A failure goes to loadFailures_, which
    // the dialog collects after all its pages are built.
    if (maximize.isEmpty()) {
        maximize = QStringLiteral("1");
        loadFailures_.check(*reg, reg->WriteString(key, kMaximize, maximize), kMaximize);
    }
    // Only an exact "1" checks the box; any other text shows as unchecked, and the next Save turns
    // it into "0".
    oDCCHKBMAXIMIZEACAD->setChecked(maximize == u"1");
}

// Each write is tried even if one before it failed. An emptied field is stored as empty text, so
// the next load looks at the settings file's old entry again.
SaveFailures wdlgExtrasACAD::Save() {
    Class_HKCU* reg = Dialog()->Registry();
    const QString key = kExtrasKey;
    SaveFailures failed;
    failed.writeText(*reg, key, kPrototyp, oDCSLEPROTOTYP->text());
    failed.writeText(*reg, key, kProfil, oDCSLEPROFIL->text());
    failed.check(
        *reg,
        reg->WriteString(key, kMaximize, oDCCHKBMAXIMIZEACAD->isChecked() ? QStringLiteral("1") : QStringLiteral("0")),
        kMaximize);
    return failed;
}

void wdlgExtrasACAD::PB_Prototyp() {
    // The pattern is appended without a separator, so the directory must end in a backslash.
    const platform::gui::FileDialogResult chosen = platform::gui::ModalSeam::instance().openFile(
        this, QStringLiteral("Zeichnungsvorlagendatei suchen..."), SystemDirectoryOfWorkDir() + QStringLiteral("*.DWT"),
        {{QStringLiteral("Zeichnungsvorlagendatei"), QStringLiteral("*.DWT")}});
    // value(0) gives an empty string for an empty list. A cancelled or empty choice leaves the
    // field as it was.
    if (chosen.accepted && !chosen.files.value(0).isEmpty()) oDCSLEPROTOTYP->setText(chosen.files.value(0));
}

void wdlgExtrasACAD::PBStandard() {
    // Upper case comes first so that the case-sensitive replacement also finds a "dbk" in small
    // letters: "c:\x\dbk\" becomes "C:\X\DBK\", then "C:\X\SYS\", and the field gets
    // "C:\X\SYS\Marovelion.DWT".
    QString template_ = RegistryReadString(QStringLiteral("CU"), kRegistryRoot, QStringLiteral("WorkDir")).toUpper();
    template_.replace(QStringLiteral("DBK"), QStringLiteral("SYS"), Qt::CaseSensitive);
    oDCSLEPROTOTYP->setText(template_ + QStringLiteral("Marovelion.DWT"));
    const QString profile = RegistryReadString(QStringLiteral("CU"), kRegistryRoot, QStringLiteral("StandardProfile"));
    oDCSLEPROFIL->setText(profile.isEmpty() ? QStringLiteral("Korvalin Marovelion") : profile);
}

void wdlgExtrasACAD::EditChange() { Dialog()->ChkSave(true); }

// Nothing is compared with the stored value, so clicking the box twice still counts as a change.
void wdlgExtrasACAD::ButtonClick() { Dialog()->ChkSave(true); }

}  // namespace marovelion
