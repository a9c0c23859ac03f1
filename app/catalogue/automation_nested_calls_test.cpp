// Every automation member of Marovelion that shows a box or runs a nested loop serves other
// calls from inside it: the application object's SHOWMESSAGE, IMPORTPOINTSFROMDB and STARTOBJVW
// (the catalogue's password prompt, its refusal, a profile whose table cannot be opened, a
// window that fails while it opens), and the shell's commands that show a box or a modal dialog
// (the object profiles, the designation table, the preferences, the balances, the support mail,
// the online update, the structure print, the reorganisation, ...). Each is called, and from
// inside its box a call arrives that closes or replaces what the box's owner holds: the
// catalogue windows closed, another object profile made current, a second STARTOBJVW, QUIT.
// Afterwards every catalogue window open is alive and reads its table, one call opened one window
// at most, and a catalogue opened after the box is on the profile current now. What is freed
// meanwhile and still used, AddressSanitizer finds (CI runs these cases in its sanitizer build).
// The project commands and the project window's members have their cases beside them
// (app/projects/project_nested_calls_test.cpp), on the same harness.
#include "app/balances/balances.h"
#include "app/catalogue/catalogue.h"
#include "app/catalogue/catalogue_entry_points.h"
#include "app/catalogue/catalogue_page.h"
#include "app/catalogue/catalogue_password.h"
#include "app/catalogue/catalogue_window_test_support.h"
#include "app/catalogue/object_profiles.h"
#include "app/catalogue/wdta_obj_verw.h"
#include "app/catalogue/wdta_objekt_profil.h"
#include "app/core/application/application.h"
#include "app/core/common/desktop_open.h"
#include "app/core/online/service_pack_test_server.h"
#include "app/core/shell/commands/shell_commands.h"
#include "app/core/shell/shell_window.h"
#include "app/core/testing/nested_call_harness.h"
#include "lib/registry_functions.h"
#include "lib/wdlg_eingabe.h"
#include "platform/gui/modal_seam.h"
#include "platform/mvserver/my_server.h"
#include "platform/testing/test_env.h"
#include "prefs/preferences.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace marovelion;
using namespace marovelion::catalogue_testing;
using platform::com::CallKind;
using platform::com::Variant;
using platform::com::VariantList;
namespace gui = platform::gui;

namespace {

const char kProfiles[] = R"(TABLE OBJPROF
FIELD NR N 4
FIELD PNAME C 40
FIELD INFO M
FIELD DATEI C 12
TAG NR STR(NR)
TAG PNAME UPPER(PNAME)
COLUMNS NR|PNAME|DATEI
ROWS
0|Standard|KVNT0000
1|Zweites|KVNT0001
2|Fehlt|KVNT0009
)";

const QString kColumns = QStringLiteral("CODE_NR|TYPUS|FLAECHE|MODE");
const QStringList kStandardRows = {"01000|Art der baulichen Nutzung||", "01110|Wohnbauflächen|1|HF_HF",
                                   "01120|gemischte Bauflächen|2|MARKI6"};
const QStringList kSecondRows = {"07000|Zweites Profil||", "07100|Nur hier|1|FL_FL"};

class NestedCallTest;

// A member that shows a box: what makes it show one, and the call.
struct BoxMember {
    const char* name;
    std::function<void(NestedCallTest&)> prepare;
    bool onShell;  // a member of the shell (APPLICATIONWINDOW), else of the application object
    const char* member;
    VariantList args;
    // The box is a modal dialog (the password prompt, the preferences), not a message box.
    bool dialog = false;
    // What the member's own window must show after the box, beyond the catalogue's checks.
    std::function<void(NestedCallTest&)> after = {};
    int answer = gui::IDOK;  // the message box's answer
};

// A call that closes or replaces what the box's owner holds.
struct Conflict {
    const char* name;
    std::function<void(NestedCallTest&)> call;
};

