/*
 * Drives the help viewer against the shipped help in its HTML form and checks both what it asks
 * for and what appears. Each fixture test calls viewer methods; the observer set in SetUp()
 * records target, command and data, and shown() finds the resulting window. The observer and the
 * help windows outlive a single fixture, so TearDown() removes both. The last two tests need no
 * viewer: they parse a sitemap text and open compiled files through HelpSource.
 */
#include "app/core/help/help_viewer.h"

#include "app/core/help/help_viewer_window.h"
#include "platform/fs/path_map.h"
#include "platform/gui/modal_seam.h"
#include "platform/gui/screenshots.h"
#include "platform/testing/test_env.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

using namespace marovelion;

namespace {

using platform::gui::ModalKind;
using platform::gui::ModalScript;

struct Call {
    QString target;
    int command;
    HtmlHelpData data;
};

// The shipped help "marov5_mv" in a SYS directory, a viewer as the catalogue makes it, and a
// record of every help call.
class HelpViewer : public ::testing::Test {
protected:
    void SetUp() override {
        sys_ = testing_env::scratchDir() + QStringLiteral("/Planung/SYS");
        const QString from = testing_env::sourceDir() + QStringLiteral("/data/help/marov5_mv");
        QDirIterator it(from, QDir::Files);
        ASSERT_TRUE(QDir().mkpath(sys_ + QStringLiteral("/marov5_mv")));
        while (it.hasNext()) {
            const QString file = it.next();
            // QFile::copy() does not overwrite, so the scratch directory must not hold these files
            // yet. No .chm is put beside the folder, which makes HelpSource::open() take the HTML
            // form.
            ASSERT_TRUE(QFile::copy(file, sys_ + QStringLiteral("/marov5_mv/") + it.fileName()));
        }
        // The viewer joins path and file name without a separator, so the path brings its own
        // backslash.
        winSys_ = platform::fs::windowsPath(sys_) + u'\\';
        owner_ = std::make_unique<QWidget>();
        viewer_ = std::make_unique<HtmlHelpViewer>(owner_.get(), QStringLiteral("marov5_mv.chm"), winSys_, QString(),
                                                   QStringLiteral("MainHTML"), QStringLiteral("SmallWin"));
        SetHtmlHelpObserver([this](const QString& t, int c, const HtmlHelpData& d) { calls_.push_back({t, c, d}); });
    }
    // The observer goes first because it holds a pointer to this fixture, which is about to end.
    // Windows left open would be reused by later calls and carry their state into the next test.
    void TearDown() override {
        SetHtmlHelpObserver({});
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<HtmlHelpWindow*>(w)) delete w;
    }
    // Counts only visible windows, so a non-null answer also proves that the window was shown.
    static HtmlHelpWindow* shown(const QString& windowType) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* h = qobject_cast<HtmlHelpWindow*>(w); h && h->isVisible() && h->windowType() == windowType)
                return h;
        return nullptr;
    }

    QString sys_, winSys_;
    std::unique_ptr<QWidget> owner_;
    std::unique_ptr<HtmlHelpViewer> viewer_;
    std::vector<Call> calls_;
};

