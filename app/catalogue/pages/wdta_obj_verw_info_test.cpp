#include "app/catalogue/pages/wdta_obj_verw_info.h"

#include "app/catalogue/pages/page_test_support.h"

#include "app/catalogue/catalogue_record_commands.h"

#include "platform/gui/modal_seam.h"
#include "tools/acadsim/sim_drawing_file.h"

#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace marovelion {
namespace {

using platform::gui::ModalKind;
using platform::gui::ModalScript;

TEST(FieldWidth, ValuesAreTakenAsFarAsTheFieldHoldsThem) {
    struct Case {
        char type;
        int width;
        int decimals;
        const char* text;
        QValidator::State want;
    };
    const Case cases[] = {
        {'N', 8, 2, "99999.99", QValidator::Acceptable}, {'N', 8, 2, "-9999.99", QValidator::Acceptable},
        {'N', 8, 2, "  12.5 ", QValidator::Acceptable},  {'N', 8, 2, "", QValidator::Intermediate},
        {'N', 8, 2, "-", QValidator::Intermediate},      {'N', 8, 2, "123456", QValidator::Invalid},
        {'N', 8, 2, "-99999", QValidator::Invalid},      {'N', 8, 2, "1.234", QValidator::Invalid},
        {'N', 8, 2, "1,5", QValidator::Acceptable},      {'N', 8, 2, "1e3", QValidator::Invalid},
        {'N', 8, 2, "12.", QValidator::Acceptable},      {'N', 4, 0, "9999", QValidator::Acceptable},
        {'N', 4, 0, "1.", QValidator::Invalid},          {'C', 3, 0, "abc", QValidator::Acceptable},
        {'C', 3, 0, "abcd", QValidator::Invalid},        {'C', 3, 0, " ab ", QValidator::Acceptable},
    };
    for (const Case& c : cases) {
        FieldWidthValidator v(c.type, c.width, c.decimals);
        QString text = QString::fromLatin1(c.text);
        int pos = 0;
        EXPECT_EQ(v.validate(text, pos), c.want) << c.type << c.width << " '" << c.text << "'";
    }
}

class LegendPage : public page_testing::PageFixture {
protected:
    // Rows: CODE_NR|FLAECHE|LEGPUTBLK|LEGBLOCK|LEGPUTSATZ|RECHT|BESCHR
    void openPage(const QStringList& rows) {
        ASSERT_TRUE(registerDwgThumbnailControl().ok());
        a = directory("A", {{"ZAUN.DWG", acadsim::drawingFileBytes("ZAUN.DWG")}});
        b = directory("B", {{"Plan1.dwg", acadsim::drawingFileBytes("Plan1.dwg")},
                            {"ZAUN.DWG", acadsim::drawingFileBytes("ZAUN.DWG")}});
        supportPath = a + ";" + b;
        open(QStringLiteral("INFO"), QStringLiteral("CODE_NR|FLAECHE|LEGPUTBLK|LEGBLOCK|LEGPUTSATZ|RECHT|BESCHR"),
             rows);
        page = dynamic_cast<wdtaObjVerwInfo*>(window->Page(11));
        ASSERT_NE(page, nullptr);
    }
    QString preview() const { return page->preview() ? page->preview()->DwgFileName() : QStringLiteral("<none>"); }
    bool isChecked(const QString& name) const { return control<QCheckBox>(name)->isChecked(); }
    void typeInto(const QString& name, const QString& text) {
        auto* e = control<QLineEdit>(name);
        focus(e);
        e->selectAll();
        QTest::keyClicks(e, text);
    }

