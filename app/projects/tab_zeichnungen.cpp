/*
 * Builds the drawings page in two layers and binds it to its data. The layout class creates and
 * places the controls, then routes their signals to virtual handlers that do nothing by default,
 * so a derived page reacts by overriding them. The binding class picks the table the list works on
 * and offers control values as overloaded pairs, one reading and one writing. A button click and a
 * call by name through OwnMember reach the same virtual method.
 */
#include "app/projects/tab_zeichnungen.h"

#include "app/projects/drawing_designation_tables.h"
#include "app/projects/project_window_icons.h"

#include "lib/dyn_control.h"
#include "lib/my_list_view.h"
#include "lib/my_server_data_source.h"
#include "platform/gui/value_controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace marovelion {

// The steps depend on each other: controls first, then the groups that take radio buttons as
// arguments, then alignment, which needs both, and the signals last. The connected lambdas call
// virtual methods, which reach a derived override only once that class's constructor is running.
TAB_ZEICHNUNGEN_Gen::TAB_ZEICHNUNGEN_Gen(QWidget* owner, int controlId)
    : ProjectListPageBase(owner, QStringLiteral("tab_Zeichnungen"), controlId) {
    setLayoutSize(420, 250);
    QWidget* s = Surface();
    oDCLV_DATEIEN = place(new MyListView(s, 100), 100, QStringLiteral("LV_DATEIEN"), 4, 4, 200, 242);
    oDCGRB1 =
        place(new QGroupBox(QStringLiteral("Zeichnungsinformation"), s), 101, QStringLiteral("GRB1"), 208, 2, 208, 146);
    oDCFTNAME =
        place(new QLabel(QStringLiteral("<Zeichnung wählen>"), s), 102, QStringLiteral("FTNAME"), 214, 12, 196, 10);
    // Plain format shows text with angle brackets or markup characters as written, instead of
    // letting the label interpret it as rich text.
    oDCFTNAME->setTextFormat(Qt::PlainText);
    oDCCHKVORANSICHT =
        place(new QCheckBox(QStringLiteral("Voransicht"), s), 103, QStringLiteral("CHKVORANSICHT"), 214, 24, 70, 10);
    oDCCHKVORANSICHT->setToolTip(QStringLiteral("Zeichnungsvoransicht anzeigen/verbergen"));
    oDCLVDATUM = place(new MyListView(s, 104), 104, QStringLiteral("LVDATUM"), 308, 36, 102, 62);
    oDCLVDATUM->setToolTip(QStringLiteral("Liste der Änderungen"));
    oDCRDBDETAIL =
        place(new QRadioButton(QStringLiteral("Detailinfo"), s), 106, QStringLiteral("RDBDETAIL"), 216, 103, 70, 10);
    oDCRDBDETAIL->setToolTip(QStringLiteral("Notiz für jedes Bearbeitungsdatum"));
    oDCRDBGESAMT =
        place(new QRadioButton(QStringLiteral("Übersicht"), s), 107, QStringLiteral("RDBGESAMT"), 290, 103, 70, 10);
    oDCRDBGESAMT->setToolTip(QStringLiteral("Notiz für Zeichnung allgemein"));
    oDCZINFO = place(new QPlainTextEdit(s), 108, QStringLiteral("ZINFO"), 214, 116, 196, 28);
    oCCPB_NEU =
        place(new QPushButton(QStringLiteral("&Neu erstellen"), s), 109, QStringLiteral("PB_NEU"), 208, 152, 66, 14);
    oCCPB_NEU->setToolTip(QStringLiteral("Neue Zeichnung erstellen"));
    oCCPB_BEARBEITEN =
        place(new QPushButton(QStringLiteral("Ö&ffnen"), s), 110, QStringLiteral("PB_BEARBEITEN"), 279, 152, 66, 14);
    oCCPB_BEARBEITEN->setToolTip(QStringLiteral("markierte Zeichnung öffnen"));
    oCCPBFLAECHE =
        place(new QPushButton(QStringLiteral("&Bilanz"), s), 111, QStringLiteral("PBFLAECHE"), 350, 152, 66, 14);
    oCCPBFLAECHE->setToolTip(QStringLiteral("Flächen- und Längenbilanz für markierte Zeichnung"));
    oDCGB_TYP = place(new QGroupBox(QStringLiteral("Dateityp"), s), 112, QStringLiteral("GB_TYP"), 208, 188, 100, 32);
    oDCCB_TYP = place(new QComboBox(s), 113, QStringLiteral("CB_TYP"), 214, 200, 88, 13);
    oDCCB_TYP->setToolTip(QStringLiteral("Typ der aufzulistenden Dateien"));
    // The callback ignores its number and only converts the UTF-8 label. No other control placed
    // here uses ids 115 to 118.
    placeViewButtons(115, 318, 200, [](int, const char* german) { return QString::fromUtf8(german); });
    auto* preview = new QFrame(s);
    preview->setFrameShape(QFrame::StyledPanel);
    oDCOCXPREVIEW = place(static_cast<QWidget*>(preview), 119, QStringLiteral("OCXPREVIEW"), 214, 36, 90, 62);
    oCCPBZUORDNEN =
        place(new QPushButton(QStringLiteral("&Zuordnen"), s), 120, QStringLiteral("PBZUORDNEN"), 208, 170, 66, 14);
    oCCPBZUORDNEN->setToolTip(QStringLiteral("markierte Zeichnung dem aktuellen Projekt für eine Abfrage zuordnen"));
    // The groups last, after their buttons: the note kind without a visible frame.
    oDCRBGDETAIL = place(new platform::gui::RadioButtonGroup(s, QString(), 105), 105, QStringLiteral("RBGDETAIL"), 214,
                         101, 196, 13);
    // The group spans 214 to 410 across and 101 to 114 down, so it encloses both radio buttons,
    // which lie at 216 to 286 and 290 to 360.
    oDCRBGDETAIL->setFlat(true);
    oDCRBGDETAIL->setStyleSheet(QStringLiteral("QGroupBox { border: none; }"));
    // These strings are the values RBGDETAIL() reads and writes: choosing "Übersicht" makes it
    // "2".
    groupRadioButtons(oDCRBGDETAIL, {{oDCRDBDETAIL, QStringLiteral("1")}, {oDCRDBGESAMT, QStringLiteral("2")}});
    placeViewGroup(QStringLiteral("&Ansicht"), 114, 312, 184, 104, 64);

    // The list ends at 204 and the right column starts at 208, so a wider list would cover that
    // column if the controls below did not move along.
    DynAlignMent(oDCLV_DATEIEN, QStringLiteral("WIDTH_AND_HEIGHT"));
    for (QWidget* c : std::initializer_list<QWidget*>{oDCGRB1, oDCFTNAME, oDCCHKVORANSICHT, oDCLVDATUM, oDCRBGDETAIL,
                                                      oDCZINFO, oCCPB_NEU, oCCPB_BEARBEITEN, oCCPBFLAECHE, oDCGB_TYP,
                                                      oDCCB_TYP, oDCRBG_ANSICHT, oDCOCXPREVIEW, oCCPBZUORDNEN})
        DynAlignMent(c, QStringLiteral("X"));
    setWindowIcon(ICOPM_TEXTE());

    connectListBlock();
    connect(oCCPBFLAECHE, &QPushButton::clicked, this, [this] { PBFLAECHE(); });
    connect(oCCPBZUORDNEN, &QPushButton::clicked, this, [this] { PBZUORDNEN(); });
    // clicked comes from the user's click and not from setChecked, so setting CHKVORANSICHT from
    // code does not run this handler.
    connect(oDCCHKVORANSICHT, &QCheckBox::clicked, this, [this] { CHKVORANSICHTClick(); });
    connect(oDCRBGDETAIL, &platform::gui::RadioButtonGroup::valueChanged, this, [this] { RBGDETAILChange(); });
    // textChanged also fires when code replaces the text, so ZINFO(value) runs ZINFOChange just as
    // typing does.
    connect(oDCZINFO, &QPlainTextEdit::textChanged, this, [this] { ZINFOChange(); });
    // The signal also comes when the last selected row is deselected, so an override has to cope
    // with an empty selection.
    connect(oDCLV_DATEIEN, &QTreeWidget::itemSelectionChanged, this, [this] { LV_DATEIENSelect(); });
    connect(oDCLVDATUM, &QTreeWidget::itemSelectionChanged, this, [this] { LVDATUMSelect(); });
}