TEST_F(HelpViewer, CatalogueTopicOpensInTheMainWindowWithContentsAndIndex) {
    // The catalogue's help button: first "3D_Auto", then "3D_Auto.htm".
    viewer_->DISPLAYTOPIC(QStringLiteral("3D_Auto"));
    HtmlHelpWindow* help = shown(QStringLiteral("MainHTML"));
    ASSERT_NE(help, nullptr);
    // find() compares whole names and adds no suffix, so "3D_Auto" misses the stored
    // "3D_Auto.htm". The window opens all the same.
    EXPECT_TRUE(help->currentPage().isEmpty());  // no page of that name: a notice
    EXPECT_TRUE(help->browser()->toPlainText().contains(QStringLiteral("nicht vorhanden")));
    viewer_->DISPLAYTOPIC(QStringLiteral("3D_Auto.htm"));
    EXPECT_EQ(shown(QStringLiteral("MainHTML")), help);  // reused
    EXPECT_EQ(help->currentPage(), u"3D_Auto.htm");
    EXPECT_TRUE(help->browser()->toPlainText().contains(QStringLiteral("Massenmodell")));
    EXPECT_EQ(help->navigationTab(), 0);
    ASSERT_EQ(calls_.size(), 2u);
    EXPECT_EQ(calls_[1].target, winSys_ + QStringLiteral("marov5_mv.chm>MainHTML"));
    EXPECT_EQ(calls_[1].command, HH_DISPLAY_TOPIC);
    EXPECT_EQ(std::get<QString>(calls_[1].data), u"3D_Auto.htm");
    EXPECT_FALSE(help->source().contents().empty());
    EXPECT_EQ(help->source().contents()[0].name, u"Korvalin Marovelion 5");
    // A set size and a round of events let the window lay itself out before the picture is taken.
    help->resize(860, 520);
    QApplication::processEvents();
    platform::gui::saveScreenshot(help, QStringLiteral("help-3D_Auto"));
}

TEST_F(HelpViewer, RequestPrefixesChooseLookupAndWindowType) {
    viewer_->SETSHTMLPATH(QStringLiteral(""));
    struct Case {
        const char* request;
        bool small;
        int command;  // -1: nothing
        const char* target;
        const char* page;  // shown afterwards, "" for none
    };
    // Topic and context calls name the window type in the target; look-ups leave it out there and
    // carry it in the link record. "ID_20abc" shows that text after the number is ignored. The
    // last three rows have no argument, an unknown prefix and too few characters.
    const Case cases[] = {
        {"FI_projekte.htm", false, HH_DISPLAY_TOPIC, "marov5_mv.chm>MainHTML", "projekte.htm"},
        {"fi_support.htm", true, HH_DISPLAY_TOPIC, "marov5_mv.chm>SmallWin", "support.htm"},
        {"id_12", false, HH_HELP_CONTEXT, "marov5_mv.chm>MainHTML", "3D_Auto.htm"},
        {"ID_20abc", true, HH_HELP_CONTEXT, "marov5_mv.chm>SmallWin", "online_update.htm"},
        {"KL_Servicepack", false, HH_KEYWORD_LOOKUP, "marov5_mv.chm", "online_update.htm"},
        {"kl_planzeichen", true, HH_KEYWORD_LOOKUP, "marov5_mv.chm", "objektkatalog.htm"},
        {"AL_Massenmodell", false, HH_ALINK_LOOKUP, "marov5_mv.chm", "3D_Auto.htm"},
        {"Al_Projekt", true, HH_ALINK_LOOKUP, "marov5_mv.chm", "projekte.htm"},
        {"FI_", false, -1, "", ""},
        {"XY_projekte.htm", false, -1, "", ""},
        {"ab", false, -1, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        calls_.clear();
        viewer_->HHREQUEST(QString::fromLatin1(c.request), c.small);
        if (c.command < 0) {
            EXPECT_TRUE(calls_.empty());
            continue;
        }
        ASSERT_EQ(calls_.size(), 1u);
        EXPECT_EQ(calls_[0].command, c.command);
        EXPECT_EQ(calls_[0].target, winSys_ + QString::fromLatin1(c.target));
        const QString type = c.small ? QStringLiteral("SmallWin") : QStringLiteral("MainHTML");
        if (const auto* link = std::get_if<HH_AKLINK>(&calls_[0].data)) {
            EXPECT_EQ(link->pszWindow, type);
            EXPECT_EQ(link->cbStruct, 32);
            // The small-window flag also switches to the failure-message variant.
            EXPECT_EQ(link->fIndexOnFail, !c.small);
            EXPECT_EQ(link->pszKeywords, QString::fromLatin1(c.request).mid(3));
        }
        if (c.command == HH_HELP_CONTEXT) {
            // Takes two characters after the prefix, so context numbers in the table need exactly
            // two digits: "ID_20abc" gives 20.
            EXPECT_EQ(std::get<int>(calls_[0].data), QString::fromLatin1(c.request).mid(3, 2).toInt());
        }
        HtmlHelpWindow* help = shown(type);
        ASSERT_NE(help, nullptr);
        EXPECT_EQ(help->currentPage(), QString::fromLatin1(c.page));
        // A negative tab number is expected exactly for the small window, 0 or more for the main
        // one.
        EXPECT_EQ(help->navigationTab() < 0, c.small);
    }
}

TEST_F(HelpViewer, LookupFailuresShowTheIndexOrTheMessage) {
    ModalScript script;
    // The plain look-up leaves fIndexOnFail on, so a miss opens the main window on tab 1, the
    // index, and asks for no message box.
    viewer_->CONTEXTFROMKEYWORD(QStringLiteral("Gibtsnicht"));
    HtmlHelpWindow* help = shown(QStringLiteral("MainHTML"));
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->navigationTab(), 1);
    EXPECT_TRUE(script.requests().empty());

    // The ERR variants give null and a message instead. The window of the first look-up is still
    // open, so the return value has to show the failure.
    EXPECT_EQ(viewer_->CONTEXTFROMKEYWORDERR(QStringLiteral("Gibtsnicht")), nullptr);
    EXPECT_EQ(viewer_->CONTEXTFROMALINKERRMSG(QStringLiteral("Nix")), nullptr);
    const auto boxes = script.requests(ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, u"Keyword not found");
    EXPECT_EQ(boxes[0].text, u"There is some mistake in this Keyword Gibtsnicht");
    EXPECT_EQ(boxes[1].caption, u"ALink search : Not found");
    EXPECT_EQ(boxes[1].text, u"There is some mistake in this ALink name: Nix");
}

