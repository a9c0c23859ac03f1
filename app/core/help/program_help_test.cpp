// F1: the topic of the focused control or of its window, in the shipped help of the SYS folder.
#include "app/core/help/program_help.h"

#include "app/core/help/help_viewer.h"
#include "app/core/help/help_viewer_window.h"
#include "app/core/startup/globals.h"
#include "platform/fs/path_map.h"
#include "platform/gui/modal_seam.h"
#include "platform/testing/test_env.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QTest>
#include <QTreeWidget>

namespace marovelion {
namespace {

using platform::gui::ModalKind;
using platform::gui::ModalScript;

class ProgramHelp : public ::testing::Test {
protected:
    void SetUp() override {
        const QString sys = testing_env::scratchDir() + QStringLiteral("/Planung/SYS");
        for (const char* help : {"marov5_mv", "marov5"}) {
            const QString from = testing_env::sourceDir() + QStringLiteral("/data/help/") + QLatin1String(help);
            const QString to = sys + u'/' + QLatin1String(help);
            ASSERT_TRUE(QDir().mkpath(to));
            QDirIterator it(from, QDir::Files);
            while (it.hasNext()) {
                const QString file = it.next();
                ASSERT_TRUE(QFile::copy(file, to + u'/' + it.fileName()));
            }
        }
        savedSys_ = gcSYSPath;
        gcSYSPath = platform::fs::windowsPath(sys) + u'\\';
        SetHtmlHelpObserver([this](const QString& target, int, const HtmlHelpData& data) {
            const auto* page = std::get_if<QString>(&data);
            calls_ << target + u'|' + (page ? *page : QString());
        });
        InstallHelpKey();
    }
    void TearDown() override {
        SetHtmlHelpObserver({});
        gcSYSPath = savedSys_;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<HtmlHelpWindow*>(w)) delete w;
    }
    static HtmlHelpWindow* shown() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* h = qobject_cast<HtmlHelpWindow*>(w); h && h->isVisible()) return h;
        return nullptr;
    }
    static void pressF1(QWidget* w) {
        w->window()->show();
        QApplication::setActiveWindow(w->window());
        w->setFocus();
        QTest::keyClick(w, Qt::Key_F1);
    }

    QString savedSys_;
    QStringList calls_;
};

// Which topic F1 opens: the focused control's own, else that of the first window holding it that
// names one (by itself or by its class), else the program's help at its first page.
TEST_F(ProgramHelp, FOneOpensTheTopicOfTheFocusedControlOrItsWindow) {
    RegisterHelpTopic(QStringLiteral("QMainWindow"), {QString(), QStringLiteral("projekte.htm")});
    QWidget catalogue;
    SetHelpTopic(&catalogue, {QStringLiteral("marov5.chm"), QString()});
    auto* tree = new QTreeWidget(&catalogue);
    SetHelpTopic(tree, {QStringLiteral("marov5.chm"), QStringLiteral("treeview_objektverwaltung")});
    auto* code = new QLineEdit(&catalogue);
    code->move(0, 200);
    QMainWindow project;
    auto* name = new QLineEdit(&project);
    project.setCentralWidget(name);
    QWidget plain;
    auto* field = new QLineEdit(&plain);

    const struct {
        const char* what;
        QWidget* focus;
        QString call;  // the help target and the topic asked for
        QString page;  // the page shown
    } cases[] = {
        {"the catalogue's tree", tree, gcSYSPath + "marov5.chm>MainHTML|treeview_objektverwaltung",
         "treeview_objektverwaltung.htm"},
        {"an edit of the catalogue", code, gcSYSPath + "marov5.chm>MainHTML|", "index.htm"},
        {"a window of a registered class", name, gcSYSPath + "marov5_mv.chm>MainHTML|projekte.htm", "projekte.htm"},
        {"a window naming none", field, gcSYSPath + "marov5_mv.chm>MainHTML|", "index.htm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        calls_.clear();
        ModalScript script;
        pressF1(c.focus);
        EXPECT_EQ(calls_, QStringList{c.call});
        HtmlHelpWindow* help = shown();
        ASSERT_NE(help, nullptr);
        EXPECT_EQ(help->currentPage(), c.page);
        EXPECT_EQ(help->windowType(), u"MainHTML");
        EXPECT_TRUE(script.requests().empty());
        delete help;
    }
}

// F1 in a window that stays on top and is modal (the designation server's symbol library) brings
// the help up above it and within its reach; asked from a plain window afterwards, the help stays
// on top no more.
TEST_F(ProgramHelp, HelpComesUpAboveAWindowThatStaysOnTop) {
    QDialog library;
    library.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    library.setWindowModality(Qt::ApplicationModal);
    SetHelpTopic(&library, {QString(), QStringLiteral("symbolbibliothek.htm")});
    auto* field = new QLineEdit(&library);
    ModalScript script;
    pressF1(field);
    QPointer<HtmlHelpWindow> help = shown();
    ASSERT_TRUE(help);
    EXPECT_EQ(help->currentPage(), u"symbolbibliothek.htm");
    EXPECT_TRUE(help->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) << "the help lies beneath the library";
    EXPECT_EQ(help->parentWidget(), &library) << "the library's modal loop keeps the help out of reach";
    library.hide();
    library.setWindowModality(Qt::NonModal);

    QWidget plain;
    auto* other = new QLineEdit(&plain);
    pressF1(other);
    ASSERT_TRUE(help);
    EXPECT_TRUE(help->isVisible());
    EXPECT_FALSE(help->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    delete help;
}

// A help file that is not there is named to the user, in a box owned by the window.
TEST_F(ProgramHelp, AMissingHelpFileIsNamedToTheUser) {
    QWidget window;
    SetHelpTopic(&window, {QStringLiteral("fehlt.chm"), QStringLiteral("a.htm")});
    ModalScript script;
    pressF1(&window);
    EXPECT_EQ(shown(), nullptr);
    const auto boxes = script.requests(ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].owner.data(), &window);
    EXPECT_EQ(boxes[0].caption, u"Hilfe");
    EXPECT_EQ(boxes[0].text, QStringLiteral("Die Hilfedatei %1fehlt.chm wurde nicht gefunden.").arg(gcSYSPath));
}

}  // namespace
}  // namespace marovelion