    wdtaObjVerwInfo* page = nullptr;
    QString a, b;
};

TEST_F(LegendPage, LoadsFlagsBlockAndThumbnailFromTheRecord) {
    struct Case {
        const char* code;
        bool block;
        bool satzung;
        const char* name;
        QString thumbnail;  // filled below
    };
    openPage({"1001|1|1|PLAN1|1|§ 9 BauGB|", "1002|2|0|ZAUN|0||", "1003|3|1|FEHLT|0||"});
    const Case cases[] = {
        {"1001", true, true, "PLAN1", b + "\\PLAN1.DWG"},
        {"1002", false, false, "ZAUN", a + "\\ZAUN.DWG"},  // also shown when not inserted
        {"1003", true, false, "FEHLT", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        select(c.code);
        EXPECT_EQ(isChecked("CHKBLOCK"), c.block);
        EXPECT_EQ(enabled("SLEBLOCK"), c.block);
        EXPECT_EQ(enabled("PBBLOCK"), c.block);
        EXPECT_EQ(isChecked("CHKSATZUNG"), c.satzung);
        EXPECT_EQ(enabled("LEGSATZUNG"), c.satzung);
        EXPECT_EQ(control<QLineEdit>("SLEBLOCK")->text(), c.name);
        EXPECT_EQ(preview(), c.thumbnail);
        EXPECT_TRUE(enabled("RECHT"));
        EXPECT_TRUE(enabled("WERT3"));
        EXPECT_EQ(tabImage("INFO"), 2);
        EXPECT_FALSE(window->Table().Changed());
    }
    EXPECT_EQ(control<QLineEdit>("RECHT")->text().trimmed(), "");  // the last row has none
    EXPECT_TRUE(control<QWidget>("BESCHR")->isHidden());
    EXPECT_TRUE(control<QWidget>("CHKDUMMY")->isHidden());
}

TEST_F(LegendPage, IsEnabledWithoutAKindAndDisabledWhenNothingIsToEdit) {
    openPage({"11000|||||", "11001|||||", "11100|1||||"});
    struct Case {
        const char* code;
        bool on;
    };
    for (const Case& c : {Case{"11001", true}, Case{"11000", false}, Case{"11100", true}}) {
        SCOPED_TRACE(c.code);
        select(c.code);
        EXPECT_EQ(enabled("RECHT"), c.on);
        EXPECT_EQ(enabled("CHKBLOCK"), c.on);
        EXPECT_EQ(enabled("WERT1"), c.on);
        if (!c.on) EXPECT_FALSE(enabled("OCXPREVIEW"));
        EXPECT_EQ(tabImage("INFO"), c.on ? 2 : 1);
    }
}

TEST_F(LegendPage, TheCheckBoxesWriteTheirFlagsAndKeepTheText) {
    openPage({"1001|1|1|PLAN1|1|R|"});
    select("1001");
    click("CHKSATZUNG");
    EXPECT_EQ(field("LEGPUTSATZ"), "0");
    EXPECT_FALSE(enabled("LEGSATZUNG"));
    click("CHKBLOCK");
    EXPECT_EQ(field("LEGPUTBLK"), "0");
    EXPECT_FALSE(enabled("SLEBLOCK"));
    EXPECT_FALSE(enabled("PBBLOCK"));
    EXPECT_EQ(field("LEGBLOCK").trimmed(), "PLAN1");
    click("CHKBLOCK");
    EXPECT_EQ(field("LEGPUTBLK"), "1");
    EXPECT_TRUE(enabled("PBBLOCK"));
}

TEST_F(LegendPage, TheBlockChoiceWritesTheChosenBlockAndACancelNothing) {
    openPage({"1001|1|1|ZAUN|0||"});
    select("1001");
    {
        ModalScript script;
        script.pushDialog(
            [](QDialog* d) { QTest::mouseClick(d->findChild<QPushButton*>("PBABBRUCH"), Qt::LeftButton); });
        click("PBBLOCK");
        EXPECT_EQ(field("LEGBLOCK").trimmed(), "ZAUN");
        EXPECT_EQ(control<QLineEdit>("SLEBLOCK")->text(), "ZAUN");
        EXPECT_EQ(preview(), a + "\\ZAUN.DWG");
        EXPECT_FALSE(window->Table().Changed());
    }
    {
        ModalScript script;
        // The first file in the dialog's order is Plan1.dwg of B.
        script.pushDialog([](QDialog* d) { QTest::mouseClick(d->findChild<QPushButton*>("PBOK"), Qt::LeftButton); });
        click("PBBLOCK");
        EXPECT_EQ(field("LEGBLOCK").trimmed(), "PLAN1");
        EXPECT_EQ(control<QLineEdit>("SLEBLOCK")->text(), "PLAN1");
        EXPECT_EQ(preview(), b + "\\PLAN1.DWG");
    }
    EXPECT_EQ(supportPathReads, 1);
}

TEST_F(LegendPage, ABlockNameLongerThanTheFieldIsRefused) {
    ASSERT_TRUE(registerDwgThumbnailControl().ok());
    const QString longName = QStringLiteral("EIN_SEHR_LANGER_NAME_FUER_EINEN_BLOCK");  // 37 characters
    a = directory("A", {{longName + ".dwg", acadsim::drawingFileBytes(longName + ".dwg")}});
    supportPath = a;
    open(QStringLiteral("INFO"), QStringLiteral("CODE_NR|FLAECHE|LEGPUTBLK|LEGBLOCK"), {"1001|1|1|ZAUN"});
    select("1001");
    ModalScript script;
    script.pushDialog([](QDialog* d) { QTest::mouseClick(d->findChild<QPushButton*>("PBOK"), Qt::LeftButton); });
    click("PBBLOCK");
    EXPECT_EQ(field("LEGBLOCK").trimmed(), "ZAUN");
    EXPECT_EQ(control<QLineEdit>("SLEBLOCK")->text(), "ZAUN");
    ASSERT_EQ(script.requests(ModalKind::MessageBox).size(), 1u);
    EXPECT_TRUE(script.requests(ModalKind::MessageBox)[0].text.contains(longName.toUpper()));
}

TEST_F(LegendPage, ValuesThatDoNotFitAreRefusedWithAMessageAndNotWritten) {
    struct Case {
        const char* control;
        QString typed;
        QString stored;  // trimmed text of the field afterwards
        double number;   // for a weight
        bool refused;
    };
    const QString hundred(100, u'x');
    const Case cases[] = {
        {"WERT1", "12345", "", 12345, false},
        {"WERT1", "123456", "", 12345, true},
        {"WERT2", "-9999.99", "", -9999.99, false},
        {"WERT2", "1.234", "", 1.23, true},
        {"WERT3", "abc", "", 0, true},
        {"RECHT", hundred + "y", hundred, 0, true},
        {"RECHT2", "§ 9 Abs. 1 Nr. 20 BauGB", "§ 9 Abs. 1 Nr. 20 BauGB", 0, false},
    };
    openPage({"1001|1||||"});
    select("1001");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.control) + " " + c.typed.toStdString());
        ModalScript script;
        typeInto(c.control, c.typed);
        const auto boxes = script.requests(ModalKind::MessageBox);
        EXPECT_EQ(!boxes.empty(), c.refused);
        if (!boxes.empty()) {
            EXPECT_EQ(boxes[0].caption, "Legende/Bilanz");
            EXPECT_TRUE(boxes[0].text.startsWith("Die Eingabe passt nicht in das Feld")) << boxes[0].text.toStdString();
        }
        if (std::string(c.control).starts_with("WERT"))
            EXPECT_DOUBLE_EQ(window->Table().FieldGet(c.control).numberValue(), c.number);
        else
            EXPECT_EQ(field(c.control).trimmed(), c.stored);
    }
}