class NestedCallTest : public ::testing::TestWithParam<std::tuple<int, int>> {
public:
    void SetUp() override {
        ASSERT_TRUE(data_.create().ok());
        ASSERT_TRUE(data_
                        .buildTables({QString::fromUtf8(kProfiles),
                                      catalogueSource(QStringLiteral("KVNT0000"), kColumns, kStandardRows),
                                      catalogueSource(QStringLiteral("KVNT0001"), kColumns, kSecondRows),
                                      catalogueSource(QStringLiteral("KVNT"), kColumns, kStandardRows)})
                        .ok());
        ASSERT_TRUE(testing_env::writeFile(data_.dataDir() + QStringLiteral("/korvalin.ini"),
                                           "[System]\r\nACADVersion=15\r\nProfil=Standard\r\n"));
        ASSERT_TRUE(profiles::storeCurrentProfile(QStringLiteral("Standard")).ok());
        // Nothing leaves the test for the desktop (the support mail, a help page).
        SetDesktopOpener([](const QString&, const QString&) { return 42; });
        RegisterCatalogue();
        RegisterShellCommands();
        RegisterPreferences();
        RegisterBalances();
        harness.start(data_.windowsDataDir() + QStringLiteral("Marovelion"));
        app = &harness.app();
        shell = &harness.shell();
    }
    void TearDown() override {
        harness.finish();
        lockHolder_.reset();
        servicePacks_.reset();
        setCataloguePageFactory(QStringLiteral("ART"), {});
        SetDesktopOpener({});
    }

