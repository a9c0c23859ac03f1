// Every member of KVFSServ that shows a box serves other clients from the box's loop. Each
// such member is called, and from inside its box a conflicting call arrives: OPENSERVER, a
// change of the object profile (Marovelion's), SHOWPOPUP, HIDEPOPUP or CLEARPOPUPWIN.
// Afterwards the server answers from the table that is open now, and there is at most one
// popup, the one of record. What is freed meanwhile and still used, AddressSanitizer finds
// (CI runs these cases in its sanitizer build).
#include "app/catalogue/db_obj_verw.h"
#include "app/core/cad/acad_sim_test_support.h"
#include "lib/dwg_thumbnail_control.h"
#include "platform/com/automation_object.h"
#include "platform/gui/modal_seam.h"
#include "server/kvfs_test_tables.h"
#include "server/kvfsserv.h"
#include "server/wdlg_symbol_library.h"
#include "server/wexplfstop.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

using namespace marovelion;
using platform::Result;
using namespace platform::com;
namespace gui = platform::gui;

namespace {

// A second profile, and one whose table is missing.
const char kProfiles[] = R"(TABLE OBJPROF
FIELD NR N 4
FIELD PNAME C 40
FIELD DATEI C 12
TAG NR STR(NR)
COLUMNS NR|PNAME|DATEI
ROWS
0|Standard|KVNT0000
1|Zweites|KVNT0001
2|Fehlt|KVNT0009
)";

const char kSecondTable[] = R"(TABLE KVNT0001
FIELD CODE_NR C 10
FIELD TYPUS C 40
FIELD FLAECHE N 1
TAG CODE_NR UPPER(CODE_NR)
COLUMNS CODE_NR|TYPUS|FLAECHE
ROWS
07000|Zweites Profil|0
07100|Nur hier|1
)";

// A member that shows a box: what makes it show one, and the call.
struct BoxMember {
    const char* name;
    std::function<void(class NestedCallTest&)> prepare;
    const char* member;
    VariantList args;
};

// A call that conflicts with what the member holds.
struct Conflict {
    const char* name;
    std::function<void(class NestedCallTest&)> call;
};

class NestedCallTest : public ::testing::TestWithParam<std::tuple<int, int>> {
public:
    void SetUp() override {
        dir_ = testing_env::freshDir(QStringLiteral("KVFS"));
        ASSERT_TRUE(kvfs_testing::makeWorkDir(dir_).isEmpty());
        ASSERT_TRUE(dbfbuild::buildFromText(QString::fromUtf8(kProfiles), dir_).ok());
        ASSERT_TRUE(dbfbuild::buildFromText(QString::fromUtf8(kSecondTable), dir_).ok());
        WEXPLFSTOP::setLookup([this](const QString&) -> Result<AutomationClient> {
            if (!cadThere) return Result<AutomationClient>(platform::Status::failure(QStringLiteral("kein AutoCAD")));
            return acad_.client();
        });
        wdlgDWGChoice::setAcadLookup([this] { return acad_.client(); });
        RegisterDesignationPopup();
        announceDwgThumbnailControl();
        savedCurrent_ = QDir::currentPath();
        const QString program = kvfs_testing::programIn(dir_);
        app = std::make_unique<KVFSSERV>(QStringList{program}, program);
        ASSERT_NE(app->server(), nullptr);
    }
    void TearDown() override {
        app.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        WEXPLFSTOP::setLookup({});
        wdlgDWGChoice::setAcadLookup({});
        KVFSSERV::setPopupFactory({});
        QDir::setCurrent(savedCurrent_);
    }

