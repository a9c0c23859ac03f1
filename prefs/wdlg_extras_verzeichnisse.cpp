#include "prefs/wdlg_extras_verzeichnisse.h"

#include "app/core/common/project_base.h"
#include "app/core/startup/settings_keys.h"
#include "platform/fs/file_ops.h"
#include "platform/gui/modal_seam.h"
#include "prefs/preferences.h"

namespace marovelion {

namespace {
const QString kProjektPfad = QStringLiteral("PROJEKT_PFAD");
const QString kCaption = QStringLiteral("Voreinstellungen");

// A base directory that does not exist would make every new project fail to get its
// directories; the user decides whether it is made now.
void offerToCreate(QWidget* owner, const QString& directory) {
    if (directory.size() <= 1 || platform::fs::isDirectory(directory)) return;
    if (platform::gui::QuestionBox(owner, kCaption,
                                   QStringLiteral("Das Verzeichnis ") + directory +
                                       QStringLiteral(" existiert nicht.\r\nSoll es angelegt werden?")) !=
        platform::gui::IDYES)
        return;
    const platform::Status made = platform::fs::makePath(directory);
    if (!made.ok())
        static_cast<void>(platform::gui::ErrorBox(owner, kCaption,
                                                  QStringLiteral("Das Verzeichnis ") + directory +
                                                      QStringLiteral(" konnte nicht angelegt werden.\r\n") +
                                                      made.message()));
}
}  // namespace

QString ProjectBaseAsStored(const QString& typed) {
    // Blanks typed around a path are no part of it: they would end up inside every project's paths.
    const QString base = typed.trimmed();
    return base.endsWith(u'\\') ? base : base + u'\\';
}

QString GetPMPfad(const QString& name) {
    return platform::gui::ModalSeam::instance().folder(nullptr, QStringLiteral("Standardverzeichnis für ") + name);
}

wdlgExtrasVerzeichnisse_Gen::wdlgExtrasVerzeichnisse_Gen(wdlgExtras* owner)
    : ExtrasPage(owner, QStringLiteral("wdlgExtrasVerzeichnisse_Gen")) {
    setLayoutSize(193, 110);
    place(new QGroupBox(QStringLiteral("Basisverzeichnis für Projektdaten"), this), 103, QStringLiteral("GROUPBOX1"), 3,
          4, 187, 100);
    auto* text1 = place(new QLabel(QStringLiteral("Wählen Sie ein Verzeichnis auf Ihrem Arbeitsplatz aus, das als "
                                                  "Basisverzeichnis für Ihre Projektdaten dient."),
                                   this),
                        100, QStringLiteral("FIXEDTEXT1"), 8, 16, 176, 24);
    text1->setWordWrap(true);
    oDCSLEZPFAD = place(new QLineEdit(this), 101, QStringLiteral("SLEZPFAD"), 6, 83, 163, 12);
    oCCPBZPFAD = place(new QPushButton(QStringLiteral("..."), this), 102, QStringLiteral("PBZPFAD"), 172, 83, 13, 13);
    auto* text2 = place(new QLabel(QStringLiteral("Korvalin wird darunter für Zeichnungen, Sachdaten, Texte etc. "
                                                  "weitere Verzeichnisse erstellen."),
                                   this),
                        104, QStringLiteral("FIXEDTEXT2"), 8, 40, 176, 36);
    text2->setWordWrap(true);
    connect(oDCSLEZPFAD, &QLineEdit::textChanged, this, [this] { EditChange(); });
    connect(oCCPBZPFAD, &QPushButton::clicked, this, [this] { pbZPfad(); });
}

wdlgExtrasVerzeichnisse::wdlgExtrasVerzeichnisse(wdlgExtras* owner, int /*unused*/)
    : wdlgExtrasVerzeichnisse_Gen(owner) {
    // An emptied field stays empty, and shows in grey the directory new projects then go under.
    const ProjectBase base = ReadProjectBase();
    oDCSLEZPFAD->setText(base.stored);
    oDCSLEZPFAD->setPlaceholderText(base.inEffect());
}

SaveFailures wdlgExtrasVerzeichnisse::Save() {
    const QString stored = ProjectBaseAsStored(oDCSLEZPFAD->text());
    offerToCreate(this, stored);
    SaveFailures failed;
    // The dialog's registry object (HKEY_CURRENT_USER), which keeps the reason of a failure.
    Class_HKCU* reg = Dialog()->Registry();
    if (!reg) return failed;
    failed.writeText(*reg, kExtrasKey, kProjektPfad, stored);
    return failed;
}

void wdlgExtrasVerzeichnisse::pbZPfad() {
    const QString chosen = GetPMPfad(QStringLiteral("Projektdaten"));
    if (!chosen.isEmpty()) oDCSLEZPFAD->setText(chosen);
}

void wdlgExtrasVerzeichnisse::EditChange() { Dialog()->ChkSave(true); }

}  // namespace marovelion