    void setPassword() {
        ASSERT_TRUE(RegistryWrite(QStringLiteral("LM"), catalogue::kPasswordKey, catalogue::kPasswordValue,
                                  catalogue::passwordStoredForm(QStringLiteral("Wort"))));
    }
    void makeCurrent(const QString& profile) { ASSERT_TRUE(profiles::storeCurrentProfile(profile).ok()); }
    Variant dispatch(const QString& member, const VariantList& args = {}, bool onShell = false) {
        return harness.dispatch(member, args, onShell);
    }
    // Shipped tables and files of the installation copied into the data directory.
    void copyShipped(const QStringList& tables, const QString& file = {}) {
        ASSERT_TRUE(data_.copyShippedTables(tables).ok());
        if (!file.isEmpty())
            ASSERT_TRUE(QFile::copy(testing_env::sourceDir() + QStringLiteral("/data/reports/") + file,
                                    data_.dataDir() + u'/' + file));
    }
    // Another user holds the first row of a table of the data directory locked.
    void lockFirstRow(const QString& table) {
        lockHolder_ = std::make_unique<MyServer>(table);
        ASSERT_TRUE(lockHolder_->Used());
        ASSERT_TRUE(lockHolder_->RLock(1));
    }
    // A newer service pack on a local FTP server, which the online update offers for download
    // into the data directory.
    void offerServicePack() {
        // The update check reads the installed version from the SYS folder and saves into the
        // data directory; the harness's program leaves both paths to the test.
        servicePacks_ = std::make_unique<marovelion::testing::ServicePackTestServer>();
        servicePacks_->pointUpdateCheckAtTheSettings();
        const QString sys = data_.root() + QStringLiteral("/SYS");
        ASSERT_TRUE(QDir().mkpath(sys));
        ASSERT_NO_FATAL_FAILURE(servicePacks_->offerNewerPack(sys));
    }
    bool servicePackSaved() const { return QFile::exists(data_.dataDir() + QStringLiteral("/sp150302.exe")); }
    // The profile manager opened by the call shows as current the profile stored as current now,
    // or "Standard" when that one is not listed.
    void expectManagerOnTheCurrentProfile() const {
        const QList<WDTAOBJEKTPROFIL*> managers = shell->findChildren<WDTAOBJEKTPROFIL*>();
        ASSERT_EQ(managers.size(), 1);
        QString stored = profiles::readCurrentProfile().name.trimmed();
        if (stored != u"Zweites") stored = QStringLiteral("Standard");
        EXPECT_EQ(managers[0]->CurrentName().trimmed(), stored);
        EXPECT_TRUE(managers[0]->findChild<QLabel*>(QStringLiteral("FTAKTPROFIL"))->text().trimmed().endsWith(stored));
    }
    // The catalogue windows the shell holds; deferred deletions are done first, as the loop
    // of a box does them.
    QList<wdtaObjVerw*> catalogues() const {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QList<wdtaObjVerw*> found;
        for (QWidget* w : QApplication::allWidgets())
            if (auto* c = qobject_cast<wdtaObjVerw*>(w)) found << c;
        return found;
    }
    void closeCatalogues() {
        for (QMdiSubWindow* frame : shell->findChildren<QMdiSubWindow*>())
            if (qobject_cast<wdtaObjVerw*>(frame->widget())) frame->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The password prompt answered with `typed` (OK).
    static gui::ModalAnswer prompt(const QString& typed, std::function<void()> meanwhile = {}) {
        return gui::ModalAnswer::dialog([typed, meanwhile](QDialog* d) {
            if (meanwhile) meanwhile();
            if (auto* p = qobject_cast<wdlgEingabe*>(d)) {
                p->InputField()->setText(typed);
                p->PBOk();
            }
        });
    }

    marovelion::testing::NestedCallHarness harness;
    MRV2000* app = nullptr;
    MYSHELLWINDOW* shell = nullptr;
    int startObjVwCalls = 0;

private:
    marovelion::testing::DataDirFixture data_;
    std::unique_ptr<MyServer> lockHolder_;
    std::unique_ptr<marovelion::testing::ServicePackTestServer> servicePacks_;
};

const std::vector<BoxMember>& boxMembers() {
    static const std::vector<BoxMember> members = {
        {"SHOWMESSAGE", {}, false, "SHOWMESSAGE", {"INFO", "Hallo"}},
        {"SHOWMESSAGE_unknown_type", {}, false, "SHOWMESSAGE", {"GIBTS", "Hallo"}},
        {"IMPORTPOINTSFROMDB_without_program", {}, false, "IMPORTPOINTSFROMDB", {}},
        {"STARTOBJVW_password_prompt",
         [](NestedCallTest& t) { t.setPassword(); },
         false,
         "STARTOBJVW",
         {"01110"},
         true},
        {"STARTOBJVW_wrong_password", [](NestedCallTest& t) { t.setPassword(); }, false, "STARTOBJVW", {"01110"}},
        {"STARTOBJVW_profile_without_table",
         [](NestedCallTest& t) { t.makeCurrent(QStringLiteral("Fehlt")); },
         false,
         "STARTOBJVW",
         {"01110"}},
        // The kind page cannot show 01120: the window fails while it opens, after it became the
        // shell's child.
        {"STARTOBJVW_window_fails_while_opening",
         [](NestedCallTest&) {
             setCataloguePageFactory(QStringLiteral("ART"), [](CataloguePageHost& h, QWidget* p) {
                 return new FailingPage(h, p, QStringLiteral("01120"));
             });
         },
         false,
         "STARTOBJVW",
         {"01120"}},
        {"SHOWMEMORY", {}, true, "SHOWMEMORY", {}},
        {"ANWENDUNGEN_EDBS", {}, true, "ANWENDUNGEN_EDBS", {}},
        {"PUNKTIMPORT_without_program", {}, true, "PUNKTIMPORT", {}},
        {"GESETZEBAUNVO_without_its_text", {}, true, "GESETZEBAUNVO", {}},
        {"KVNTDDEHLP_without_its_help", {}, true, "KVNTDDEHLP", {}},
        {"SHOWLIZENZ_without_its_file", {}, true, "SHOWLIZENZ", {}},
        {"OBJVERWSECURITY", {}, true, "OBJVERWSECURITY", {}, true},
        {"EXTRASOBJEKTVERWALTUNG_wrong_password",
         [](NestedCallTest& t) { t.setPassword(); },
         true,
         "EXTRASOBJEKTVERWALTUNG",
         {"01110"}},
        {"MAILTOSUPPORT", {}, true, "MAILTOSUPPORT", {}},
        {"ONLINEUPDATE_nothing_newer", {}, true, "ONLINEUPDATE", {}},
        // A newer pack on the server: its download question, answered Yes so that the download's
        // loop and its result box follow (declined, it ends in the box of the case before).
        {"ONLINEUPDATE_newer_pack_downloaded",
         [](NestedCallTest& t) { t.offerServicePack(); },
         true,
         "ONLINEUPDATE",
         {},
         false,
         [](NestedCallTest& t) {
             if (!t.harness.quitting()) EXPECT_TRUE(t.servicePackSaved());
         },
         gui::IDYES},
        {"PRINTKVNTSTRUCTURE_preview",
         [](NestedCallTest& t) { t.copyShipped({QStringLiteral("STRUCTURE")}, QStringLiteral("kvnt.rpt")); },
         true,
         "PRINTKVNTSTRUCTURE",
         {},
         true},
        {"OBJEKTPROFILE_current_profile_not_listed",
         [](NestedCallTest& t) { t.makeCurrent(QStringLiteral("Verschwunden")); },
         true,
         "OBJEKTPROFILE",
         {},
         false,
         [](NestedCallTest& t) { t.expectManagerOnTheCurrentProfile(); }},
        {"EXTRASFESTSETZUNGEN_row_locked_elsewhere",
         [](NestedCallTest& t) { t.lockFirstRow(QStringLiteral("KVNT")); },
         true,
         "EXTRASFESTSETZUNGEN",
         {}},
        {"EXTRASREORGANISATION_declined", {}, true, "EXTRASREORGANISATION", {}},
        {"EXTRASVOREINSTELLUNGEN", {}, true, "EXTRASVOREINSTELLUNGEN", {}, true},
        {"EXTRASVERZEICHNISSE", {}, true, "EXTRASVERZEICHNISSE", {}, true},
        {"EXTRASFLBIL_while_a_balance_is_shown",
         [](NestedCallTest& t) {
             ASSERT_TRUE(t.app->dispatch(QStringLiteral("LFLBILOPEN"), CallKind::Put, {true}).ok());
         },
         true,
         "EXTRASFLBIL",
         {}},
    };
    return members;
}

const std::vector<Conflict>& conflicts() {
    static const std::vector<Conflict> calls = {
        {"closing_the_catalogue", [](NestedCallTest& t) { t.closeCatalogues(); }},
        {"profile_change", [](NestedCallTest& t) { t.makeCurrent(QStringLiteral("Zweites")); }},
        {"second_STARTOBJVW",
         [](NestedCallTest& t) {
             ++t.startObjVwCalls;
             t.dispatch(QStringLiteral("STARTOBJVW"), {"07100"});
         }},
        {"QUIT", [](NestedCallTest& t) { t.harness.quit(); }},
    };
    return calls;
}

TEST_P(NestedCallTest, AConflictingCallFromInsideTheBoxLeavesNothingFreedInUseAndOneWindowPerCall) {
    const BoxMember& member = boxMembers()[static_cast<size_t>(std::get<0>(GetParam()))];
    const Conflict& conflict = conflicts()[static_cast<size_t>(std::get<1>(GetParam()))];
    // A catalogue window is open beforehand, so that the calls have one to close or replace.
    gui::ModalScript script;
    ASSERT_TRUE(openObjectCatalogue(*shell, QStringLiteral("01000"), QString()));
    if (member.prepare) member.prepare(*this);
    const std::function<void()> meanwhile = harness.serving([&] { conflict.call(*this); });
    // The password prompt, where one comes first: typed right, or wrong when the box after it
    // is the one.
    const bool prompted = QLatin1String(member.name).contains(QLatin1String("password"));
    if (member.dialog)
        script.push(prompt(QStringLiteral("Wort"), meanwhile));
    else if (prompted)
        script.push(prompt(QStringLiteral("falsch")));
    if (!member.dialog) script.push(gui::ModalAnswer::button(member.answer, meanwhile));
    const qsizetype before = catalogues().size();
    if (QLatin1String(member.member).startsWith(QLatin1String("STARTOBJVW")) ||
        QLatin1String(member.member) == QLatin1String("EXTRASOBJEKTVERWALTUNG"))
        ++startObjVwCalls;
    harness.dispatch(QString::fromUtf8(member.member), member.args, member.onShell);
    EXPECT_TRUE(harness.served()) << "the member showed no box";
    // One window per call at most, and every one that is open is alive on a table it reads.
    const QList<wdtaObjVerw*> open = catalogues();
    EXPECT_LE(open.size(), before + startObjVwCalls);
    for (wdtaObjVerw* w : open) {
        ASSERT_TRUE(w->Table().Used());
        EXPECT_FALSE(w->Table().CurrentCode().isEmpty());
    }
    // A window that failed while it opened left no empty frame behind.
    for (QMdiSubWindow* frame : shell->findChildren<QMdiSubWindow*>())
        EXPECT_NE(frame->widget(), nullptr) << "an empty frame in the shell";
    if (member.after) member.after(*this);
    if (harness.quitting()) {
        // The program ends: the name is given back; no catalogue opens any more.
        EXPECT_TRUE(harness.nameGivenBack());
        return;
    }
    // A catalogue opened now is on the profile current now.
    setCataloguePageFactory(QStringLiteral("ART"), {});
    script.push(prompt(QStringLiteral("Wort")));
    makeCurrent(QStringLiteral("Zweites"));
    wdtaObjVerw* fresh = openObjectCatalogue(*shell, QStringLiteral("07100"), QString());
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->Table().FullPath().section(u'\\', -1).toUpper(), QStringLiteral("KVNT0001.DBF"));
    EXPECT_EQ(fresh->Table().CurrentCode(), QStringLiteral("07100"));
}

