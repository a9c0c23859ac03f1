// The project directories: proposals, the checks of names and paths, and their creation.
#include "app/projects/project_paths.h"

#include "app/core/startup/globals.h"
#include "app/core/startup/settings_keys.h"
#include "lib/registry_functions.h"
#include "platform/fs/path_map.h"
#include "platform/testing/scoped_env.h"
#include "platform/testing/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

using namespace marovelion;

namespace {

// Gives each test a scratch directory in two spellings: root as the host path that Qt's directory
// classes read, base as the Windows path handed to the functions under test. base itself is not
// created here, so "Projekte" appears in tree() only once a test or MAKEPROJEKTPATHS has made it.
class ProjectPaths : public ::testing::Test {
protected:
    void SetUp() override {
        root = testing_env::freshDir(QStringLiteral("Laufwerk"));
        // Without a scratch directory the tests would make and list directories somewhere else, so
        // the test stops here.
        ASSERT_FALSE(root.isEmpty());
        base = platform::fs::windowsPath(root) + QStringLiteral("\\Projekte\\");
    }
    // Every directory below the scratch root, as paths relative to it.
    QStringList tree() const {
        QStringList dirs;
        QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) dirs << QDir(root).relativeFilePath(it.next());
        // QDirIterator promises no order; sorting lets the tests compare the whole list with a
        // literal one. The entries use "/" whatever the platform.
        dirs.sort();
        return dirs;
    }
    QString root;
    QString base;
};

TEST_F(ProjectPaths, ProposalsFollowTheDrawingsDirectory) {
    // Trailing blanks of the name go, while the leading one in the next case stays part of the
    // directory name. The base gives the same result with and without its closing backslash.
    EXPECT_EQ(proposedDrawingsDirectory(QStringLiteral("D:\\Projekte\\"), QStringLiteral("Nord  ")),
              QStringLiteral("D:\\Projekte\\Nord\\CAD"));
    EXPECT_EQ(proposedDrawingsDirectory(QStringLiteral("D:\\Projekte"), QStringLiteral(" Nord")),
              QStringLiteral("D:\\Projekte\\ Nord\\CAD"));
    // The first two rows follow the wizard's chain, each result being the next row's input. The
    // other three come back unchanged: "cad" differs in case, a closing backslash leaves an empty
    // last component, and "Nord" has no backslash to cut at.
    const struct {
        const char* from;
        const char* word;
        const char* suffix;
        const char* want;
    } cases[] = {{"D:\\Projekte\\Nord\\CAD", "CAD", "\\SACHDAT", "D:\\Projekte\\Nord\\SACHDAT"},
                 {"D:\\Projekte\\Nord\\SACHDAT", "SACHDAT", "\\TEXTE", "D:\\Projekte\\Nord\\TEXTE"},
                 {"D:\\Projekte\\Nord\\cad", "CAD", "\\SACHDAT", "D:\\Projekte\\Nord\\cad"},
                 {"D:\\Projekte\\Nord\\CAD\\", "CAD", "\\SACHDAT", "D:\\Projekte\\Nord\\CAD\\"},
                 {"Nord", "CAD", "\\SACHDAT", "Nord"}};
    for (const auto& c : cases)
        EXPECT_EQ(siblingProposal(QString::fromUtf8(c.from), QString::fromUtf8(c.word), QString::fromUtf8(c.suffix)),
                  QString::fromUtf8(c.want))
            << c.from;
}

// Without a base folder in the preferences the proposal lies in the user's home, never at the
// root of the start drive.
TEST_F(ProjectPaths, TheBaseComesFromThePreferencesElseTheHome) {
    const QString home = testing_env::freshDir(QStringLiteral("heim"));
    const testing_env::ScopedEnv homeBack("HOME", QFile::encodeName(home));
    // The start drive differs from the expected base, so a proposal that fell back to its root
    // would fail the comparison.
    gcStartDrive = QStringLiteral("Z:\\");
    // Has to come before the write below: it expects the fallback that applies while no
    // PROJEKT_PFAD is stored.
    EXPECT_EQ(projectBaseDirectory(), platform::fs::windowsPath(home) + QStringLiteral("\\Projekte\\"));
    ASSERT_TRUE(
        RegistryWrite(QStringLiteral("CU"), kExtrasKey, QStringLiteral("PROJEKT_PFAD"), QStringLiteral("D:\\Planung")));
    // Stored without a closing backslash and answered with one, which the callers that append a
    // name rely on.
    EXPECT_EQ(projectBaseDirectory(), QStringLiteral("D:\\Planung\\"));
}

