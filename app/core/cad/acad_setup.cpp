// Version, profile and support-path set-up of AutoCAD.
#include "app/core/cad/acad_error.h"
#include "app/core/cad/acad_link.h"
#include "app/core/cad/acad_names.h"
#include "app/core/cad/acad_retry.h"
#include "app/core/cad/acad_support_path.h"
#include "app/core/common/program_log.h"
#include "lib/class_registry.h"
#include "platform/fs/current_dir.h"
#include "platform/fs/path_map.h"
#include "platform/gui/modal_seam.h"

#include <QFileInfo>

namespace marovelion {

using platform::com::AutomationClient;
using platform::com::CallKind;
using platform::com::Variant;

namespace {

// "CurVer" directly under this key names the release, such as "R15.0"; the value of the same name
// under kR15Key names a product key within that release. CHKACADCURVER checks both levels.
const QString kAcadKey = QStringLiteral("Software\\Autodesk\\AutoCAD");
const QString kStartCaption = QStringLiteral("AutoCAD - Start");

// Puts a line break between the parts but none after the last, which is why reasonLines brings two
// breaks of its own to leave a blank line.
QString lines(std::initializer_list<QString> parts) { return QStringList(parts).join(QStringLiteral("\r\n")); }

// The registry's reason for a write it refused, set off below a box's own lines.
QString reasonLines(const QString& why) { return why.isEmpty() ? QString() : QStringLiteral("\r\n\r\n") + why; }

// Walks from the application through Preferences to Profiles on each call and keeps nothing, so a
// retried read can call it inside the attempt and begin again at the application object.
AutomationClient profilesObject(const AutomationClient& acad) {
    AutomationClient prefs = acadcall::object(acadcall::invoke(acad, QStringLiteral("Preferences"), CallKind::Get));
    return acadcall::object(acadcall::invoke(prefs, QStringLiteral("Profiles"), CallKind::Get));
}

}  // namespace

// Works in two stages: first the current release, then the current product within release 15. A
// failure in the first stage is kept in the answer but does not stop the second, so two boxes can
// follow each other, and a product put right afterwards still leaves the result false.
bool AcadLink::CHKACADCURVER() {
    using platform::gui::InfoBox;
    using platform::gui::WarningBox;
    Class_HKLM hklm;
    bool answer = true;
    const QStringList releases = hklm.Get_SubKey_ValueNames(kAcadKey);
    if (hklm.GetString(kAcadKey, QStringLiteral("CurVer")) != QLatin1String("R15.0")) {
        // CurVer is pointed at R15.0 only when the machine lists that release; otherwise it would
        // name one that is not there.
        if (releases.contains(QStringLiteral("R15.0"), Qt::CaseInsensitive)) {
            // The machine's hive is the administrator's: what the box says is read back first.
            const qint32 written = hklm.WriteString(kAcadKey, QStringLiteral("CurVer"), QStringLiteral("R15.0"));
            // Zero means the write was accepted. The reason is fetched before the read-back, while
            // the write is still the latest call on this object.
            const QString why = written != 0 ? hklm.LastErrorText() : QString();
            if (written == 0 && hklm.GetString(kAcadKey, QStringLiteral("CurVer")) == QLatin1String("R15.0")) {
                InfoBox(nullptr, kStartCaption,
                        lines({QStringLiteral("Sie haben zuletzt mit einer alten AutoCAD-Version gearbeitet."),
                               QStringLiteral(
                                   "Ich habe die AutoCAD 2000 - Produktfamilie als aktuelle Version gesetzt!")}));
            } else {
                WarningBox(nullptr, kStartCaption,
                           lines({QStringLiteral("Sie haben zuletzt mit einer alten AutoCAD-Version gearbeitet."),
                                  QStringLiteral("Ich konnte die AutoCAD 2000 - Produktfamilie nicht als aktuelle "
                                                 "Version setzen!"),
                                  QStringLiteral("Bitte starten Sie erst AutoCAD Map oder Land Desktop und"),
                                  QStringLiteral("öffnen Sie dann erneut Korvalin Marovelion 5!")}) +
                               reasonLines(why));
                answer = false;
            }
        } else {
            WarningBox(nullptr, kStartCaption,
                       lines({QStringLiteral("Ich habe keine gültige AutoCAD Map oder LDDT-Version gefunden!"),
                              QStringLiteral("Bitte überprüfen Sie die Installation!")}));
            answer = false;
        }
    }
    const QStringList products = hklm.Get_SubKey_ValueNames(kR15Key);
    const QString current = hklm.GetString(kR15Key, QStringLiteral("CurVer"));
    // Without a current product the lookup is left out and the name stays empty. An empty name is
    // no Map product, so the search below still takes place.
    const QString currentName =
        current.isEmpty() ? QString()
                          : hklm.GetString(kR15Key + QLatin1Char('\\') + current, QStringLiteral("ProductName"));
    // A current Map product needs no change, and the result of the release stage stands.
    if (isMapProduct(currentName)) return answer;
    if (products.isEmpty()) {
        WarningBox(nullptr, kStartCaption,
                   lines({QStringLiteral("Ich habe keine gültige AutoCAD Map-Version gefunden!"),
                          QStringLiteral("Bitte überprüfen Sie die Installation!")}));
        return false;
    }
    for (const QString& product : products) {
        const QString name = hklm.GetString(kR15Key + QLatin1Char('\\') + product, QStringLiteral("ProductName"));
        // The current product has already failed the name test above. Its key is compared without
        // regard to case, as registry key names are.
        if (!isMapProduct(name) || product.compare(current, Qt::CaseInsensitive) == 0) continue;
        const qint32 written = hklm.WriteString(kR15Key, QStringLiteral("CurVer"), product);
        const QString why = written != 0 ? hklm.LastErrorText() : QString();
        const QString readBack = hklm.GetString(kR15Key, QStringLiteral("CurVer"));
        const QString first = QStringLiteral("Die zuletzt geöffnete Sitzung war keine AutoCAD Map- oder LDT-Sitzung.");
        if (written != 0 || readBack != product) {
            // The product was not made current: the answer says so as the box does.
            InfoBox(nullptr, kStartCaption,
                    lines({first, QStringLiteral("Bitte starten Sie erst AutoCAD Map oder Land Desktop und"),
                           QStringLiteral("öffnen Sie dann erneut Korvalin Marovelion 5!")}) +
                        reasonLines(why));
            answer = false;
        } else {
            InfoBox(nullptr, kStartCaption,
                    lines({first, QStringLiteral("Ich habe ") + name + QStringLiteral(" aktuell gesetzt!")}));
        }
        // Only the first Map product in list order is tried, whether or not its write succeeded.
        // Going on would let later products overwrite CurVer and show a box for each.
        break;
    }
    return answer;
}

// Reads a system variable of the active drawing, for example "ACADVER", under the retry rule. The
// drawing is fetched anew in each attempt. When no attempt completes, the answer is still the
// logical false it began with, so a caller expecting a text has to allow for that.
Variant AcadLink::ACADVAR(const QString& name) {
    Variant answer(false);
    acadRetry(
        *clock_, clock_->now(),
        [&] {
            AutomationClient doc =
                acadcall::object(acadcall::invoke(OACAD, QStringLiteral("ActiveDocument"), CallKind::Get));
            answer = acadcall::invoke(doc, QStringLiteral("GetVariable"), CallKind::Method, {Variant(name)});
        },
        [this] { return !acadReachable(); });
    return answer;
}

// Makes the named profile the active one and confirms it by reading the name back. gcAcadVersion
// must be filled beforehand: a text that names neither release gives false without a call into the
// CAD program.
bool AcadLink::CHKACADPROFILE(const QString& profile) {
    LOGGING(QStringLiteral("Prüfe AutoCAD-Profil, Arbeitsverzeichnis: ") + settings_.workingDirectory +
            QStringLiteral(" Aktuelles Verzeichnis: ") + platform::fs::currentDirectory());
    switch (acadReleaseFifteenFirst(gcAcadVersion)) {
    case AcadRelease::R15: {
        Class_HKLM hklm;
        Class_HKCU hkcu;
        // This is the value CHKACADCURVER may have changed, so the profiles looked up belong to
        // the product now current. If it holds "P", the list comes from kR15Key + "\P\Profiles".
        const QString product = hklm.GetString(kR15Key, QStringLiteral("CurVer"));
        const QStringList known =
            hkcu.Get_SubKey_ValueNames(kR15Key + QLatin1Char('\\') + product + QStringLiteral("\\Profiles"));
        // Failures here reach the caller's handler (the start's guarded checks).
        AutomationClient profiles = profilesObject(OACAD);
        // A profile not yet known is made as a copy of the active one and so starts with the
        // user's present settings. The copy has to come before the Put below, which needs an
        // existing profile.
        if (!subKeyListHolds(known, profile)) {
            const Variant active = acadcall::invoke(profiles, QStringLiteral("ActiveProfile"), CallKind::Get);
            acadcall::invoke(profiles, QStringLiteral("CopyProfile"), CallKind::Method, {active, Variant(profile)});
        }
        acadcall::invoke(profiles, QStringLiteral("ActiveProfile"), CallKind::Put, {Variant(profile)});
        // Only this read is retried; the copy and the activation above run once. If no attempt
        // completes, the variant holds no text and the result is false.
        Variant readBack;
        acadRetry(
            *clock_, clock_->now(),
            [&] { readBack = acadcall::invoke(profilesObject(OACAD), QStringLiteral("ActiveProfile"), CallKind::Get); },
            [this] { return !acadReachable(); });
        return readBack.isText() && readBack.text() == profile;
    }
    case AcadRelease::R14: {
        // Release 14 goes through the property calls alone, without the registry lookup and the
        // copy made for release 15.
        ACADSETPROPERTY(AcadProperty::ACTIVEPROFILE, Variant(profile));
        const Variant readBack = ACADGETPROPERTY(AcadProperty::ACTIVEPROFILE);
        return readBack.isText() && readBack.text() == profile;
    }
    case AcadRelease::None: break;
    }
    return false;
}

// Puts the program's own directories into the support path where they are missing. The answer
// tells whether the session can go on as it is: false means the path was extended and a restart is
// due; true covers a path that was already complete, could not be read or was not changed.
bool AcadLink::CHKACADSUPPORTPATH(const QString& sysPath, const QString& productName) {
    LOGGING(QStringLiteral("ChkAcadSupportPath SysPath(1): ") + sysPath.toUpper());
    // The entries are worked out with Windows paths, so each file test first maps the path to the
    // native file system. A path that cannot be mapped counts as a file that is not there.
    const SupportPathEntries e = supportPathEntries(sysPath, productName, [](const QString& path) {
        auto native = platform::fs::nativePath(path);
        return native.ok() && QFileInfo(*native).isFile();
    });
    LOGGING(QStringLiteral("ChkAcadSupportPath PrgPath: ") + e.prg);
    LOGGING(QStringLiteral("ChkAcadSupportPath GFKPath: ") + e.gfk);
    LOGGING(QStringLiteral("ChkAcadSupportPath cUSRPath: ") + e.usr);
    LOGGING(QStringLiteral("ChkAcadSupportPath cMNUPath: ") + e.mnu);
    if (e.dgmForProduct) LOGGING(QStringLiteral("ChkAcadSupportPath cDGMPath: ") + e.dgm);
    LOGGING(QStringLiteral("ChkAcadSupportPath SysPath(2): ") + e.sys);

    // A read that failed (the CAD program busy past the retry) answers nothing, not a text; taken
    // for an empty path it would replace the user's support path with ours alone. A path that
    // cannot be read is left as it is, and so needs no restart.
    const Variant read = ACADGETPROPERTY(AcadProperty::SUPPORTPATH);
    if (!read.isText()) {
        LOGGING(QStringLiteral("AcadSupportPath nicht lesbar, bleibt unverändert"));
        return true;
    }
    const QString current = read.text();
    LOGGING(QStringLiteral("AcadSupportPath: ") + current);
    // An empty collection means that each entry is present already, and nothing is shown or
    // written.
    QString collection = missingSupportEntries(e, current);
    bool complete = collection.isEmpty();
    if (!complete) {
        // The semicolon joins the new entries to the old path: with "A" missing and "C;D" present,
        // "A;C;D" is written, so the added directories come first and the user's own stay.
        collection += QLatin1Char(';');
        LOGGING(QStringLiteral("AcadSupportPath wird ergänzt um: ") + collection);
        platform::gui::InfoBox(nullptr, QStringLiteral("AutoCAD Support-Pfad"), supportPathBoxText(collection));
        ACADSETPROPERTY(AcadProperty::SUPPORTPATH, Variant(collection + current));
        // The box said the change is made: a write the CAD program refused is told, and without
        // a change a restart would only find the same path again.
        const Variant written = ACADGETPROPERTY(AcadProperty::SUPPORTPATH);
        // The path now reported is put through the same test as before instead of being compared
        // with the text written; one entry still missing is enough for the warning.
        if (!written.isText() || !missingSupportEntries(e, written.text()).isEmpty()) {
            LOGGING(QStringLiteral("AcadSupportPath nicht geändert"));
            // The replacement works on a copy and gives each directory a line of its own: "A;B;"
            // is shown as "A;" and "B;".
            platform::gui::WarningBox(nullptr, QStringLiteral("AutoCAD Support-Pfad"),
                                      QStringLiteral("AutoCAD hat die Änderung des Supportpfads nicht übernommen!\r\n"
                                                     "Bitte tragen Sie diese Verzeichnisse in AutoCAD unter "
                                                     "Optionen - Dateien - Support-Dateisuchpfad selbst ein:\r\n") +
                                          QString(collection).replace(QLatin1Char(';'), QStringLiteral(";\r\n")));
            complete = true;
        }
    }
    const Variant readStyles = ACADGETPROPERTY(AcadProperty::PRINTERSTYLESHEETPATH);
    const QString styles = readStyles.text();
    LOGGING(QStringLiteral("PrinterStyleSheetPath: ") + styles);
    // Unlike the support path, this value is replaced by e.usr and not extended. The test is a
    // plain search with regard to case, and a failed read leaves the setting alone. The outcome
    // has no effect on the answer.
    if (readStyles.isText() && !styles.contains(e.usr)) {
        LOGGING(QStringLiteral("PrinterStyleSheetPath wird geändert: ") + e.usr);
        ACADSETPROPERTY(AcadProperty::PRINTERSTYLESHEETPATH, Variant(e.usr));
    }
    return complete;
}

bool AcadLink::SETACADCAPTION(const QString&) {
    if (OACAD.isNull()) return false;
    // This read is not under the retry rule, unlike ACADVAR, so a failure goes straight to the
    // error handler in force.
    const Variant caption = acadcall::invoke(OACAD, QStringLiteral("Caption"), CallKind::Get);
    if (caption.isText() && !caption.text().isEmpty()) {
        const QString title = caption.text();
        findWindowByTitle(title);  // looked up only; nothing is changed
    }
    return false;
}

}  // namespace marovelion
