#include "platform/gui/modal_seam.h"

#include "platform/testing/test_env.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QTimer>
#include <QWidget>

using namespace platform::gui;

TEST(ModalSeam, ScriptedBoxesAnswerQueuedCodesAndRecordTheRequest) {
    ModalScript script;
    script.pushButton(IDYES).pushButton(IDNO);
    QWidget owner;
    EXPECT_EQ(QuestionBox(&owner, "Datensatz löschen", "Sicher?"), IDYES);
    EXPECT_EQ(QuestionBox(nullptr, "Datensatz löschen", "Sicher?"), IDNO);
    ASSERT_EQ(script.requests().size(), 2u);
    EXPECT_EQ(script.requests()[0].caption, "Datensatz löschen");
    EXPECT_EQ(script.requests()[0].owner, &owner);
    EXPECT_EQ(script.requests()[0].style, unsigned(MB_YESNO | MB_ICONQUESTION));
    EXPECT_FALSE(script.requests()[1].hadOwner);
    EXPECT_EQ(script.pending(), 0u);
}

TEST(ModalSeam, UnscriptedRequestsGetTheCancelAnswer) {
    ModalScript script;
    struct Case { unsigned style; int expected; } cases[] = {
        {MB_OK, IDOK}, {MB_OKCANCEL, IDCANCEL}, {MB_YESNO, IDNO}, {MB_YESNOCANCEL, IDCANCEL},
        {MB_RETRYCANCEL, IDCANCEL}, {MB_ABORTRETRYIGNORE, IDABORT}};
    for (const Case& c : cases)
        EXPECT_EQ(ModalSeam::instance().messageBox(nullptr, "T", "X", c.style), c.expected) << c.style;
    QString text = "vorher";
    EXPECT_FALSE(ModalSeam::instance().input(nullptr, "Eingabe", "Wert:", text));
    EXPECT_EQ(text, "vorher");
    EXPECT_TRUE(ModalSeam::instance().folder(nullptr, "Bitte Verzeichnis wählen").isEmpty());
    EXPECT_FALSE(script.requests().back().answered);
}

TEST(ModalSeam, AnswersAreMatchedByKind) {
    ModalScript script;
    script.push(ModalAnswer::folder("C:\\DATEN"));
    script.pushButton(IDOK);
    // The box takes the button although the folder answer was queued first.
    EXPECT_EQ(WarningBox(nullptr, "A", "B"), IDOK);
    EXPECT_EQ(ModalSeam::instance().folder(nullptr, "Wahl"), "C:\\DATEN");
    FileDialogResult none = ModalSeam::instance().openFile(nullptr, "Öffnen", "", {});
    EXPECT_FALSE(none.accepted);
    script.push(ModalAnswer::file("C:\\X.ZIP", 2));
    FileDialogResult r = ModalSeam::instance().saveFile(
        nullptr, "Export", "C:\\", {{"Zip-Archiv", "*.zip"}, {"Text", "*.txt"}});
    EXPECT_TRUE(r.accepted);
    EXPECT_EQ(r.files, QStringList{"C:\\X.ZIP"});
    EXPECT_EQ(r.filterIndex, 2);
    ASSERT_EQ(script.requests(ModalKind::SaveFile).size(), 1u);
    EXPECT_EQ(script.requests(ModalKind::SaveFile)[0].filters.size(), 2u);
}

TEST(ModalSeam, OwnDialogsRunTheirLoopAndAreDrivenByTheScript) {
    ModalScript script;
    QDialog dialog;
    dialog.setWindowTitle("Probe");
    bool sawVisible = false;
    script.pushDialog([&](QDialog* d) { sawVisible = d->isVisible(); d->done(7); });
    EXPECT_EQ(ModalSeam::instance().runDialog(&dialog), 7);
    EXPECT_TRUE(sawVisible);
    // Without a driver the dialog is cancelled, never left waiting.
    EXPECT_EQ(ModalSeam::instance().runDialog(&dialog), QDialog::Rejected);
    ASSERT_EQ(script.requests(ModalKind::Dialog).size(), 2u);
    EXPECT_EQ(script.requests(ModalKind::Dialog)[0].caption, "Probe");
}

TEST(ModalSeam, BeepsAreRecorded) {
    ModalScript script;
    ModalSeam::instance().beep(MB_ICONWARNING);
    ASSERT_EQ(script.requests(ModalKind::Beep).size(), 1u);
    EXPECT_EQ(script.requests(ModalKind::Beep)[0].style, unsigned(MB_ICONWARNING));
}

// A save dialog gives a name typed without its suffix the chosen type's suffix (so that its
// question about an existing file is about the file written); a type of several masks adds none.
TEST(ModalSeam, ASaveDialogAddsTheSuffixOfTheChosenType) {
    const std::vector<FileFilter> filters = {{"Excel-Arbeitsmappe (*.xlsx)", "*.xlsx"},
                                             {"Datenbank (*.dbf)", "*.dbf;*.DBF"}};
    struct Case { int filterIndex; const char* suffix; const char* file; };
    const Case cases[] = {{1, "xlsx", "plan.xlsx"}, {2, "", "plan"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filterIndex);
        QString seen = "-";
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            seen = dialog->defaultSuffix();
            dialog->selectFile(testing_env::scratchDir() + "/plan");
            QMetaObject::invokeMethod(dialog, "accept");
        });
        const FileDialogResult r = ModalSeam::instance().saveFile(nullptr, "Speichern", testing_env::scratchDir(), filters,
                                                                  c.filterIndex);
        EXPECT_EQ(seen, c.suffix);
        ASSERT_TRUE(r.accepted);
        ASSERT_EQ(r.files.size(), 1);
        EXPECT_TRUE(r.files[0].endsWith(QString("\\") + c.file, Qt::CaseInsensitive)) << qPrintable(r.files[0]);
    }
}
