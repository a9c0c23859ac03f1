// Starting AutoCAD for the add-on and attaching to it.
#include "app/core/cad/acad_error.h"
#include "app/core/cad/acad_link.h"
#include "app/core/cad/acad_names.h"
#include "app/core/common/acad_preferences.h"
#include "app/core/common/language_texts.h"
#include "app/core/common/program_log.h"
#include "app/core/common/registry_root.h"
#include "lib/class_registry.h"
#include "lib/global_store.h"
#include "platform/com/server_lookup.h"
#include "platform/fs/current_dir.h"
#include "platform/gui/modal_seam.h"

namespace marovelion {

using platform::com::AutomationClient;
using platform::com::Variant;

namespace {

// Passed to the support path check as the product name. supportPathEntries looks for MAROVELION in
// it, whatever its case, so a name without that word would never get the DGM entry.
const QString kProductName = QStringLiteral("Korvalin Marovelion 5");

// How long the start waits for AutoCAD to name its version, and how often it restarts
// AutoCAD for a support path that did not take.
constexpr double kVersionWaitSeconds = 120.0;
// The pass counter starts at 0 and must stay below this value, so passes 0 and 1 may restart
// AutoCAD and a third pass keeps the instance it has, even with an incomplete path.
constexpr int kMaxRestarts = 2;
constexpr int kStartTimeoutMs = 60000;

// The AutoCAD object in the named store.
class AcadObjectEntry : public GlobalObject {
public:
    explicit AcadObjectEntry(AutomationClient acad) : acad_(std::move(acad)) {}
    QString ClassName() const override { return QStringLiteral("OLEAUTOOBJECT"); }
    void Destroy() override { acad_.release(); }
    const AutomationClient& acad() const { return acad_; }

private:
    AutomationClient acad_;
};

}  // namespace

// Leaves its outcome in OACAD instead of returning it: a null object means no AutoCAD. No failure
// on the way ends the method early, so the loads at the end are sent and the store entry is
// written in either case.
void AcadLink::ACADSTART() {
    using platform::gui::InfoBox;
    LOGGING(QStringLiteral("Starte AutoCAD... -Arbeitsverzeichnis: ") + settings_.workingDirectory +
            QStringLiteral(" Aktuelles Verzeichnis: ") + platform::fs::currentDirectory());

    Class_HKCU hkcu;
    Class_HKLM hklm;
    // The profile the preferences page shows, read by its one reader.
    const QString profile = ReadAcadPreferences(hkcu, settings_.ini).profileInEffect();
    // Read here but used only after the start. Anything other than exactly "1", a missing value
    // included, means that no arxunload is sent.
    const bool unloadTopobase = hkcu.GetString(kRegistryRoot + QStringLiteral("\\Extras"),
                                               QStringLiteral("TB_BASIS_UNLOAD")) == QLatin1String("1");

    // Has to run before the product is read below, because it may itself make another product the
    // current one. Its answer is not used: the start goes on after a false as well.
    CHKACADCURVER();

    // AutoCAD starts with the profile named as default value of its profiles key.
    const QString product = hklm.GetString(kR15Key, QStringLiteral("CurVer"));
    // With the product ACAD-1:407 this gives ...\R15.0\ACAD-1:407\Profiles. The product name comes
    // from the machine's registry, the profiles below it from the user's.
    const QString profilesKey = kR15Key + QLatin1Char('\\') + product + QStringLiteral("\\Profiles");
    // A preselection the user's settings cannot take is told; AutoCAD then starts with the
    // profile it had, and the check after its start makes ours the active one all the same.
    if (subKeyListHolds(hkcu.Get_SubKey_ValueNames(profilesKey), profile) &&
        hkcu.WriteString(profilesKey, QString(), profile) != 0) {
        // Reached only for a profile that is in the list and whose write returned a nonzero code.
        // For an unknown profile the condition stops before the write, so nothing is written and
        // nobody is warned.
        LOGGING(QStringLiteral("AutoCAD-Profil nicht vorgewählt: ") + hkcu.LastErrorText());
        platform::gui::WarningBox(nullptr, QStringLiteral("Start von AutoCAD"),
                                  QStringLiteral("Ich konnte das AutoCAD-Profil \u201E%1\u201C nicht für den Start "
                                                 "von AutoCAD vorwählen.\r\n\r\n")
                                          .arg(profile) +
                                      hkcu.LastErrorText());
    }
    LOGGING(QStringLiteral("Aktuelles AutoCAD-Profil (vor AutoCAD-Start): ") + profile);

    // Only the exact text "0" switches the start off.
    if (iniString(QStringLiteral("System"), QStringLiteral("LoadMap")) != QLatin1String("0")) {
        const QString suffix = iniString(QStringLiteral("System"), QStringLiteral("ACADVERSION"));
        const QString id = progId();
        LOGGING(suffix.isEmpty() ? QStringLiteral("Starte AutoCAD.Application (ohne Versionsinfo)")
                                 : QStringLiteral("Starte ") + id);

        for (int restarts = 0;; ++restarts) {
            // Drops a client left by an earlier start or pass, so that OACAD is null if both
            // attaching and creating fail.
            OACAD = AutomationClient();
            bool foundRunning = false;
            if (auto running = platform::com::bindRunning(id); running.ok()) {
                OACAD = *running;
                // Remembered because an instance that was already running is not quit without
                // asking the user.
                foundRunning = true;
            } else if (auto created = platform::com::createInstance(id, kStartTimeoutMs); created.ok()) {
                OACAD = *created;
            } else {
                LOGGING(QStringLiteral("AutoCAD nicht gestartet: ") + created.message());
                platform::gui::WarningBox(nullptr, QStringLiteral("Start von AutoCAD"),
                                          QStringLiteral("Ich konnte AutoCAD Map nicht starten\r\n"
                                                         "Bitte überprüfen Sie, ob AutoCAD Map korrekt installiert ist "
                                                         "und ohne Fehlermeldungen startet"));
                // Leaves the restart loop with OACAD null; the store then receives an empty value.
                break;
            }

            bool restart = false;
            {
                // The handler lives until this block closes. It covers the version wait, the
                // checks and the quit, and is gone before OACAD is released for the next pass.
                ScopedErrorHandler handler(ACADERROR);
                // Wait until AutoCAD names its version.
                const double waitStart = clock_->now();
                // gcAcadVersion cannot tell whether the wait succeeded, since it may still hold
                // the version of an earlier start.
                bool answered = false;
                for (;;) {
                    const Variant v = ACADVAR(QStringLiteral("ACADVER"));
                    if (v.isText() && !v.text().trimmed().isEmpty()) {
                        gcAcadVersion = v.text();
                        answered = true;
                        break;
                    }
                    // Tested after a failed read, so there is at least one attempt. An AutoCAD
                    // that is gone ends the wait at once, a busy one only after 120 seconds.
                    if (!acadReachable() || clock_->now() - waitStart > kVersionWaitSeconds) break;
                }
                if (!answered) {
                    LOGGING(QStringLiteral("AutoCAD hat seine Version nicht genannt; die Prüfungen entfallen."));
                    // The inner loop is over here, so this leaves the restart loop. OACAD stays
                    // set, and the loads still go to this AutoCAD.
                    break;
                }

                // Starts as true so that a failed profile check, which skips the path check, does
                // not lead to a restart.
                bool pathComplete = true;
                const bool checked =
                    !guarded([&] {
                         // Leaves only the lambda: visibility and support path are then left as
                         // they are.
                         if (!CHKACADPROFILE(profile)) return;
                         const bool show = hkcu.GetInt(kRegistryRoot, QStringLiteral("ShowAcadOnStartup")) == 1;
                         ACADSETPROPERTY(AcadProperty::VISIBLE, Variant(show));
                         LOGGING(QStringLiteral("Prüfe Supportpfad mit Ausgangsverzeichnis: ") + settings_.sysPath);
                         pathComplete = CHKACADSUPPORTPATH(settings_.sysPath, kProductName);
                     }).has_value();

                if (checked && !pathComplete && restarts < kMaxRestarts) {
                    // A release of None is sorted out before the question, so the user is not
                    // asked about a restart that neither branch below would carry out.
                    const AcadRelease release = acadReleaseFifteenFirst(gcAcadVersion);
                    // An AutoCAD the user had running may hold unsaved drawings: it is only
                    // quit when the user agrees.
                    const bool mayQuit =
                        release != AcadRelease::None &&
                        (!foundRunning ||
                         platform::gui::QuestionBox(
                             nullptr, GETRESSTRING(QStringLiteral("AutoCAD Supportpfad"), 5025),
                             QStringLiteral("Die Änderungen im Supportpfad werden erst nach einem Neustart von AutoCAD "
                                            "Map wirksam.\r\n"
                                            "Soll ich das laufende AutoCAD Map jetzt beenden und neu starten?\r\n"
                                            "Speichern Sie vorher Ihre geöffneten Zeichnungen.")) ==
                             platform::gui::IDYES);
                    if (mayQuit && release == AcadRelease::R15) {
                        ACADMETHOD(AcadOperation::QUIT, {});
                        // The next pass tries to attach before it creates, so the old instance
                        // needs time to go; otherwise the pass could bind to an AutoCAD that is
                        // shutting down.
                        clock_->sleep(10);
                        restart = true;
                    } else if (mayQuit && release == AcadRelease::R14) {
                        ACADMETHOD(AcadOperation::QUIT, {});
                        // The box comes after the quit and is modal, so the five seconds below
                        // begin once the user has closed it.
                        InfoBox(
                            nullptr, GETRESSTRING(QStringLiteral("AutoCAD Supportpfad"), 5025),
                            QStringLiteral("Die Änderungen im Supportpfad werden erst nach einem Neustart von AutoCAD "
                                           "Map wirksam.\r\n"
                                           "Ich entferne jetzt AutoCAD Map aus dem Speicher und lade es dann neu."));
                        clock_->sleep(5);
                        restart = true;
                    }
                }
            }
            // The usual way out: path complete, check failed, restarts used up, or the user
            // refused. In the last case the link stays attached to the running AutoCAD.
            if (!restart) break;
            OACAD.release();
        }
    }

    // The unload goes ahead of the loads, and the test compares the whole sequence, so a changed
    // order fails there.
    if (unloadTopobase) sendLisp(LispCall(QStringLiteral("arxunload")).string(QStringLiteral("tbbasis")));
    sendLisp(LispCall(QStringLiteral("arxload")).string(QStringLiteral("objectdcl.arx")));
    sendLisp(LispCall(QStringLiteral("vl-load-all")).string(QStringLiteral("marovelion.vlx")));
    sendLisp(LispCall(QStringLiteral("C:MENUINIT")));

    // Written after a failed start too. The empty QVariant replaces an earlier entry, so a reader
    // of the store does not get the object of a previous start.
    SetGlobal(
        QStringLiteral("OACAD"),
        OACAD.isNull() ? QVariant() : QVariant::fromValue(GlobalObjectPtr(std::make_shared<AcadObjectEntry>(OACAD))));
}

}  // namespace marovelion
