/*
 * Tests the export choice without a user: a ModalScript queues the answers to dialogs and boxes
 * and records the requests, while real files in a fresh directory decide what exists. Each test
 * builds its script, calls chooseExportTarget and then checks the result together with the number
 * and wording of the requests. The queued answers must stand in the order in which the loop asks.
 * Files are written under the native path, but choices and results use the Windows form.
 */
#include "app/core/common/export_target.h"

#include "platform/fs/path_map.h"
#include "platform/gui/modal_seam.h"
#include "platform/testing/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <limits>

using namespace marovelion;
using namespace platform::gui;

namespace {

// Gives each test an empty folder and a choice whose optional callbacks are unset except for the
// suffix; tests add the others as they need them.
struct ExportTargetFixture : ::testing::Test {
    void SetUp() override {
        dir = testing_env::freshDir(QStringLiteral("out"));
        // The trailing backslash lets the tests append a bare file name.
        windowsDir = platform::fs::windowsPath(dir) + u'\\';
        choice.dialogCaption = QStringLiteral("Dialog");
        choice.questionCaption = QStringLiteral("Frage");
        choice.spaceCaption = QStringLiteral("Platz");
        choice.proposedName = QStringLiteral("A.FED");
        choice.filters = {{QStringLiteral("Archiv"), QStringLiteral("*.FED")},
                          {QStringLiteral("Kopie"), QStringLiteral("*.FED")}};
        // "Neu" becomes "Neu.FED", while "Alt.FED" stays as it is and doesn't get a second suffix.
        choice.withSuffix = [](const QString& f) {
            return f.endsWith(QLatin1String(".FED")) ? f : f + QStringLiteral(".FED");
        };
    }
    QString dir, windowsDir;
    ExportTargetChoice choice;
};

TEST_F(ExportTargetFixture, TheChosenNameGetsItsSuffixAndAFreshFileIsNotAskedAbout) {
    ModalScript script;
    // Filter 2 differs from the default of 1, so the check below proves that the dialog's filter
    // reaches the target.
    script.push(ModalAnswer::file(windowsDir + QStringLiteral("Neu"), 2));
    const ExportTarget target = chooseExportTarget(choice);
    EXPECT_EQ(target.file, windowsDir + QStringLiteral("Neu.FED"));
    EXPECT_EQ(target.filterIndex, 2);
    EXPECT_FALSE(target.replaceAgreed);
    const auto dialogs = script.requests(ModalKind::SaveFile);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].caption, QStringLiteral("Dialog"));
    EXPECT_EQ(dialogs[0].initialPath, QStringLiteral("A.FED"));
    EXPECT_TRUE(script.requests(ModalKind::MessageBox).empty());
}

TEST_F(ExportTargetFixture, AnExistingFileIsReplacedOnlyAfterYesNoAsksAgainAndCancelEnds) {
    ASSERT_TRUE(testing_env::writeFile(dir + QStringLiteral("/Alt.FED"), "alt"));
    const struct {
        const char* name;
        int answer;
        bool chosen;
    } cases[] = {{"Yes", IDYES, true}, {"No", IDNO, false}, {"Cancel", IDCANCEL, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModalScript script;
        script.push(ModalAnswer::file(windowsDir + QStringLiteral("Alt.FED"))).pushButton(c.answer);
        // Only the No case uses this answer: its dialog comes a second time and has to be
        // cancelled, or the loop would go on. Yes and Cancel end after the first dialog.
        script.push(ModalAnswer::cancelled(ModalKind::SaveFile));
        const ExportTarget target = chooseExportTarget(choice);
        EXPECT_EQ(target.file, c.chosen ? windowsDir + QStringLiteral("Alt.FED") : QString());
        EXPECT_EQ(target.replaceAgreed, c.chosen);
        EXPECT_EQ(script.requests(ModalKind::SaveFile).size(), c.answer == IDNO ? 2u : 1u);
        const auto boxes = script.requests(ModalKind::MessageBox);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, QStringLiteral("Frage"));
        EXPECT_EQ(boxes[0].text, QStringLiteral("Dieser Ordner enthält bereits eine Datei namens ") + windowsDir +
                                     QStringLiteral("Alt.FED.\r\nSoll die vorhandene Datei ersetzt werden?"));
        // The whole style is compared, so the test also holds No as the default button.
        EXPECT_EQ(boxes[0].style, unsigned(MB_YESNOCANCEL | MB_DEFBUTTON2 | MB_ICONEXCLAMATION));
    }
}

TEST_F(ExportTargetFixture, AVolumeWithoutRoomAsksForAnotherOne) {
    // No volume has this many bytes free, so the space question comes on any machine whose free
    // space can be read.
    choice.neededBytes = std::numeric_limits<qint64>::max();
    for (int answer : {IDYES, IDNO}) {
        SCOPED_TRACE(answer);
        ModalScript script;
        script.push(ModalAnswer::file(windowsDir + QStringLiteral("Voll"))).pushButton(answer);
        script.push(ModalAnswer::cancelled(ModalKind::SaveFile));
        // Both answers end with nothing chosen, Yes by way of the cancelled second dialog and No
        // at once; only the number of dialogs tells them apart.
        EXPECT_EQ(chooseExportTarget(choice).file, QString());
        EXPECT_EQ(script.requests(ModalKind::SaveFile).size(), answer == IDYES ? 2u : 1u);
        const auto boxes = script.requests(ModalKind::MessageBox);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, QStringLiteral("Platz"));
        EXPECT_EQ(boxes[0].text, QStringLiteral("Auf dem gewählten Datenträger steht nicht genügend Speicherplatz zur "
                                                "Verfügung.\r\nWollen Sie einen anderen Datenträger wählen?"));
    }
    // The rule is also tested directly at both ends, and the free bytes must be above 0, as -1 for
    // unknown would pass as room.
    EXPECT_TRUE(hasRoomFor(windowsDir, 1));
    EXPECT_FALSE(hasRoomFor(windowsDir, std::numeric_limits<qint64>::max()));
    EXPECT_GT(freeBytes(windowsDir), 0);
}