std::string caseName(const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
    return std::string(boxMembers()[static_cast<size_t>(std::get<0>(info.param))].name) + "_during_" +
           conflicts()[static_cast<size_t>(std::get<1>(info.param))].name;
}

// The display-model dialog of the catalogue's "Topobase" button: a client closes the catalogue
// window from inside the dialog. The window is the dialog's one owner and takes it along; the
// command then touches the dialog no more.
class DisplayModelNestedCallTest : public NestedCallTest {};

TEST_F(DisplayModelNestedCallTest, TheCatalogueClosedFromInsideTheDisplayModelDialogTakesItAlong) {
    gui::ModalScript script;
    wdtaObjVerw* window = openObjectCatalogue(*shell, QStringLiteral("01000"), QString());
    ASSERT_NE(window, nullptr);
    QPointer<QDialog> shown;
    const std::function<void()> meanwhile = harness.serving([&] { closeCatalogues(); });
    script.push(prompt(QStringLiteral("geheim")));
    script.pushDialog([&](QDialog* d) {
        shown = d;
        meanwhile();
    });
    window->findChild<QPushButton*>(QStringLiteral("PBTOPOBASE"))->click();
    EXPECT_TRUE(harness.served()) << "the dialog was not shown";
    EXPECT_TRUE(shown.isNull()) << "the dialog outlived its window";
    EXPECT_TRUE(catalogues().isEmpty());
    // A catalogue opened now works.
    wdtaObjVerw* fresh = openObjectCatalogue(*shell, QStringLiteral("01110"), QString());
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->Table().CurrentCode(), QStringLiteral("01110"));
}

