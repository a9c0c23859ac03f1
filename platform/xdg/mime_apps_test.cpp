// The desktop's applications by MIME type and by an address's scheme, from list files of a
// desktop of the case's own (the XDG directories pointed at scratch directories).
#include "platform/xdg/mime_apps.h"

#include "platform/testing/scoped_env.h"
#include "platform/testing/test_env.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>

namespace {

using testing_env::ScopedEnv;

// A desktop of its own: no directory of the machine's is read.
class OwnDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = testing_env::freshDir(QStringLiteral("desktop"));
        for (const char* d : {"/config", "/etc", "/data/applications", "/share/applications"})
            ASSERT_TRUE(QDir().mkpath(root_ + QLatin1String(d)));
        env_.push_back(std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", (root_ + "/config").toUtf8()));
        env_.push_back(std::make_unique<ScopedEnv>("XDG_CONFIG_DIRS", (root_ + "/etc").toUtf8()));
        env_.push_back(std::make_unique<ScopedEnv>("XDG_DATA_HOME", (root_ + "/data").toUtf8()));
        env_.push_back(std::make_unique<ScopedEnv>("XDG_DATA_DIRS", (root_ + "/share").toUtf8()));
    }
    void entry(const QString& id, const QString& exec) {
        ASSERT_TRUE(testing_env::writeFile(
            root_ + "/share/applications/" + id,
            ("[Desktop Entry]\nType=Application\nName=" + id + "\nExec=" + exec + "\n").toUtf8()));
    }
    void list(const QString& file, const QByteArray& text) { ASSERT_TRUE(testing_env::writeFile(root_ + file, text)); }

    QString root_;
    std::vector<std::unique_ptr<ScopedEnv>> env_;
};

TEST_F(OwnDesktop, ADesktopWithoutProgramsNamesNoneForAnyTypeOrAddress) {
    EXPECT_FALSE(platform::xdg::applicationForScheme(QStringLiteral("https")));
    EXPECT_FALSE(platform::xdg::applicationForScheme(QStringLiteral("mailto")));
    const auto none = platform::xdg::applicationForTypes({QStringLiteral("text/plain")});
    ASSERT_FALSE(none);
    EXPECT_EQ(none.message(), QStringLiteral("Für Dateien dieses Typs ist kein Programm eingetragen."));
    EXPECT_TRUE(platform::xdg::typesWithApplications().isEmpty());
}

// The defaults come before the caches, an entry that cannot be started is passed over, and a
// scheme is its handler type.
TEST_F(OwnDesktop, TheDefaultComesFirstAndAnEntryThatCannotStartIsPassedOver) {
    entry(QStringLiteral("browser.desktop"), QStringLiteral("true %u"));
    entry(QStringLiteral("other.desktop"), QStringLiteral("true %u"));
    entry(QStringLiteral("gone.desktop"), QStringLiteral("/kein/solches/programm %f"));
    entry(QStringLiteral("editor.desktop"), QStringLiteral("true %f"));
    list("/share/applications/mimeinfo.cache",
         "[MIME Cache]\nx-scheme-handler/https=other.desktop;\ntext/plain=gone.desktop;editor.desktop;\n"
         "application/x-gone=gone.desktop;\n");
    list("/config/mimeapps.list", "[Default Applications]\nx-scheme-handler/https=browser.desktop\n");
    const auto browser = platform::xdg::applicationForScheme(QStringLiteral("HTTPS"));
    ASSERT_TRUE(browser) << browser.message().toStdString();
    EXPECT_TRUE(browser->fileName().endsWith(QStringLiteral("/browser.desktop")));
    const auto editor = platform::xdg::applicationForTypes({QStringLiteral("text/plain")});
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->fileName().endsWith(QStringLiteral("/editor.desktop")));
    EXPECT_FALSE(platform::xdg::applicationForScheme(QStringLiteral("mailto")));
    EXPECT_EQ(platform::xdg::typesWithApplications(),
              QStringList({QStringLiteral("text/plain"), QStringLiteral("x-scheme-handler/https")}));
}

// An applications directory without its cache (no update-desktop-database ran) is read entry by
// entry: what an entry's "MimeType" names it opens, a hidden entry opens nothing; a directory
// with its cache is read from the cache alone.
TEST_F(OwnDesktop, WithoutACacheTheEntriesThemselvesAreRead) {
    const auto write = [&](const QString& file, const QByteArray& text) {
        ASSERT_TRUE(testing_env::writeFile(root_ + file, "[Desktop Entry]\nType=Application\n" + text));
    };
    write("/share/applications/vim.desktop", "Name=Vim\nExec=true %F\nMimeType=text/plain;text/x-c;\n");
    write("/share/applications/weg.desktop", "Name=Weg\nExec=true %F\nHidden=true\nMimeType=application/msword;\n");
    write("/data/applications/writer.desktop", "Name=Writer\nExec=true %U\nMimeType=application/msword;\n");
    list("/data/applications/mimeinfo.cache", "[MIME Cache]\n");
    const auto text = platform::xdg::applicationForTypes({QStringLiteral("text/plain")});
    ASSERT_TRUE(text) << text.message().toStdString();
    EXPECT_TRUE(text->fileName().endsWith(QStringLiteral("/vim.desktop")));
    // The user's directory has a cache that lists nothing: its entry is not read.
    EXPECT_FALSE(platform::xdg::applicationForTypes({QStringLiteral("application/msword")}));
    EXPECT_EQ(platform::xdg::typesWithApplications(),
              QStringList({QStringLiteral("text/plain"), QStringLiteral("text/x-c")}));
}

}  // namespace
