// The window template (lib/WINDOWS.md) on a tab page: the page's layout class, its behaviour
// class, and a data window that hosts the page in its tab control and binds the page's
// controls to the fields of its table. The pages of the catalogue and of the project window
// are written the same way.
#include "lib/my_data_window.h"
#include "platform/gui/fake_data_server.h"
#include "platform/gui/tab_control.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

using platform::gui::FakeDataServer;
using platform::gui::TabControl;

// The page's layout: 200 x 44 dialog units. The edits carry the names of the fields they
// show; the captions carry names of their own, so that the binding leaves them alone.
class GeneralPage_Gen : public MySubDataWindow {
    Q_OBJECT
public:
    explicit GeneralPage_Gen(QWidget* owner) : MySubDataWindow(owner, QStringLiteral("GeneralPage_Gen")) {
        setLayoutSize(200, 44);
        QWidget* s = Surface();
        oDCFTNAME = place(new QLabel(QStringLiteral("&Name:"), s), 100, QStringLiteral("FTNAME"), 6, 8, 40, 12);
        oDCNAME = place(new QLineEdit(s), 101, QStringLiteral("NAME"), 50, 7, 140, 13);
        oDCNAME->setToolTip(QStringLiteral("Name des Objekts"));
        oDCFTNAME->setBuddy(oDCNAME);
        oDCFTORT = place(new QLabel(QStringLiteral("&Ort:"), s), 102, QStringLiteral("FTORT"), 6, 26, 40, 12);
        oDCORT = place(new QLineEdit(s), 103, QStringLiteral("ORT"), 50, 25, 140, 13);
        oDCORT->setToolTip(QStringLiteral("Ort des Objekts"));
        oDCFTORT->setBuddy(oDCORT);
        connect(oDCNAME, &QLineEdit::textEdited, this, [this] { EditChange(); });
        connect(oDCORT, &QLineEdit::textEdited, this, [this] { EditChange(); });
    }

protected:
    virtual void EditChange() {}

    QLabel* oDCFTNAME;
    QLineEdit* oDCNAME;
    QLabel* oDCFTORT;
    QLineEdit* oDCORT;
};

// The page's behaviour: it notes whether the user has edited one of its fields.
class GeneralPage : public GeneralPage_Gen {
    Q_OBJECT
public:
    explicit GeneralPage(QWidget* owner) : GeneralPage_Gen(owner) {}

    bool Modified() const { return modified_; }

protected:
    void EditChange() override { modified_ = true; }

private:
    bool modified_ = false;
};

// The host's layout: a data window with one tab control.
class ExampleWindow_Gen : public MyDataWindow {
    Q_OBJECT
public:
    explicit ExampleWindow_Gen(QWidget* owner) : MyDataWindow(owner, QStringLiteral("ExampleWindow_Gen")) {
        setLayoutSize(216, 80);
        oDCTABCONTROL = place(new TabControl(Surface(), 100), 100, QStringLiteral("TABCONTROL"), 4, 4, 208, 72);
    }

protected:
    TabControl* oDCTABCONTROL;
};

// The host's behaviour: it appends its pages; their controls bind through its own binding.
class ExampleWindow : public ExampleWindow_Gen {
    Q_OBJECT
public:
    explicit ExampleWindow(QWidget* owner) : ExampleWindow_Gen(owner), general_(new GeneralPage(this)) {
        oDCTABCONTROL->AppendTab(QStringLiteral("GENERAL"), QStringLiteral("&Allgemein"), general_,
                                 QStringLiteral("Name und Ort"));
    }

    GeneralPage* General() const { return general_; }
    TabControl* Tabs() const { return oDCTABCONTROL; }

private:
    GeneralPage* general_;
};

struct ExpectedControl {
    const char* name;
    const char* caption;  // a label's text; for an edit, the text of the label it is the buddy of
    const char* toolTip;
    int left, top, width, height;
};

const ExpectedControl kGeneralPage[] = {
    {"FTNAME", "&Name:", "", 6, 8, 40, 12},
    {"NAME", "&Name:", "Name des Objekts", 50, 7, 140, 13},
    {"FTORT", "&Ort:", "", 6, 26, 40, 12},
    {"ORT", "&Ort:", "Ort des Objekts", 50, 25, 140, 13},
};

QString captionOf(const ExampleWindow& window, QWidget* control) {
    if (auto* label = qobject_cast<QLabel*>(control)) return label->text();
    for (QLabel* label : window.findChildren<QLabel*>())
        if (label->buddy() == control) return label->text();
    return {};
}

TEST(TabPageTemplate, ThePageIsATabOfTheHostWithItsControlsByNameCaptionToolTipAndPlace) {
    ExampleWindow window(nullptr);
    GeneralPage* page = window.General();
    EXPECT_EQ(window.Tabs()->GetPage(QStringLiteral("general")), page);
    EXPECT_EQ(window.Tabs()->TabPosition(QStringLiteral("GENERAL")), 1);
    EXPECT_EQ(window.Tabs()->tabText(0), QStringLiteral("&Allgemein"));
    EXPECT_EQ(window.Tabs()->tabToolTip(0), QStringLiteral("Name und Ort"));

    for (const ExpectedControl& c : kGeneralPage) {
        SCOPED_TRACE(c.name);
        auto* control = window.findChild<QWidget*>(QString::fromLatin1(c.name));
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->parentWidget(), page->Surface());
        EXPECT_EQ(captionOf(window, control), QString::fromUtf8(c.caption));
        EXPECT_EQ(control->toolTip(), QString::fromUtf8(c.toolTip));
        EXPECT_EQ(control->geometry(), page->Units().rect(c.left, c.top, c.width, c.height));
    }
}

TEST(TabPageTemplate, TheHostsBindingShowsTheRecordOnThePageAndSavesWhatWasTypedThere) {
    FakeDataServer table({"NAME", "ORT"});
    table.addRecord({"Anna", "Köln"});
    table.addRecord({"Bert", "Bonn"});
    ExampleWindow window(nullptr);
    window.show();
    auto* name = window.findChild<QLineEdit*>(QStringLiteral("NAME"));
    auto* ort = window.findChild<QLineEdit*>(QStringLiteral("ORT"));
    ASSERT_TRUE(name && ort);

    window.Use(&table);
    EXPECT_EQ(name->text(), QStringLiteral("Anna"));
    EXPECT_EQ(ort->text(), QStringLiteral("Köln"));
    table.Skip(1);
    table.Notify(platform::gui::NOTIFYRECORDCHANGE);
    EXPECT_EQ(name->text(), QStringLiteral("Bert"));
    EXPECT_EQ(ort->text(), QStringLiteral("Bonn"));
    // Showing a record is no edit; typing is.
    EXPECT_FALSE(window.General()->Modified());
    ort->selectAll();
    QTest::keyClicks(ort, "Berlin");
    EXPECT_TRUE(window.General()->Modified());

    EXPECT_TRUE(window.WriteControls());
    EXPECT_EQ(table.RecNo(), 2);
    EXPECT_EQ(table.FieldGetByName(QStringLiteral("ORT")).toString(), QStringLiteral("Berlin"));
    EXPECT_EQ(table.FieldGetByName(QStringLiteral("NAME")).toString(), QStringLiteral("Bert"));
    EXPECT_EQ(table.records[0][1].toString(), QStringLiteral("Köln"));
    // The captions are not fields and keep their texts.
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("FTORT"))->text(), QStringLiteral("&Ort:"));
}

}  // namespace

#include "tab_page_template_test.moc"