TEST_F(HelpViewer, SettersDefaultTopicAndMissingFile) {
    // Both default arguments are null strings, which the setters ignore: window type and path stay
    // as constructed.
    viewer_->SETSWINFULLPANE();
    viewer_->SETSCHMPATH();
    EXPECT_EQ(viewer_->mainTarget(), winSys_ + QStringLiteral("marov5_mv.chm>MainHTML"));
    viewer_->SETSWINFULLPANE(QStringLiteral("Gross"));
    EXPECT_EQ(viewer_->mainTarget(), winSys_ + QStringLiteral("marov5_mv.chm>Gross"));
    viewer_->SETSWINSINGLEPANE(QStringLiteral("Klein"));
    EXPECT_EQ(viewer_->smallTarget(), winSys_ + QStringLiteral("marov5_mv.chm>Klein"));

    // No topic: the help file's default topic.
    ASSERT_NE(viewer_->DISPLAYTOPIC(), nullptr);
    // "index.htm" is the first name defaultPage() tries. The null topic is sent as monostate, not
    // as an empty string.
    EXPECT_EQ(shown(QStringLiteral("Gross"))->currentPage(), u"index.htm");
    EXPECT_TRUE(std::holds_alternative<std::monostate>(calls_.back().data));

    // Links inside the page stay in the window.
    HtmlHelpWindow* help = shown(QStringLiteral("Gross"));
    // Emitting the signal stands for a click on a relative link.
    emit help->browser()->anchorClicked(QUrl(QStringLiteral("projekte.htm")));
    EXPECT_EQ(help->currentPage(), u"projekte.htm");

    // The topic path is put before the topic as it stands, so it needs its own slash. Only the
    // data sent is checked, not whether the page exists.
    viewer_->SETSHTMLPATH(QStringLiteral("unter/"));
    viewer_->DISPLAYTOPIC(QStringLiteral("x.htm"));
    EXPECT_EQ(std::get<QString>(calls_.back().data), u"unter/x.htm");

    viewer_->SETSCHMFILE(QStringLiteral("fehlt.chm"));
    EXPECT_EQ(viewer_->DISPLAYTOPIC(QStringLiteral("index.htm")), nullptr);
    // A file that is no compiled help shows nothing.
    QFile bad(sys_ + QStringLiteral("/kaputt.chm"));
    // Since a file of this name exists, open() tries it as compiled help only and does not look
    // for a folder.
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("keine Hilfedatei");
    bad.close();
    viewer_->SETSCHMFILE(QStringLiteral("kaputt.chm"));
    EXPECT_EQ(viewer_->DISPLAYTOPIC(QStringLiteral("index.htm")), nullptr);
}