// The preferences store an emptied field as "\": that is no base, and no project is proposed at
// the root of the current drive.
TEST_F(ProjectPaths, AnEmptiedBaseInThePreferencesIsNoBase) {
    const QString home = testing_env::freshDir(QStringLiteral("heim"));
    const testing_env::ScopedEnv homeBack("HOME", QFile::encodeName(home));
    gcStartDrive = QStringLiteral("Z:\\");
    const QString fallback = platform::fs::windowsPath(home) + QStringLiteral("\\Projekte\\");
    // Backslashes and blanks alone count as emptied, whether one, two or padded. A drive root such
    // as "D:\" is a real choice and stays, and blanks around a real path are dropped.
    const struct {
        const char* stored;
        const char* want;  // empty: the fallback in the home
    } cases[] = {{"\\", ""},
                 {"", ""},
                 {"   ", ""},
                 {" \\ ", ""},
                 {"\\\\", ""},
                 {"D:\\", "D:\\"},
                 {" D:\\Planung\\ ", "D:\\Planung\\"}};
    for (const auto& c : cases) {
        // Each round overwrites the value of the round before, so the rows don't depend on their
        // order.
        ASSERT_TRUE(RegistryWrite(QStringLiteral("CU"), kExtrasKey, QStringLiteral("PROJEKT_PFAD"),
                                  QString::fromUtf8(c.stored)));
        const QString want = *c.want ? QString::fromUtf8(c.want) : fallback;
        EXPECT_EQ(projectBaseDirectory(), want) << '"' << c.stored << '"';
        // Checks the base in use as well: "D:\" has to give "D:\Nord\CAD", with neither a missing
        // nor a doubled backslash.
        EXPECT_EQ(proposedDrawingsDirectory(projectBaseDirectory(), QStringLiteral("Nord")),
                  want + QStringLiteral("Nord\\CAD"))
            << '"' << c.stored << '"';
    }
}

TEST_F(ProjectPaths, NamesADirectoryCannotHoldAreRefusedWithAGermanText) {
    // "a.b" beside "ende." shows that only a dot at the end counts, and "tab\there" holds a real
    // tab, refused as a control character. The last row passes because the euro sign and the
    // typographic quotes have bytes in Windows-1252 and are not the plain quote that is forbidden.
    const struct {
        const char* name;
        bool ok;
    } cases[] = {{"Nord", true},
                 {" Nord Ost ", true},
                 {"Müller-Weg 3", true},
                 {"a.b", true},
                 {"..", false},
                 {".", false},
                 {"..\\..\\etc", false},
                 {"Nord/Ost", false},
                 {"Nord\\Ost", false},
                 {"C:", false},
                 {"was?", false},
                 {"a*b", false},
                 {"\"x\"", false},
                 {"<a>", false},
                 {"a|b", false},
                 {"ende.", false},
                 {"tab\there", false},
                 {"", false},
                 {"   ", false},
                 // The register stores Windows-1252: a name it cannot hold would open nothing.
                 {"Łódź Süd", false},
                 {"Praha č. 5", false},
                 {"Жуковка", false},
                 {"Nord → Süd", false},
                 {"Straße € „Süd“", true}};
    for (const auto& c : cases) {
        const platform::Status s = checkProjectName(QString::fromUtf8(c.name));
        EXPECT_EQ(s.ok(), c.ok) << c.name;
        if (!c.ok) EXPECT_FALSE(s.message().isEmpty()) << c.name;
    }
    EXPECT_TRUE(checkProjectName(QStringLiteral("Nord/Ost")).message().contains(QStringLiteral("Verzeichnisname")));
    // The message names the first character that cannot be stored: "Ł" comes before "ź", and "ó"
    // has a byte in Windows-1252.
    EXPECT_TRUE(checkProjectName(QString::fromUtf16(u"Łódź Süd")).message().contains(QString::fromUtf16(u"\"Ł\"")));
    // The directories derived from a name, or typed, are checked the same way.
    EXPECT_FALSE(checkDirectoryPath(QString::fromUtf16(u"Z:\\Projekte\\Łódź\\CAD")).ok());
    // The check reads only the text, so neither the drive nor the directories have to exist.
    EXPECT_TRUE(checkDirectoryPath(QString::fromUtf16(u"Z:\\Projekte\\Müller\\CAD")).ok());
}

