// What the catalogue window's saves, new records and deletions tell the designation server: the
// running one, one that is registered but not running, or none.
#include "app/catalogue/designation_server_notifier.h"

#include "app/catalogue/catalogue_record_commands_test_support.h"
#include "platform/com/server_lookup.h"
#include "platform/gui/modal_seam.h"
#include "platform/registry/registry.h"
#include "platform/testing/process_harness.h"
#include "platform/testing/test_env.h"

#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

#include <csignal>

using namespace marovelion;
using namespace marovelion::catalogue_testing;
using platform::gui::ModalAnswer;
using platform::gui::ModalKind;
using platform::gui::ModalScript;
namespace gui = platform::gui;

namespace {

// Runs the catalogue window against a separate process, the server double, which gets the test's
// prog id and the path of a log file. The tests learn what the server heard by reading that log
// back: started() looks for its STARTED line, calls() returns the rest. A test calls startServer()
// or registerServer() before it opens the window, or neither to have no server at all.
class DesignationServer : public RecordCommands {
protected:
    void TearDown() override {
        RecordCommands::TearDown();
        // Zero means there is no server to stop. The guard matters: kill with pid 0 would signal
        // the test's own process group.
        if (pid_ > 0) {
            ::kill(pid_t(pid_), SIGKILL);
            // kill only sends the signal, so the process can outlive the call; the wait keeps it
            // from still running when the next test begins.
            EXPECT_TRUE(testing_env::waitFor([this] { return !testing_env::processRunning(pid_); }));
        }
    }
    QString log() const { return testing_env::scratchDir() + QStringLiteral("/server.log"); }
    // One entry per logged call, the method and its argument parted by a tab, as in "NOTIFY\t10".
    // The empty piece behind the last line break is dropped, and a log that does not exist gives
    // an empty list.
    QStringList calls() const {
        QFile f(log());
        QStringList out;
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray& l : f.readAll().split('\n'))
                if (!l.isEmpty() && l != "STARTED") out << QString::fromUtf8(l);
        return out;
    }
    bool started() const {
        QFile f(log());
        return f.open(QIODevice::ReadOnly) && f.readAll().contains("STARTED");
    }
    QString program() const { return testing_env::programDir() + QStringLiteral("/designation_server_double"); }
    void startServer() {
        // startDetached returns once the process is launched, before it can take calls. Without
        // the wait for STARTED below, a save could come too early to find a running server.
        ASSERT_TRUE(QProcess::startDetached(program(), {"--progid", h.serverProgId, "--log", log()}, QString(), &pid_));
        ASSERT_TRUE(testing_env::waitFor([this] { return started(); }));
    }
    // The server's registration, as its installation writes it.
    void registerServer() {
        namespace reg = platform::registry;
        // The process id, padded with zeros to twelve digits, fills the last group: 4711 gives
        // 000000004711. Test processes running side by side thus get different class ids.
        const QString clsid = QStringLiteral("{6A0C51F3-2F0B-4F35-9C1A-%1}")
                                  .arg(QCoreApplication::applicationPid(), 12, 10, QLatin1Char('0'));
        ASSERT_EQ(reg::setString(reg::Root::ClassesRoot, h.serverProgId + QStringLiteral("\\CLSID"), QString(), clsid),
                  reg::kSuccess);
        // The prog id leads to the class id, and the class id to this command line. It carries the
        // same log path that startServer() passes, so calls() and started() work for either way of
        // starting.
        ASSERT_EQ(reg::setString(reg::Root::ClassesRoot,
                                 QStringLiteral("CLSID\\") + clsid + QStringLiteral("\\LocalServer32"), QString(),
                                 program() + QStringLiteral(" --progid ") + h.serverProgId + QStringLiteral(" --log ") +
                                     log() + QStringLiteral(" /Automation")),
                  reg::kSuccess);
    }
    // Set by startServer(), or by the test itself when the server was started through its
    // registration.
    qint64 pid_ = 0;
};

// With nothing running and nothing registered, the notifier returns before it tries to create an
// instance, and the save must reach the disk all the same.
TEST_F(DesignationServer, WithoutAServerEverySaveGoesOnAndNothingIsStarted) {
    h.open();
    h.go(QStringLiteral("05110"));
    editName(QStringLiteral("ohne Server"));
    h.window->PBSAVE();
    EXPECT_EQ(h.onDisk("05110", "TYPUS"), QStringLiteral("ohne Server"));
    EXPECT_FALSE(started());
}