// The objects "A & B", "C" and "E" stand at list depths 1, 2 and 1, hence levels 0, 1 and 0. "C"
// has two Local params: its entry keeps the first, its keyword record both. "E" has none and
// becomes a heading. Keywords stay in file order here, since load() does the sorting.
TEST(HelpSitemap, NestingAndKeywords) {
    const QString hhc = QStringLiteral(
        "<UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"A &amp; B\">"
        "<param name=\"Local\" value=\"a.htm\"></OBJECT><UL><LI><OBJECT type=\"text/sitemap\">"
        "<param name=\"Name\" value=\"C\"><param name=\"Local\" value=\"c.htm\"><param name=\"Local\" value=\"d.htm\">"
        "</OBJECT></UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"E\"></OBJECT></UL>");
    std::vector<HelpKeyword> keywords;
    const auto entries = ParseSitemap(hhc, &keywords);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, u"A & B");
    EXPECT_EQ(entries[0].level, 0);
    EXPECT_EQ(entries[1].level, 1);
    EXPECT_EQ(entries[1].page, u"c.htm");
    EXPECT_EQ(entries[2].level, 0);
    EXPECT_TRUE(entries[2].page.isEmpty());
    ASSERT_EQ(keywords.size(), 3u);
    EXPECT_EQ(keywords[1].pages, (QStringList{QStringLiteral("c.htm"), QStringLiteral("d.htm")}));
}

}  // namespace

// Compiled help files from elsewhere: the shipped help compiled (the fuzz seeds) opens with its pages; one
// whose directory's listing chain leads back to its own chunk is refused at once instead of being listed for
// ever, and one that chmlib cannot decompress gives no page instead of ending the program.
TEST(HelpCompiledFile, AFileFromElsewhereOpensOrIsRefused) {
    const QString corpus = testing_env::sourceDir() + QStringLiteral("/app/core/help/fuzz/help_file_corpus/");
    const QString file = testing_env::scratchDir() + QStringLiteral("/HILFE.chm");
    ASSERT_TRUE(QFile::copy(corpus + QStringLiteral("chm_marov5_mv"), file));
    const std::unique_ptr<HelpSource> good = HelpSource::open(file);
    ASSERT_NE(good, nullptr);
    const QString start = good->defaultPage();
    ASSERT_FALSE(start.isEmpty());
    // A "<" in the bytes shows that the page's content came through, not only its name.
    EXPECT_TRUE(good->read(start).contains("<"));
    EXPECT_FALSE(good->contents().empty());

    // Removed first because QFile::copy() fails on an existing target.
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QFile::copy(corpus + QStringLiteral("chm_listing_loop"), file));
    EXPECT_EQ(HelpSource::open(file), nullptr);

    // A compressed section of block length zero, which chmlib would divide by, of some gigabytes, which it
    // would allocate, or of a window LZX does not have, for which it has no decoder: its pages read as missing.
    for (const char* seed : {"chm_zero_block_length", "chm_huge_block_length", "chm_window_out_of_range"}) {
        SCOPED_TRACE(seed);
        ASSERT_TRUE(QFile::remove(file));
        ASSERT_TRUE(QFile::copy(corpus + QLatin1String(seed), file));
        // Ends with each round, which closes the file before the next seed takes its name.
        const std::unique_ptr<HelpSource> source = HelpSource::open(file);
        ASSERT_NE(source, nullptr);
        // Page names come from the listing, not from page contents, so a default page is found
        // although read() then gives empty bytes for it.
        ASSERT_FALSE(source->defaultPage().isEmpty());
        EXPECT_TRUE(source->read(source->defaultPage()).isEmpty());
    }
}
