/*
 * Checks what CreateTBDWT() sends to a simulated AutoCAD for a folder of drawings. Each test fills
 * a folder, lets a ModalScript answer the message box, and compares the recorded commands; the
 * last one checks the command text alone, without the simulation.
 */
#include "topobase/kv_tb.h"

#include "app/core/cad/acad_sim_test_support.h"
#include "platform/gui/modal_seam.h"

namespace marovelion {
namespace {

namespace gui = platform::gui;

class TemplateDrawingBuilder : public testing::SimulatedAcad {
protected:
    // The global acadLink() must share the settings file and the application object of the
    // simulated link. OACAD is copied only after attach().
    void SetUp() override {
        SimulatedAcad::SetUp();
        acadLink().settings().ini = link_.settings().ini;
        attach();
        acadLink().OACAD = link_.OACAD;
        dir_ = testing_env::freshDir(QStringLiteral("GFK/SYM"));
        folder_ = platform::fs::windowsPath(dir_);
    }
    void TearDown() override {
        // The global link lets go of its OACAD before the base class takes the simulation down.
        acadLink().OACAD.release();
        SimulatedAcad::TearDown();
    }
    // Builds the expected text separately from templateInsertCommand(), so a mistake there is not
    // mirrored here.
    QString insertOf(const QString& windowsPath) const {
        QString doubled = windowsPath;
        doubled.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        return QStringLiteral("(command \"_insert\" \"") + doubled + QStringLiteral("\" '(0,0,0) 1 1 0) ");
    }
    QString dir_, folder_;
};

const QString kErase = QStringLiteral("(command \"_erase\" \"_all\")  ");

TEST_F(TemplateDrawingBuilder, EveryDrawingOfTheFolderIsInsertedAndErasedAgain) {
    for (const char* name : {"B.DWG", "a.dwg", "notiz.txt", "Q\"uote.dwg"})
        ASSERT_TRUE(testing_env::writeFile(dir_ + "/" + name, "x"));
    gui::ModalScript script;
    script.pushButton(gui::IDOK);
    CreateTBDWT(folder_);  // without the closing backslash
    const auto boxes = script.requests(gui::ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "KVTOPOBASE.DWG erzeugen");
    EXPECT_FALSE(boxes[0].hadOwner);
    EXPECT_EQ(boxes[0].style, unsigned(gui::MB_OKCANCEL | gui::MB_ICONINFORMATION));
    EXPECT_TRUE(boxes[0].text.startsWith(
        QStringLiteral(
            "Diese Funktion fügt in die aktuelle AutoCAD-Zeichnung\r\nsämtliche Blöcke aus dem Verzeichnis ") +
        folder_ + QStringLiteral("\\ ein!\r\nUm eine Vorlagendatei für Korvalin-Topobase zu erstellen, \r\n")));
    EXPECT_TRUE(
        boxes[0].text.endsWith("Ihre Zeichnung ein!\r\nSpeichern Sie die neue Datei mit dem Namen KVTOPOBASE.DWG "));
    // A name with a double quote would end the LISP text early: it is left out.
    EXPECT_EQ(commands(), (QStringList{insertOf(folder_ + "\\a.dwg"), kErase, insertOf(folder_ + "\\B.DWG"), kErase}));
}

TEST_F(TemplateDrawingBuilder, CancelOrAFolderWithoutDrawingsSendsNothing) {
    ASSERT_TRUE(testing_env::writeFile(dir_ + "/B.DWG", "x"));
    {
        gui::ModalScript script;
        script.pushButton(gui::IDCANCEL);
        CreateTBDWT(folder_ + "\\");
    }
    const QString empty = testing_env::freshDir(QStringLiteral("LEER"));
    {
        gui::ModalScript script;
        script.pushButton(gui::IDOK);
        CreateTBDWT(platform::fs::windowsPath(empty));
        EXPECT_EQ(script.requests(gui::ModalKind::MessageBox).size(), 1u);
    }
    // Checked once for both runs, the cancelled one with a drawing present and the confirmed one
    // with an empty folder.
    EXPECT_TRUE(commands().isEmpty());
}

TEST(TemplateDrawingCommand, BackslashesOfThePathAreDoubled) {
    EXPECT_EQ(templateInsertCommand("C:\\A\\SYM\\B.DWG"),
              "(command \"_insert\" \"C:\\\\A\\\\SYM\\\\B.DWG\" '(0,0,0) 1 1 0) ");
}

}  // namespace
}  // namespace marovelion