    // The profile korvalin.ini names: what Marovelion writes when the user picks another.
    void setProfile(const QString& name) {
        QFile ini(dir_ + QStringLiteral("/korvalin.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(("[System]\r\nACADVersion=15\r\nProfil=" + name + "\r\nDBLogging=1\r\n").toUtf8());
    }
    Variant dispatch(const char* member, const VariantList& args = {}) {
        Result<Variant> r = app->dispatch(QString::fromUtf8(member), CallKind::Method, args);
        EXPECT_TRUE(r.ok()) << member << ": " << qPrintable(r.message());
        return r.ok() ? r.value() : Variant();
    }
    int popupWindows() const {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets()) n += qobject_cast<WEXPLFSTOP*>(w) != nullptr;
        return n;
    }

    std::unique_ptr<KVFSSERV> app;
    bool cadThere = true;

private:
    QString dir_;
    QString savedCurrent_;
    marovelion::testing::InProcessAcad acad_;
};

const std::vector<BoxMember>& boxMembers() {
    static const std::vector<BoxMember> members = {
        {"SHOWMESSAGE", {}, "SHOWMESSAGE", {"INFO", "Hallo"}},
        {"SHOWMESSAGE_unknown_type", {}, "SHOWMESSAGE", {"GIBTS", "Hallo"}},
        {"SHOWSERVER", {}, "SHOWSERVER", {}},
        {"OPENSERVER_missing_table", [](NestedCallTest& t) { t.setProfile("Fehlt"); }, "OPENSERVER", {}},
        {"FIELDGET_without_table",
         [](NestedCallTest& t) {
             t.setProfile("Fehlt");
             gui::ModalScript quiet;
             t.app->OPENSERVER();
         },
         "FIELDGET",
         {"CODE_NR"}},
        {"SHOWPOPUP_without_cad",
         [](NestedCallTest& t) {
             t.app->CLEARPOPUPWIN();
             t.cadThere = false;
         },
         "SHOWPOPUP",
         {}},
        {"POSTINIT_missing_table", [](NestedCallTest& t) { t.setProfile("Fehlt"); }, "POSTINIT", {}},
        {"KV_USERLIB_missing_group", {}, "KV_USERLIB", {"09"}},
    };
    return members;
}

const std::vector<Conflict>& conflicts() {
    static const std::vector<Conflict> calls = {
        {"OPENSERVER", [](NestedCallTest& t) { t.dispatch("OPENSERVER"); }},
        {"profile_change",
         [](NestedCallTest& t) {
             t.setProfile("Zweites");
             t.dispatch("OPENSERVER");
         }},
        {"SHOWPOPUP", [](NestedCallTest& t) { t.dispatch("SHOWPOPUP"); }},
        {"HIDEPOPUP", [](NestedCallTest& t) { t.dispatch("HIDEPOPUP"); }},
        {"CLEARPOPUPWIN", [](NestedCallTest& t) { t.dispatch("CLEARPOPUPWIN"); }},
    };
    return calls;
}

TEST_P(NestedCallTest, AConflictingCallFromInsideTheBoxLeavesNothingFreedInUseAndOnePopup) {
    const BoxMember& member = boxMembers()[static_cast<size_t>(std::get<0>(GetParam()))];
    const Conflict& conflict = conflicts()[static_cast<size_t>(std::get<1>(GetParam()))];
    // A popup exists beforehand, so that the calls have one to show, hide or drop.
    ASSERT_EQ(app->SHOWPOPUP(), QStringLiteral("1"));
    if (member.prepare) member.prepare(*this);
    gui::ModalScript script;
    bool served = false;
    script.push(gui::ModalAnswer::button(gui::IDOK, [&] {
        conflict.call(*this);
        served = true;
    }));
    // The library answers when it closes: the user cancels it once it shows.
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&closer] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<wdlgDWGChoice*>(w); d && d->isVisible()) {
                closer.stop();
                d->PBAbbruch();
            }
    });
    if (QLatin1String(member.member) == QLatin1String("KV_USERLIB")) closer.start();
    Result<Variant> answer = app->dispatch(QString::fromUtf8(member.member), CallKind::Method, member.args);
    EXPECT_TRUE(answer.ok()) << qPrintable(answer.message());
    EXPECT_TRUE(served) << "the member showed no box";
    // One popup at most, and the one there is the one of record.
    const int windows = popupWindows();
    EXPECT_LE(windows, 1);
    EXPECT_EQ(windows, app->popup() ? 1 : 0);
    // The server answers from the table open now (the second profile's after a change).
    setProfile("Zweites");
    dispatch("OPENSERVER");
    ASSERT_NE(app->server(), nullptr);
    EXPECT_FALSE(app->server()->Turbo());
    EXPECT_EQ(dispatch("SEEK", {"07100"}).text(), QStringLiteral("1"));
    EXPECT_EQ(dispatch("FIELDGET", {"TYPUS"}).text(), QStringLiteral("Nur hier"));
    dispatch("REFRESHOBJLIST");
    EXPECT_EQ(popupWindows(), app->popup() ? 1 : 0);
}

std::string caseName(const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
    return std::string(boxMembers()[static_cast<size_t>(std::get<0>(info.param))].name) + "_during_" +
           conflicts()[static_cast<size_t>(std::get<1>(info.param))].name;
}

INSTANTIATE_TEST_SUITE_P(EveryBoxEveryConflict, NestedCallTest,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(boxMembers().size())),
                                            ::testing::Range(0, static_cast<int>(conflicts().size()))),
                         caseName);

}  // namespace