// A table passed in stays the caller's and must outlive the page's use of it; without one, the
// page creates and owns both the register and its source.
TAB_ZEICHNUNGEN::TAB_ZEICHNUNGEN(QWidget* owner, int controlId, platform::gui::DataServer* table, const QString&)
    : TAB_ZEICHNUNGEN_Gen(owner, controlId) {
    if (table) {
        Use(table);
    } else {
        register_ = std::make_unique<dbZeichn>();
        // The source refers to the register, so it is created second. The members' declaration
        // order also destroys it first.
        registerSource_ = std::make_unique<MyServerDataSource>(*register_);
        Use(registerSource_.get());
    }
}

// Detaches the page while an owned source still exists. The members are destroyed before the base
// class, which would otherwise be left with a pointer to a destroyed source.
TAB_ZEICHNUNGEN::~TAB_ZEICHNUNGEN() { Use(nullptr); }

// The comparison is case-sensitive, so the name must arrive in upper case. True means the name was
// handled here; other names go to the base class.
bool TAB_ZEICHNUNGEN::OwnMember(const QString& upperName) {
    if (upperName == QLatin1String("PBFLAECHE")) {
        PBFLAECHE();
        return true;
    }
    if (upperName == QLatin1String("PBZUORDNEN")) {
        PBZUORDNEN();
        return true;
    }
    return TAB_ZEICHNUNGEN_Gen::OwnMember(upperName);
}

QString TAB_ZEICHNUNGEN::ZINFO() const { return oDCZINFO->toPlainText(); }

// Returns the argument itself, not the text read back from the control.
QString TAB_ZEICHNUNGEN::ZINFO(const QString& value) {
    oDCZINFO->setPlainText(value);
    return value;
}

bool TAB_ZEICHNUNGEN::CHKVORANSICHT() const { return oDCCHKVORANSICHT->isChecked(); }

bool TAB_ZEICHNUNGEN::CHKVORANSICHT(bool value) {
    oDCCHKVORANSICHT->setChecked(value);
    return value;
}

QString TAB_ZEICHNUNGEN::RBGDETAIL() const { return oDCRBGDETAIL->Value().toString(); }

QString TAB_ZEICHNUNGEN::RBGDETAIL(const QString& value) {
    oDCRBGDETAIL->SetValue(value);
    return value;
}

}  // namespace marovelion