TEST_F(DesignationServer, TheRunningServerHearsEveryChangeInOrder) {
    startServer();
    h.open();
    h.go(QStringLiteral("05110"));
    editName(QStringLiteral("geändert"));
    h.window->PBSAVE();  // a plain save
    {
        // The answer is queued before the command, because the dialog opens and closes inside the
        // call. Each block ends its script before the next one begins.
        ModalScript script;
        script.push(typed(QStringLiteral("07010")));
        h.window->PBNEU();  // a new record rebuilds the tree
    }
    {
        ModalScript script;
        script.pushButton(gui::IDYES);
        h.window->PBLOESCHEN();
    }
    // The whole list is compared, so a surplus call fails the test as much as a missing or
    // misplaced one.
    const QStringList expected = {QStringLiteral("NOTIFY\t10"), QStringLiteral("REFRESHOBJLIST"),
                                  QStringLiteral("REFRESHOBJLIST")};
    EXPECT_EQ(calls(), expected);
}

// "Ja" at the save question saves as "Übernehmen" does: the server hears of the change, and a
// name typed into the name edit reaches the tree at once, whichever move asked.
TEST_F(DesignationServer, YesAtTheSaveQuestionTellsTheServerAndTheTreeShowsTheNewName) {
    startServer();
    h.open();
    struct Case {
        const char* move;
        const char* typed;  // into the name edit; nullptr: another field changes
        std::function<void()> run;
        const char* heard;
        const char* landsOn;
    };
    // A changed name alters the tree, so the server is told to refresh its list; a change in
    // another field only gives NOTIFY 10. A null landsOn leaves the target of the move unchecked.
    const Case cases[] = {
        {"Nächste >", " neu", [this] { h.window->PBVOR(); }, "REFRESHOBJLIST", nullptr},
        {"a click on another node", " (A)",
         [this] { h.window->TVFESTSETZ()->setCurrentItem(h.window->TVFESTSETZ()->GetItem(QStringLiteral("01110"))); },
         "REFRESHOBJLIST", "01110"},
        {"another field, Nächste >", nullptr, [this] { h.window->PBVOR(); }, "NOTIFY\t10", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.move);
        h.go(QStringLiteral("05110"));
        // Read anew for each case, since the names add up: "X" becomes "X neu", then "X neu (A)",
        // and the last case must leave that as it is.
        const QString before = h.window->Table().FieldGetTrim("TYPUS");
        // The log grows over all cases; this count cuts off what earlier ones left in it.
        const qsizetype heardBefore = calls().size();
        if (c.typed) {
            auto* name = h.window->findChild<QLineEdit*>(QStringLiteral("TYPUS"));
            ASSERT_NE(name, nullptr);
            // The edit's text may end in padding blanks; typing behind them would put a gap into
            // the name.
            name->setCursorPosition(name->text().trimmed().size());
            QTest::keyClicks(name, QString::fromUtf8(c.typed));
            EXPECT_TRUE(h.window->TreeRebuild());
        } else {
            h.window->Table().FieldPut("BEFEHL", QStringLiteral("C:ANDERS"));
        }
        h.window->CHKPBSAVE();  // the poll sees the change
        ModalScript script;
        script.pushButton(gui::IDYES);
        c.run();
        ASSERT_EQ(script.requests(ModalKind::MessageBox).size(), 1u);
        const QString expectedName = c.typed ? before + QString::fromUtf8(c.typed) : before;
        EXPECT_EQ(h.onDisk("05110", "TYPUS"), expectedName);
        // The mark that makes UPDATEOBJEKTDBS keep the user's values in this record instead of
        // copying the master's over them.
        EXPECT_EQ(h.onDisk("05110", "USERMOD"), QStringLiteral(".T."));
        EXPECT_FALSE(h.window->TreeRebuild());
        EXPECT_EQ(h.window->TVFESTSETZ()->GetItem(QStringLiteral("05110"))->text(0),
                  QStringLiteral("05110 ") + expectedName);
        EXPECT_EQ(calls().mid(heardBefore), QStringList{QString::fromUtf8(c.heard)});
        if (c.landsOn) {
            // Table and tree must both stand on the clicked node: the save in between must not
            // pull either back to 05110.
            EXPECT_EQ(h.window->Table().CurrentCode(), QString::fromUtf8(c.landsOn));
            EXPECT_EQ(platform::gui::TreeView::ItemName(h.window->TVFESTSETZ()->currentItem()),
                      QString::fromUtf8(c.landsOn));
        }
    }
}

// Takes the notifier's second way: no running instance is found, the registered command is, and
// creating the instance starts the double before NOTIFY is sent.
TEST_F(DesignationServer, ARegisteredServerThatDoesNotRunIsStartedAndKeepsRunning) {
    registerServer();
    h.open();
    h.go(QStringLiteral("05110"));
    editName(QStringLiteral("geändert"));
    h.window->PBSAVE();
    ASSERT_TRUE(started());
    EXPECT_EQ(calls(), QStringList{QStringLiteral("NOTIFY\t10")});
    // The test did not launch this process itself, so it asks for the owner of the server's bus
    // name. That shows the server outlived the call and gives TearDown the pid to kill.
    pid_ = testing_env::busNameOwnerPid(*platform::com::busNameForProgId(h.serverProgId));
    EXPECT_GT(pid_, 0);
}

}  // namespace