// The statute text is written into the record it was typed for: when the focus leaves it, at
// the poll, at a save and before a move. What the page shows of the next record, the focus
// still in the memo, is no typing: that record stays unchanged and no later save marks it.
TEST_F(LegendPage, TheStatuteTextGoesIntoTheRecordItWasTypedForAndNoOther) {
    setCatalogueWindowCommands([] {
        return std::make_unique<CatalogueRecordCommands>(
            nullptr, QStringLiteral("KVFSServ.Nirgends%1").arg(QCoreApplication::applicationPid()));
    });
    openPage({"1001|1|||1||", "1002|1|||1||", "1003|1|||1||"});
    const auto onDisk = [this](const QString& code, const char* field) {
        MyServer t(window->Table().FullPath(), true, true);
        return t.Locate([&code](MyServer& s) { return s.FieldGetTrim("CODE_NR").trimmed() == code; })
                   ? t.FieldGetTrim(field)
                   : QStringLiteral("<none>");
    };
    select("1001");
    auto* memo = control<QPlainTextEdit>("LEGSATZUNG");
    ASSERT_TRUE(memo->isEnabled());
    focus(memo);
    QTest::keyClicks(memo, QStringLiteral("Satz A"));
    // The focus goes to another edit: the text is in the record at once.
    focus(control<QLineEdit>("RECHT"));
    EXPECT_EQ(field("LEGSATZUNG"), QStringLiteral("Satz A"));
    // Typing on, the poll sees it, and "Übernehmen" saves it with the focus still in the memo.
    focus(memo);
    memo->moveCursor(QTextCursor::End);
    QTest::keyClicks(memo, QStringLiteral(" und mehr"));
    window->CHKPBSAVE();
    EXPECT_TRUE(window->Modified());
    EXPECT_TRUE(window->PBSAVEButton()->isEnabled());
    window->PBSAVE();
    EXPECT_EQ(onDisk("1001", "LEGSATZUNG"), QStringLiteral("Satz A und mehr"));
    EXPECT_EQ(onDisk("1001", "USERMOD"), QStringLiteral(".T."));
    // "&Nächste >" (its shortcut leaves the focus where it is): the memo shows the next record,
    // which stays unchanged; the poll finds nothing and the next move asks nothing.
    ASSERT_TRUE(memo->hasFocus());
    {
        ModalScript script;
        window->PBVOR();
        EXPECT_TRUE(script.requests(ModalKind::MessageBox).empty());
    }
    ASSERT_TRUE(memo->hasFocus());
    EXPECT_EQ(window->Table().CurrentCode(), QStringLiteral("1002"));
    EXPECT_EQ(memo->toPlainText(), QString());
    EXPECT_FALSE(window->Table().Changed());
    window->CHKPBSAVE();
    EXPECT_FALSE(window->Modified());
    {
        ModalScript script;
        window->PBVOR();
        EXPECT_TRUE(script.requests(ModalKind::MessageBox).empty());
    }
    EXPECT_NE(onDisk("1002", "USERMOD"), QStringLiteral(".T."));
    EXPECT_EQ(onDisk("1002", "LEGSATZUNG"), QString());
    // Typed and left at once, before any poll: the move asks about it and "Ja" saves it into
    // the record it was typed for.
    ASSERT_EQ(window->Table().CurrentCode(), QStringLiteral("1003"));
    focus(memo);
    QTest::keyClicks(memo, QStringLiteral("Satz B"));
    {
        ModalScript script;
        script.pushButton(platform::gui::IDYES);
        window->PBZURUECK();
        EXPECT_EQ(script.requests(ModalKind::MessageBox).size(), 1u);
    }
    EXPECT_EQ(window->Table().CurrentCode(), QStringLiteral("1002"));
    EXPECT_EQ(onDisk("1003", "LEGSATZUNG"), QStringLiteral("Satz B"));
    EXPECT_EQ(onDisk("1003", "USERMOD"), QStringLiteral(".T."));
    EXPECT_FALSE(window->Table().Changed());
    // A move from outside (the CAD side's SELECTOBJECT) asks as every move does: "Ja" saves the
    // typing into the record it was typed for, and the record shown next stays as it is.
    focus(memo);
    QTest::keyClicks(memo, QStringLiteral("Satz C"));
    {
        ModalScript script;
        script.pushButton(platform::gui::IDYES);
        EXPECT_TRUE(window->SELECTOBJECT(QStringLiteral("1003")).ok());
        EXPECT_EQ(script.requests(ModalKind::MessageBox).size(), 1u);
    }
    EXPECT_EQ(onDisk("1002", "USERMOD"), QStringLiteral(".T."));
    EXPECT_EQ(window->Table().CurrentCode(), QStringLiteral("1003"));
    EXPECT_FALSE(window->Table().Changed());
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("Satz B"));
    EXPECT_EQ(onDisk("1002", "LEGSATZUNG"), QStringLiteral("Satz C"));
    EXPECT_EQ(onDisk("1003", "LEGSATZUNG"), QStringLiteral("Satz B"));
    window.reset();
    setCatalogueWindowCommands({});
}

