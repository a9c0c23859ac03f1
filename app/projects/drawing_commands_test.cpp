// The drawing commands against the CAD simulator as a separate process.
#include "app/projects/drawing_commands.h"

#include "app/core/cad/acad_sim_test_support.h"
#include "app/core/startup/globals.h"
#include "app/projects/project_files.h"
#include "lib/dwg_preview.h"
#include "lib/registry_functions.h"
#include "platform/gui/modal_seam.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace marovelion::testing {
namespace {

using platform::gui::ModalKind;
using platform::gui::ModalScript;

class DrawingCommands : public SimulatedAcad {
protected:
    void SetUp() override {
        SimulatedAcad::SetUp();
        cad_ = testing_env::scratchDir() + "/P/CAD";
        QDir().mkpath(cad_);
        dir_ = platform::fs::windowsPath(cad_) + "\\";
        home_ = currentDirectoryPath();
    }
    // The drawing's path as the commands build it: the directory as the file system spells it.
    QString spelled(const QString& name) {
        EXPECT_TRUE(CHANGEPATH(dir_));
        const QString path = currentDirectoryPath() + name;
        EXPECT_TRUE(CHANGEPATH(home_));
        return path;
    }
    static QString lisp(QString path) { return path.replace("\\", "\\\\").replace("\"", "\\\""); }
    QString cad_, dir_, home_;
};

TEST_F(DrawingCommands, OpeningSendsTheTextsOfEachFileType) {
    attach();
    struct Case {
        const char* name;
        QStringList commands;  // with %1 for the path as a LISP string's content
        QString caption;
    } cases[] = {
        {"Plan.dwg", {"kv "}, "Plan.dwg"},
        {"PLAN.DXF", {"(command \"_dxfin\" \"%1\") ", "(command \"_zoom\" \"_e\") ", "global ", "kv "}, "PLAN.DWG"},
        {"Alt.tcd", {"(command \"ropenex&%1\") ", "kv "}, "Alt.tcd"},
        {"Plan \"B\";2.dxf",
         {"(command \"_dxfin\" \"%1\") ", "(command \"_zoom\" \"_e\") ", "global ", "kv "},
         "Plan \"B\";2.dxf"},  // only ".DXF" in that spelling becomes ".DWG"
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(testing_env::writeFile(cad_ + "/" + c.name, "AC1015"));
        const int before = int(commands().size());
        QString start;
        const QString caption = openDrawing(link_, nullptr, dir_, start, c.name);
        const QString path = spelled(c.name);
        QStringList expected;
        for (const QString& t : c.commands) expected << QString(t).replace("%1", lisp(path));
        // The CAD link's own start of a new drawing aside.
        EXPECT_EQ(commands().mid(before).filter(QRegularExpression("^(?!\\(F:STANDARD\\) $)")), expected) << c.name;
        QString captionPath = path;
        captionPath.replace(QString(c.name), c.caption);
        EXPECT_EQ(caption, "[" + captionPath + "]") << c.name;
    }
    EXPECT_FALSE(calls("Documents.Open").isEmpty());
    EXPECT_EQ(currentDirectoryPath(), home_);  // the data directory stays current
}

TEST_F(DrawingCommands, TheStartFileIsOpenedOnceAndWithoutDrawingTheUserIsWarned) {
    attach();
    ASSERT_TRUE(testing_env::writeFile(cad_ + "/Start.dwg", "AC1015"));
    QString start = "Start.dwg";
    openDrawing(link_, nullptr, dir_, start, "Other.dwg");
    EXPECT_EQ(start, "");
    const auto opens = calls("Documents.Open");
    ASSERT_EQ(opens.size(), 1);
    EXPECT_TRUE(opens[0].value(3).endsWith("\\Start.dwg"));

    ModalScript script;
    script.pushButton(platform::gui::IDOK);
    QString none;
    EXPECT_EQ(openDrawing(link_, nullptr, dir_, none, ""), "[]");
    const auto boxes = script.requests(ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Zeichnung bearbeiten!");
    EXPECT_EQ(boxes[0].text, "Bitte wählen Sie erste eine Zeichnung aus.");
    // A start file that leaves the directory is not taken.
    QString outside = "..\\CAD\\Start.dwg";
    script.pushButton(platform::gui::IDOK);
    openDrawing(link_, nullptr, dir_, outside, "");
    EXPECT_EQ(outside, "..\\CAD\\Start.dwg");
    EXPECT_EQ(calls("Documents.Open").size(), 1);
}

TEST_F(DrawingCommands, ANewDrawingIsMadeFromTheDialogWithAPreview) {
    attach();
    struct Case {
        const char* typed;
        const char* file;
        bool global;
    } cases[] = {{"Plan", "Plan.DWG", true}, {"plan.dwg", "plan.dwg", false}, {"Zweiter.dwg", "Zweiter.dwg", true}};
    for (const Case& c : cases) {
        NewDrawingOwnerValues owner;
        ModalScript script;
        script.pushDialog([&](QDialog* d) {
            auto* name = d->findChild<QLineEdit*>("SLE_ZEICHNUNGSNAME");
            EXPECT_EQ(name->text(), "ZEICHNG");
            name->setText(c.typed);
            QTest::mouseClick(d->findChild<QPushButton*>("PB_OK"), Qt::LeftButton);
        });
        const int before = int(commands().size());
        const QString path = newDrawing(link_, nullptr, dir_, owner);
        EXPECT_EQ(path, dir_ + c.file) << c.typed;
        EXPECT_EQ(owner.CZEICHNUNG, c.typed);
        QStringList expected{"kv "};
        if (c.global) expected << "global ";
        EXPECT_EQ(commands().mid(before).filter(QRegularExpression("^(kv|global) $")), expected) << c.typed;
    }
    // The simulator saved the drawings with a preview the thumbnail shows.
    const auto image = dwgPreviewImage(dir_ + "Plan.DWG");
    ASSERT_TRUE(image.ok()) << qPrintable(image.message());
    EXPECT_GT(image->width(), 16);
}

TEST_F(DrawingCommands, ANewDrawingNameThatLeavesTheDirectoryIsRefused) {
    attach();
    NewDrawingOwnerValues owner;
    ModalScript script;
    script.pushDialog([](QDialog* d) {
        d->findChild<QLineEdit*>("SLE_ZEICHNUNGSNAME")->setText("..\\Fremd");
        QTest::mouseClick(d->findChild<QPushButton*>("PB_OK"), Qt::LeftButton);
    });
    script.pushButton(platform::gui::IDOK);
    EXPECT_EQ(newDrawing(link_, nullptr, dir_, owner), "");
    EXPECT_TRUE(calls("Documents.Add").isEmpty());
    EXPECT_FALSE(QFileInfo::exists(testing_env::scratchDir() + "/P/Fremd.DWG"));
    ASSERT_EQ(script.requests(ModalKind::MessageBox).size(), 1u);
    EXPECT_TRUE(script.requests(ModalKind::MessageBox)[0].text.startsWith(
        "Beim Start der Zeichnung ist ein Fehler aufgetreten."));

    // Cancelled: nothing at all.
    script.pushDialog([](QDialog* d) { QTest::mouseClick(d->findChild<QPushButton*>("PB_ABBRUCH"), Qt::LeftButton); });
    const int before = int(commands().size());
    EXPECT_EQ(newDrawing(link_, nullptr, dir_, owner), "");
    EXPECT_EQ(int(commands().size()), before);
}

// The CAD program refuses to save the new drawing (a folder it may not write, a full disk): the
// user is told, and no drawing of that name is given back as made.
TEST_F(DrawingCommands, ANewDrawingTheCadProgramDidNotSaveIsToldAndNotGivenBack) {
    attach({"--fail-on", "SaveAs"});
    NewDrawingOwnerValues owner;
    ModalScript script;
    script.pushDialog([](QDialog* d) {
        d->findChild<QLineEdit*>("SLE_ZEICHNUNGSNAME")->setText("Neu");
        QTest::mouseClick(d->findChild<QPushButton*>("PB_OK"), Qt::LeftButton);
    });
    script.pushButton(platform::gui::IDOK);
    EXPECT_EQ(newDrawing(link_, nullptr, dir_, owner), "");
    EXPECT_FALSE(QFileInfo::exists(cad_ + "/Neu.DWG"));
    const auto boxes = script.requests(ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.contains("Neu.DWG wurde nicht gespeichert")) << boxes[0].text.toStdString();
    EXPECT_TRUE(commands().filter(QRegularExpression("^global $")).isEmpty());
}

// The CAD program's answer is waited for with the events served: a call served then may close
// the window the command belongs to. A failure found after that is told in a box of no window,
// never in one of the window that is gone.
TEST_F(DrawingCommands, AFailureAfterTheWindowClosedDuringTheCadCallIsToldWithoutIt) {
    attach({"--fail-on", "SaveAs"});
    NewDrawingOwnerValues values;
    auto* owner = new QWidget;
    ModalScript script;
    script.pushDialog([&](QDialog* d) {
        d->findChild<QLineEdit*>("SLE_ZEICHNUNGSNAME")->setText("Neu");
        QTest::mouseClick(d->findChild<QPushButton*>("PB_OK"), Qt::LeftButton);
        // Served by the first wait for the CAD program, after the dialog has ended.
        QTimer::singleShot(0, [&] { delete owner; });
    });
    script.pushButton(platform::gui::IDOK);
    EXPECT_EQ(newDrawing(link_, owner, dir_, values), "");
    const auto boxes = script.requests(ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.contains("Neu.DWG wurde nicht gespeichert")) << boxes[0].text.toStdString();
    EXPECT_FALSE(boxes[0].hadOwner);
}

TEST_F(DrawingCommands, AttachingAndTheRasterAddOn) {
    attach();
    const QString extras = kRegistryRoot + "\\Extras";
    RegistryWrite("CU", extras, "Zusatz-Rasterladen", 1);
    RegistryWrite("CU", extras, "Zusatz-Rasterprogramm", "Autodesk Raster Design");
    RegistryWrite("CU", extras, "Zusatz-CADOverlay", "Z:\\ACAD\\CADOVERLAY.ARX");
    ASSERT_TRUE(testing_env::writeFile(cad_ + "/Plan;1.dwg", "AC1015"));
    QString start;
    openDrawing(link_, nullptr, dir_, start, "Plan;1.dwg");
    const auto loads = calls("Application.LoadArx");
    ASSERT_EQ(loads.size(), 1);
    EXPECT_EQ(loads[0].value(3), "Z:\\ACAD\\CADOVERLAY.ARX");

    const int before = int(commands().size());
    attachDrawing(link_, dir_, "Plan;1.dwg");
    EXPECT_EQ(commands().mid(before), QStringList({"(KV_MapAttach \"" + lisp(spelled("Plan;1.dwg")) + "\") ",
                                                   "(command \"_mapwspace\" \"_on\") "}));
    attachDrawing(link_, dir_, "");
    EXPECT_EQ(int(commands().size()), before + 2);
}

}  // namespace
}  // namespace marovelion::testing
