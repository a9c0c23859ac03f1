/*
 * Checks the list functions of the recent projects, their round trip through the registry and the
 * shell's project key. The rotation and count tests run from tables of inputs and expected
 * results. The registry test writes the list once and reads it twice, through ReadRecentProjects
 * and directly from the key, so a position shifted alike in writing and reading would still show.
 */
#include "app/core/shell/shell_projects.h"
#include "app/core/shell/shell_window.h"
#include "app/core/shell/window_handles.h"
#include "lib/class_registry.h"
#include "platform/fs/current_dir.h"
#include "platform/fs/path_map.h"
#include "platform/gui/modal_seam.h"
#include "platform/gui/status_bar.h"
#include "platform/mvserver/my_server.h"
#include "platform/testing/test_env.h"
#include "platform/xbase/table.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>

using namespace marovelion;

TEST(RecentProjects, Rotation) {
    const QStringList five{"A", "B", "C", "D", "E"};
    struct Case {
        QStringList before;
        QString name;
        QStringList after;
    };
    // An empty list counts as five empty names: the result is still five long, with X on top.
    const Case cases[] = {
        {five, "A", five},                       // already on top
        {five, "D", {"D", "A", "B", "C", "E"}},  // position 4: 4, 1, 2, 3, 5
        {five, "E", {"E", "A", "B", "C", "D"}},
        {five, "F", {"F", "A", "B", "C", "D"}},                                      // a sixth drops the oldest
        {{"Plan Nord", "", "", "", ""}, "Plan", {"Plan", "Plan Nord", "", "", ""}},  // exact, not a prefix
        {five, "a", {"a", "A", "B", "C", "D"}},                                      // case-sensitive
        {{"", "", "", "", ""}, "X", {"X", "", "", "", ""}},
        {{}, "X", {"X", "", "", "", ""}},
    };
    for (const Case& c : cases) EXPECT_EQ(RotateRecentProjects(c.before, c.name), c.after) << c.name.toStdString();
}

TEST(RecentProjects, OpenCountText) {
    // Zero takes the singular form; the plural starts at 2.
    const std::pair<int, const char*> cases[] = {
        {0, "0 Projekt geöffnet"}, {1, "1 Projekt geöffnet"}, {2, "2 Projekte geöffnet"}, {10, "10 Projekte geöffnet"}};
    for (const auto& [n, text] : cases) EXPECT_EQ(OpenProjectsText(n), QString::fromUtf8(text));
}

TEST(RecentProjects, RegistryKeepsAllFive) {
    // The gaps must survive: closing them up would move C from value 3 to value 2.
    ASSERT_TRUE(WriteRecentProjects({"A", "", "C", "", "E"}).ok());
    EXPECT_EQ(ReadRecentProjects(), (QStringList{"A", "", "C", "", "E"}));
    Class_HKCU reg;
    EXPECT_EQ(reg.GetString(kRecentProjectsKey, QStringLiteral("3")), QStringLiteral("C"));
}

TEST(ProjectKey, TransliteratesAndJoins) {
    EXPECT_EQ(MYSHELLWINDOW::ProjectKey(QStringLiteral("Müller Weg 5")), QStringLiteral("MUELLER_WEG_5"));
    // Underscore and space end up as the same character, so two differently named projects can
    // share one key.
    EXPECT_EQ(MYSHELLWINDOW::ProjectKey(QStringLiteral("Weg_1")), MYSHELLWINDOW::ProjectKey(QStringLiteral("Weg 1")));
}