// A statute text the table refuses (a character outside Windows-1252) stays in the memo to be
// mended, told once when the focus leaves it; the poll tells nothing more. The window's close
// does not drop it without a word: the refusal is told again and the save question decides.
// Mended, it goes into the record as any typing does.
TEST_F(LegendPage, ARefusedStatuteTextIsToldAgainWhenTheWindowClosesAndAskedAbout) {
    setCatalogueWindowCommands([] {
        return std::make_unique<CatalogueRecordCommands>(
            nullptr, QStringLiteral("KVFSServ.Nirgends%1").arg(QCoreApplication::applicationPid()));
    });
    openPage({"1001|1|||1||", "1002|1|||1||"});
    select("1001");
    auto* memo = control<QPlainTextEdit>("LEGSATZUNG");
    // Keys as the keyboard sends them, also for a character outside the test's code page.
    const auto typeKeys = [](QWidget* to, const QString& text) {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(to, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(to, &release);
        }
    };
    const auto refusals = [](const ModalScript& script) {
        int n = 0;
        for (const auto& box : script.requests(ModalKind::MessageBox))
            if (box.text.contains(QStringLiteral("\u03A9"))) ++n;
        return n;
    };
    {
        ModalScript script;
        focus(memo);
        typeKeys(memo, QStringLiteral("Satz \u03A9"));
        focus(control<QLineEdit>("RECHT"));
        EXPECT_EQ(refusals(script), 1);
        EXPECT_EQ(memo->toPlainText(), QStringLiteral("Satz \u03A9"));
        window->CHKPBSAVE();
        window->CHKPBSAVE();
        EXPECT_EQ(refusals(script), 1);
        EXPECT_EQ(script.requests(ModalKind::MessageBox).size(), 1u);
    }
    EXPECT_EQ(field("LEGSATZUNG"), QString());
    {
        // "Nein": the window closes and nothing is written.
        ModalScript script;
        script.pushButton(platform::gui::IDOK).pushButton(platform::gui::IDNO);
        EXPECT_TRUE(window->QUERYCLOSE());
        EXPECT_EQ(refusals(script), 1);
        const auto boxes = script.requests(ModalKind::MessageBox);
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[1].text, QStringLiteral("Soll ich die geänderten Daten speichern?"));
    }
    window.reset();
    // Mended before it is left: the text goes into the record.
    openPage({"1001|1|||1||"});
    select("1001");
    memo = control<QPlainTextEdit>("LEGSATZUNG");
    {
        ModalScript script;
        focus(memo);
        typeKeys(memo, QStringLiteral("Satz \u03A9"));
        focus(control<QLineEdit>("RECHT"));
        focus(memo);
        memo->moveCursor(QTextCursor::End);
        QTest::keyClick(memo, Qt::Key_Backspace);
        QTest::keyClicks(memo, QStringLiteral("O"));
        focus(control<QLineEdit>("RECHT"));
        EXPECT_EQ(refusals(script), 1);
    }
    EXPECT_EQ(field("LEGSATZUNG"), QStringLiteral("Satz O"));
    window.reset();
    setCatalogueWindowCommands({});
}

TEST_F(LegendPage, Screenshot) {
    openPage({"1001|1|1|PLAN1|1|§ 9 Abs. 1 Nr. 25 BauGB|"});
    select("1001");
    screenshot(QStringLiteral("catalogue_legend_page"));
}

}  // namespace
}  // namespace marovelion