// The first part refuses one name and accepts the next; the second shows that a missing source
// discards even a good name.
TEST_F(ExportTargetFixture, ARefusedNameIsSaidAndAskedAgainAndAGoneSourceEndsTheChoice) {
    choice.refusal = [](const QString& f, int) {
        return f.contains(QLatin1String("LIVE")) ? platform::Status::failure(QStringLiteral("Nicht dorthin."))
                                                 : platform::Status::success();
    };
    {
        ModalScript script;
        // The OK only closes the refusal box; its value is not looked at, and the dialog comes
        // again in any case.
        script.push(ModalAnswer::file(windowsDir + QStringLiteral("LIVE"))).pushButton(IDOK);
        script.push(ModalAnswer::file(windowsDir + QStringLiteral("Gut")));
        EXPECT_EQ(chooseExportTarget(choice).file, windowsDir + QStringLiteral("Gut.FED"));
        const auto boxes = script.requests(ModalKind::MessageBox);
        // One box in all: the refusal. "Gut.FED" does not exist yet, so no replace question
        // follows.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, QStringLiteral("Nicht dorthin."));
    }
    bool there = false;
    choice.sourceExists = [&there] { return there; };
    ModalScript script;
    script.push(ModalAnswer::file(windowsDir + QStringLiteral("Gut")));
    EXPECT_EQ(chooseExportTarget(choice).file, QString());
    // The source is checked only after the dialog, so the dialog has been shown once.
    EXPECT_EQ(script.requests(ModalKind::SaveFile).size(), 1u);
}

// An export killed between putting its memo and its table under the chosen name leaves the memo
// alone there. The next export into that folder finishes the cut-off one before it asks: the
// question names the whole export, not the lone memo, and no scratch file stays. A killed
// export that had not copied everything is undone and asks nothing.
TEST_F(ExportTargetFixture, WhatAKilledExportLeftIsSettledBeforeTheQuestion) {
    const struct {
        const char* what;
        bool copied;
    } cases[] = {{"cut off between its renames", true}, {"cut off during its copy", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The first case leaves the finished export behind, so the folder is emptied, hidden files
        // included, before the second.
        for (const QString& f : QDir(dir).entryList(QDir::Files | QDir::Hidden)) QFile::remove(dir + u'/' + f);
        // The journal lists the two final names; the line KOPIERT marks the copy as complete and
        // decides between finishing and undoing.
        const QByteArray journal = QByteArray("EXPK.FED\nEXPK.FPT\n") + (c.copied ? "KOPIERT\n" : "");
        ASSERT_TRUE(testing_env::writeFile(dir + QStringLiteral("/~KVEXP89ABCDEF.LCK"), journal));
        ASSERT_TRUE(testing_env::writeFile(dir + QStringLiteral("/~KVEXP89ABCDEF.FED"), "Tabelle"));
        // In the copied case the memo already has its final name and only the table still has its
        // scratch name; in the other case both files are scratch files.
        if (c.copied)
            ASSERT_TRUE(testing_env::writeFile(dir + QStringLiteral("/EXPK.FPT"), "Memo"));
        else
            ASSERT_TRUE(testing_env::writeFile(dir + QStringLiteral("/~KVEXP89ABCDEF.FPT"), "Memo"));
        // Looks for the table first and then for the memo: "EXPK.FED" loses its last four
        // characters and becomes "EXPK.FPT". Had the cut-off export not been finished first, the
        // question would name that memo.
        choice.existingFile = [](const QString& file, int) {
            for (const QString& f : {file, file.chopped(4) + QStringLiteral(".FPT")})
                if (const auto native = platform::fs::nativePath(f); native.ok() && QFile::exists(*native)) return f;
            return QString();
        };
        ModalScript script;
        // Cancel keeps the settled files as they are for the checks below. The undone case shows
        // no box and never takes this button.
        script.push(ModalAnswer::file(windowsDir + QStringLiteral("EXPK.FED"))).pushButton(IDCANCEL);
        (void)chooseExportTarget(choice);
        const auto boxes = script.requests(ModalKind::MessageBox);
        if (c.copied) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_TRUE(boxes[0].text.contains(windowsDir + QStringLiteral("EXPK.FED.")))
                << boxes[0].text.toStdString();
            // Exactly the table and the memo remain: the scratch table has been renamed and the
            // journal is gone.
            EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                      (QStringList{QStringLiteral("EXPK.FED"), QStringLiteral("EXPK.FPT")}));
        } else {
            EXPECT_TRUE(boxes.empty());
            // Undoing removes the journal and both scratch files, so nothing is left to ask about.
            EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList());
        }
    }
}

}  // namespace
