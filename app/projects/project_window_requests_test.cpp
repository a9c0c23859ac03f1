// The Topobase requests of the project window: the export dialog behind its password, the
// missing link said, and the template drawing with every drawing of the directory inserted.
#include "app/projects/project_window.h"
#include "app/projects/project_window_test_support.h"
#include "app/projects/projects.h"

#include "app/core/cad/acad_link.h"
#include "app/core/cad/acad_sim_test_support.h"
#include "app/core/startup/globals.h"
#include "lib/wdlg_eingabe.h"
#include "platform/fs/path_map.h"
#include "platform/testing/test_env.h"

using namespace marovelion;
using marovelion::testing::ProjectWindowTest;
using platform::com::CallKind;
using platform::com::Variant;
using platform::gui::ModalKind;

namespace {

// The Topobase requests through the link the program enters; a test link records its calls.
class TopobaseRequestTest : public ProjectWindowTest {
protected:
    void SetUp() override {
        ProjectWindowTest::SetUp();
        window = open(QStringLiteral("Plan Nord"));
        ASSERT_NE(window, nullptr);
        savedDbk = gcDBKPath;
        savedGfk = gcGFKPath;
        gcDBKPath = QStringLiteral("Z:\\KV\\DBK\\");
        gcGFKPath = QStringLiteral("Z:\\KV\\GFK");
    }
    void TearDown() override {
        setTopobaseLink({});
        gcDBKPath = savedDbk;
        gcGFKPath = savedGfk;
        ProjectWindowTest::TearDown();
    }
    void enterTestLink() {
        setTopobaseLink({[this](QWidget* owner, const QString& password, const QString& data) -> QWidget* {
                             exportCalls << QStringList{owner == window ? "window" : "other", password, data};
                             auto* dialog = new QWidget(owner, Qt::Dialog);
                             dialog->setObjectName(QStringLiteral("wdlgTBExport"));
                             return dialog;
                         },
                         [this](const QString& directory) { templateCalls << directory; }});
    }
    // Answers the password dialog with `typed`, as OK does.
    void typePassword(const QString& typed) {
        script.pushDialog([typed](QDialog* d) {
            auto* input = qobject_cast<wdlgEingabe*>(d);
            ASSERT_NE(input, nullptr);
            input->InputField()->setText(typed);
            input->PBOk();
        });
    }
    Variant call(const char* member) {
        platform::Result<Variant> r = window->Automation()->dispatch(QString::fromLatin1(member), CallKind::Method, {});
        EXPECT_TRUE(r.ok()) << member;
        return r.ok() ? r.value() : Variant();
    }