// A refusal says what is wrong and nothing else: a name or a path the register cannot store is
// refused for its character, without the directory sentence and its list of characters it does
// not hold; a name that cannot be a directory gets that sentence.
TEST_F(ProjectPaths, EachRefusalSaysWhatIsWrongAndNothingElse) {
    // Each row pairs words the message must contain with words that belong to the other kind of
    // refusal. path chooses the function: true for checkDirectoryPath, false for checkProjectName.
    // The first two rows use one name to test both halves of its message, the reason and the
    // permitted character set.
    const struct {
        const char16_t* typed;
        bool path;
        const char16_t* says;
        const char16_t* never;
    } cases[] = {
        {u"Łódź Süd", false,
         u"Der Projektname \"Łódź Süd\" enthält das Zeichen \"Ł\", das die Projekttabelle nicht speichern kann!",
         u"Verzeichnis"},
        {u"Łódź Süd", false, u"Windows-1252", u"Nicht erlaubt"},
        {u"Z:\\Projekte\\Łódź\\CAD", true,
         u"Das Verzeichnis \"Z:\\Projekte\\Łódź\\CAD\" enthält das Zeichen \"Ł\", das die Projekttabelle nicht "
         u"speichern kann!",
         u"angelegt"},
        {u"Nord/Ost", false, u"Der Projektname \"Nord/Ost\" enthält das Zeichen / und kann kein Verzeichnisname sein!",
         u"Projekttabelle"},
        {u"Z:\\Projekte\\a|b", true, u"Das Verzeichnis \"Z:\\Projekte\\a|b\" kann nicht angelegt werden: \"a|b\"",
         u"Projekttabelle"},
    };
    for (const auto& c : cases) {
        const QString typed = QString::fromUtf16(c.typed);
        SCOPED_TRACE(typed.toStdString());
        const platform::Status s = c.path ? checkDirectoryPath(typed) : checkProjectName(typed);
        // Ends the test at a text that was accepted, since there is no refusal message to compare.
        ASSERT_FALSE(s.ok());
        EXPECT_TRUE(s.message().contains(QString::fromUtf16(c.says))) << s.message().toStdString();
        EXPECT_FALSE(s.message().contains(QString::fromUtf16(c.never))) << s.message().toStdString();
    }
}

TEST_F(ProjectPaths, EveryLevelOfEveryPathIsMadeParentsFirstAndExistingOnesAreUsed) {
    // "alt" lies below a directory that is also asked for; finding it in the tree afterwards shows
    // that the existing CAD was used and not made anew.
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("Projekte/Nord/CAD/alt")));
    const QString cad = base + QStringLiteral("Nord\\CAD\\");
    // Covers a path given twice, one without a closing backslash, and one with three missing
    // levels below Nord, which can only succeed if the parents are made first.
    const QStringList paths{cad,
                            base + QStringLiteral("Nord\\TEXTE\\"),
                            cad,
                            base + QStringLiteral("Nord\\SACHDAT"),
                            base + QStringLiteral("Nord\\TABELLEN\\"),
                            base + QStringLiteral("Nord\\MULTIMEDIA\\Bilder\\2026\\")};
    const platform::Status s = MAKEPROJEKTPATHS(paths);
    EXPECT_TRUE(s.ok()) << s.message().toStdString();
    // Compares the whole tree, so a directory too many fails as surely as a missing one. The list
    // is in the sorted order that tree() returns.
    EXPECT_EQ(tree(), (QStringList{"Projekte", "Projekte/Nord", "Projekte/Nord/CAD", "Projekte/Nord/CAD/alt",
                                   "Projekte/Nord/MULTIMEDIA", "Projekte/Nord/MULTIMEDIA/Bilder",
                                   "Projekte/Nord/MULTIMEDIA/Bilder/2026", "Projekte/Nord/SACHDAT",
                                   "Projekte/Nord/TABELLEN", "Projekte/Nord/TEXTE"}));
}

TEST_F(ProjectPaths, APathThatFailsTheCheckCreatesNothingAtAll) {
    // Each list starts with a path that passes, so making directories while still checking would
    // leave Nord\CAD behind. The second path fails for a ".." step, for a "?" and for having no
    // drive letter.
    const QStringList bad[] = {
        {base + QStringLiteral("Nord\\CAD\\"), base + QStringLiteral("Nord\\..\\..\\Fremd\\")},
        {base + QStringLiteral("Nord\\CAD\\"), base + QStringLiteral("No?rd\\")},
        {base + QStringLiteral("Nord\\CAD\\"), QStringLiteral("\\\\server\\freigabe\\.\\x\\")},
    };
    for (const QStringList& paths : bad) {
        const platform::Status s = MAKEPROJEKTPATHS(paths);
        EXPECT_FALSE(s.ok()) << paths.join(u' ').toStdString();
        // The refusals of checkDirectoryPath share this beginning, which shows that the answer
        // came from the check.
        EXPECT_TRUE(s.message().startsWith(QStringLiteral("Das Verzeichnis"))) << s.message().toStdString();
        // Also keeps the rounds independent, as they share one scratch directory: the next one
        // starts from an empty tree.
        EXPECT_TRUE(tree().isEmpty()) << tree().join(u' ').toStdString();
    }
}

TEST_F(ProjectPaths, AMissingDriveCreatesNothingAndOtherPathsStillComeIntoBeing) {
    // The path that cannot be made stands first. Its failure ends only the work on its own levels,
    // so TEXTE is still made, and the success of the second path must not replace the failure in
    // the answer.
    const platform::Status s =
        MAKEPROJEKTPATHS({QStringLiteral("Q:\\Projekte\\Nord\\CAD\\"), base + QStringLiteral("Nord\\TEXTE\\")});
    EXPECT_FALSE(s.ok());
    EXPECT_EQ(tree(), (QStringList{"Projekte", "Projekte/Nord", "Projekte/Nord/TEXTE"}));
}

}  // namespace