// The same from inside the display-model dialog's options: a height that is no number refused
// when the user chooses another category. The client closes the catalogue window from inside
// the refusal's box, which the options' category list shows from inside its own signal: the
// window takes the dialog, the options and their list along, and the list, still in its signal,
// goes after it.
TEST_F(DisplayModelNestedCallTest, TheCatalogueClosedFromInsideTheOptionsRefusalTakesThemAlong) {
    gui::ModalScript script;
    wdtaObjVerw* window = openObjectCatalogue(*shell, QStringLiteral("01000"), QString());
    ASSERT_NE(window, nullptr);
    QPointer<QDialog> options;
    script.push(prompt(QStringLiteral("geheim")));
    script.pushDialog([](QDialog* d) { d->findChild<QPushButton*>(QStringLiteral("pbOptions"))->click(); });
    script.pushDialog([&](QDialog* d) {
        options = d;
        d->findChild<QLineEdit*>(QStringLiteral("SLETEXTHOEHE"))->setText(QStringLiteral("abc"));
        // Chosen by its key, as the user does: Qt's code of the combo box runs after the signal.
        QTest::keyClick(d->findChild<QComboBox*>(QStringLiteral("CMBTEXTCLASS")), Qt::Key_Down);
    });
    script.push(gui::ModalAnswer::button(gui::IDOK, harness.serving([&] { closeCatalogues(); })));
    window->findChild<QPushButton*>(QStringLiteral("PBTOPOBASE"))->click();
    EXPECT_TRUE(harness.served()) << "the refusal was not shown";
    EXPECT_TRUE(options.isNull()) << "the options outlived their window";
    EXPECT_TRUE(catalogues().isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_NE(w->objectName(), QStringLiteral("CMBTEXTCLASS")) << "the category list outlived its dialog";
    wdtaObjVerw* fresh = openObjectCatalogue(*shell, QStringLiteral("01110"), QString());
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->Table().CurrentCode(), QStringLiteral("01110"));
}

INSTANTIATE_TEST_SUITE_P(EveryBoxEveryConflict, NestedCallTest,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(boxMembers().size())),
                                            ::testing::Range(0, static_cast<int>(conflicts().size()))),
                         caseName);

}  // namespace