    WDTAPM* window = nullptr;
    QString savedDbk, savedGfk;
    QList<QStringList> exportCalls;
    QStringList templateCalls;
};

TEST_F(TopobaseRequestTest, TheExportDialogOpensOnlyWithAPassword) {
    enterTestLink();
    script.push(platform::gui::ModalAnswer::cancelled(ModalKind::Dialog));
    EXPECT_EQ(call("WRITE2TB").object().local(), window->Automation());
    typePassword(QStringLiteral("   "));
    call("WRITE2TB");
    EXPECT_TRUE(exportCalls.isEmpty());
    typePassword(QStringLiteral("geheim"));
    call("WRITE2TB");
    ASSERT_EQ(exportCalls.size(), 1);
    EXPECT_EQ(exportCalls[0], (QStringList{"window", "geheim", "Z:\\KV\\DBK\\"}));
    auto* dialog = window->findChild<QWidget*>(QStringLiteral("wdlgTBExport"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(script.requests(ModalKind::MessageBox).empty());
    // A second request while the dialog is open brings that one forward: no password asked,
    // no second dialog.
    const size_t asked = script.requests(ModalKind::Dialog).size();
    call("WRITE2TB");
    EXPECT_EQ(exportCalls.size(), 1);
    EXPECT_EQ(script.requests(ModalKind::Dialog).size(), asked);
    EXPECT_EQ(window->findChildren<QWidget*>(QStringLiteral("wdlgTBExport")).size(), 1);

    EXPECT_EQ(call("TBDWT").object().local(), window->Automation());
    EXPECT_EQ(templateCalls, QStringList{"Z:\\KV\\GFK"});
}

TEST_F(TopobaseRequestTest, WithoutTheLinkTheUserIsToldSo) {
    setTopobaseLink({});
    typePassword(QStringLiteral("geheim"));
    call("WRITE2TB");
    call("TBDWT");
    const auto boxes = script.requests(ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Die Topobase-Anbindung (KV_TB) ist nicht installiert."));
}

// The question names the directory with its backslash; cancelled or without a CAD program the
// request answers FALSE and sends nothing.
TEST_F(TopobaseRequestTest, TheTemplateDrawingAsksFirst) {
    for (int button : {platform::gui::IDCANCEL, platform::gui::IDOK}) {
        script.clearRequests();
        script.pushButton(button);
        EXPECT_EQ(call("CREATETBPROTOTYP"), Variant(false));
        const auto boxes = script.requests(ModalKind::MessageBox);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, QStringLiteral("TB-Korvalin Prototyp-Zeichnung erstellen"));
        EXPECT_EQ(boxes[0].text, QString::fromUtf8("Diese Funktion öffnet\r\nsämtliche Zeichnungen aus dem Verzeichnis "
                                                   "Z:\\KV\\GFK\\\r\nund fügt diese als Block in die aktuelle "
                                                   "Zeichnungsdatenbank ein!"));
        EXPECT_EQ(boxes[0].style, unsigned(platform::gui::MB_OKCANCEL | platform::gui::MB_ICONINFORMATION));
        EXPECT_EQ(boxes[0].owner, nullptr);
    }
}

}  // namespace

namespace {

class TemplateDrawingTest : public TopobaseRequestTest {
protected:
    void SetUp() override {
        TopobaseRequestTest::SetUp();
        const QString gfk = testing_env::freshDir(QStringLiteral("GFK"));
        for (const char* name : {"B.DWG", "a.dwg", "Mit \"Quote\".dwg", "Notiz.txt"})
            testing_env::writeFile(gfk + QLatin1Char('/') + QString::fromUtf8(name), "x");
        gcGFKPath = platform::fs::windowsPath(gfk);
        acadLink().OACAD = *cad.client();
    }
    void TearDown() override {
        acadLink().OACAD = platform::com::AutomationClient();
        TopobaseRequestTest::TearDown();
    }
    static QString insert(const char* name) {
        return QStringLiteral("(Command \"_insert\" \"") + QString::fromLatin1(name) +
               QStringLiteral("\" \"0,0,0\" 1 1 0 \"\" \"\" \"\" \"\" \"\" \"\") ");
    }
    // How often the drawing was saved.
    qsizetype saves() const { return cad.calls(QStringLiteral("Document.Save")).size(); }
    marovelion::testing::InProcessAcad cad;
};

// Confirmed, every drawing of the directory is inserted as a block and the drawing saved; a
// file name that would break the command's string is left out.
TEST_F(TemplateDrawingTest, EveryDrawingIsInsertedAndTheDrawingSaved) {
    script.pushButton(platform::gui::IDOK);
    EXPECT_EQ(call("CREATETBPROTOTYP"), Variant(false));
    // In the order of the directory listing.
    EXPECT_EQ(cad.commands(), (QStringList{insert("a.dwg"), insert("B.DWG")}));
    EXPECT_EQ(saves(), 1);
}

// A command that cannot be sent ends the run: nothing further is inserted and nothing saved.
TEST_F(TemplateDrawingTest, ARefusedCommandEndsTheRunUnsaved) {
    cad.refuseCommands(QStringLiteral("a.dwg"));
    script.pushButton(platform::gui::IDOK);
    EXPECT_EQ(call("CREATETBPROTOTYP"), Variant(false));
    EXPECT_EQ(cad.commands(), QStringList{insert("a.dwg")});  // the refused one, and none after it
    EXPECT_EQ(saves(), 0);
}

}  // namespace
