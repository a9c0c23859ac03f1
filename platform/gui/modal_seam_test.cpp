#include "platform/gui/modal_seam.h"
#include "platform/gui/save_dialog_suffix.h"

#include "platform/testing/test_env.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QTextLayout>

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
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
    struct Case {
        unsigned style;
        int expected;
    } cases[] = {{MB_OK, IDOK},
                 {MB_OKCANCEL, IDCANCEL},
                 {MB_YESNO, IDNO},
                 {MB_YESNOCANCEL, IDCANCEL},
                 {MB_RETRYCANCEL, IDCANCEL},
                 {MB_ABORTRETRYIGNORE, IDABORT}};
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
    FileDialogResult r =
        ModalSeam::instance().saveFile(nullptr, "Export", "C:\\", {{"Zip-Archiv", "*.zip"}, {"Text", "*.txt"}});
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
    script.pushDialog([&](QDialog* d) {
        sawVisible = d->isVisible();
        d->done(7);
    });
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
TEST(SaveDialogSuffix, FollowsTheChosenTypeOfASingleMask) {
    const std::vector<FileFilter> filters = {
        {"Excel-Arbeitsmappe", "*.xlsx"}, {"Datenbank", "*.dbf;*.DBF"}, {"Alle", "*.*"}};
    QFileDialog dialog(nullptr, "Speichern", testing_env::scratchDir());
    dialog.setNameFilters({"Excel-Arbeitsmappe (*.xlsx)", "Datenbank (*.dbf *.DBF)", "Alle (*.*)"});
    followTypeSuffix(dialog, filters, 1);
    EXPECT_EQ(dialog.defaultSuffix(), "xlsx");
    emit dialog.filterSelected(dialog.nameFilters()[1]);
    EXPECT_EQ(dialog.defaultSuffix(), "");
    emit dialog.filterSelected(dialog.nameFilters()[2]);
    EXPECT_EQ(dialog.defaultSuffix(), "");
    emit dialog.filterSelected(dialog.nameFilters()[0]);
    EXPECT_EQ(dialog.defaultSuffix(), "xlsx");
    QFileDialog second(nullptr, "Speichern", testing_env::scratchDir());
    second.setNameFilters({"Excel-Arbeitsmappe (*.xlsx)", "Datenbank (*.dbf *.DBF)"});
    followTypeSuffix(second, filters, 2);
    EXPECT_EQ(second.defaultSuffix(), "");
}

// A filter's name that shows its masks already is not given them a second time ("Excel-Arbeitsmappe
// (*.xlsx) (*.xlsx)"); one without them gets them, several masks separated by blanks.
TEST(ModalSeamFilters, EachNameShowsItsMasksOnce) {
    EXPECT_EQ(QtFileFilter({{"Excel-Arbeitsmappe (*.xlsx)", "*.xlsx"}}), "Excel-Arbeitsmappe (*.xlsx)");
    EXPECT_EQ(QtFileFilter({{"Zip-Archiv", "*.zip"}, {"Datenbank", "*.dbf;*.DBF"}}),
              "Zip-Archiv (*.zip);;Datenbank (*.dbf *.DBF)");
    EXPECT_EQ(QtFileFilter({{"Datenbank (*.dbf *.DBF)", "*.dbf;*.DBF"}}), "Datenbank (*.dbf *.DBF)");
    // Masks in the name that are not the filter's own: the filter's masks decide.
    EXPECT_EQ(QtFileFilter({{"Bilder (*.bmp)", "*.bmp;*.jpg"}}), "Bilder (*.bmp) (*.bmp *.jpg)");
}

// A box that names a path breaks its lines between words, never after the path's drive ("Z:" at
// the end of one line and the rest of the path on the next); what was asked stays as it is.
TEST(ModalSeamBoxText, APathIsNotBrokenAfterItsDrive) {
    const QString text = QStringLiteral(
        "Senden Sie folgende Dateien als Anhang mit:\r\nZ:\\HOME\\ANNA\\KORVALIN\\DBK\\"
        "GENERROR.LOG und Z:\\HOME\\ANNA\\KORVALIN\\USR\\FEHLER.TXT");
    const QString shown = MessageTextAsShown(text);
    EXPECT_EQ(QString(shown).remove(QChar(0x2060)), text);
    const auto lineEnds = [](const QString& laidOut, qreal width) {
        QTextLayout layout(laidOut, QFont());
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        QStringList ends;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            ends << laidOut.mid(line.textStart(), line.textLength()).trimmed().right(2);
        }
        layout.endLayout();
        return ends;
    };
    // Narrower than a path: the layout breaks where it may.
    const qreal width = QFontMetricsF(QFont()).horizontalAdvance(QStringLiteral("Z:\\HOME\\ANNA"));
    EXPECT_TRUE(lineEnds(text, width).contains(QStringLiteral("Z:"))) << "the fault this guards against";
    EXPECT_FALSE(lineEnds(shown, width).contains(QStringLiteral("Z:")))
        << lineEnds(shown, width).join(u'|').toStdString();
    EXPECT_FALSE(lineEnds(shown, width).contains(QStringLiteral("Z:") + QChar(0x2060)));
}
