#include "app/projects/tab_zeichnungen.h"

#include "app/projects/pm_menu.h"
#include "app/projects/project_window_icons.h"
#include "app/projects/register_servers.h"
#include "app/projects/tab_projekte_dateien.h"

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

TAB_ZEICHNUNGEN::TAB_ZEICHNUNGEN(QWidget* owner, int controlId, platform::gui::DataServer* table, const QString&)
    : MyDataWindow(owner, QStringLiteral("tab_Zeichnungen"), controlId), menu_(std::make_unique<PM_MENU>()) {
    setLayoutSize(420, 250);
    QWidget* s = Surface();
    oDCLV_DATEIEN = place(new MyListView(s, 100), 100, QStringLiteral("LV_DATEIEN"), 4, 4, 200, 242);
    oDCGRB1 =
        place(new QGroupBox(QStringLiteral("Zeichnungsinformation"), s), 101, QStringLiteral("GRB1"), 208, 2, 208, 146);
    oDCFTNAME =
        place(new QLabel(QStringLiteral("<Zeichnung wählen>"), s), 102, QStringLiteral("FTNAME"), 214, 12, 196, 10);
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
    oDCRB_GROSS =
        place(new QRadioButton(QStringLiteral("&Große Symbole"), s), 115, QStringLiteral("RB_GROSS"), 318, 200, 94, 10);
    oDCRB_GROSS->setToolTip(QStringLiteral("Große Symbole anzeigen"));
    oDCRB_KLEIN = place(new QRadioButton(QStringLiteral("&Kleine Symbole"), s), 116, QStringLiteral("RB_KLEIN"), 318,
                        212, 94, 10);
    oDCRB_KLEIN->setToolTip(QStringLiteral("Kleine Symbole anzeigen"));
    oDCRB_LISTE =
        place(new QRadioButton(QStringLiteral("&Liste"), s), 117, QStringLiteral("RB_LISTE"), 318, 224, 94, 10);
    oDCRB_LISTE->setToolTip(QStringLiteral("Listenform anzeigen"));
    oDCRB_DETAIL =
        place(new QRadioButton(QStringLiteral("&Details"), s), 118, QStringLiteral("RB_DETAIL"), 318, 236, 94, 10);
    oDCRB_DETAIL->setToolTip(QStringLiteral("Detaillierte Informationen anzeigen"));
    auto* preview = new QFrame(s);
    preview->setFrameShape(QFrame::StyledPanel);
    oDCOCXPREVIEW = place(static_cast<QWidget*>(preview), 119, QStringLiteral("OCXPREVIEW"), 214, 36, 90, 62);
    oCCPBZUORDNEN =
        place(new QPushButton(QStringLiteral("&Zuordnen"), s), 120, QStringLiteral("PBZUORDNEN"), 208, 170, 66, 14);
    oCCPBZUORDNEN->setToolTip(QStringLiteral("markierte Zeichnung dem aktuellen Projekt für eine Abfrage zuordnen"));
    // The groups last, after their buttons: the note kind without a visible frame.
    oDCRBGDETAIL = place(new platform::gui::RadioButtonGroup(s, QString(), 105), 105, QStringLiteral("RBGDETAIL"), 214,
                         101, 196, 13);
    oDCRBGDETAIL->setFlat(true);
    oDCRBGDETAIL->setStyleSheet(QStringLiteral("QGroupBox { border: none; }"));
    groupRadioButtons(oDCRBGDETAIL, {{oDCRDBDETAIL, QStringLiteral("1")}, {oDCRDBGESAMT, QStringLiteral("2")}});
    oDCRBG_ANSICHT = place(new platform::gui::RadioButtonGroup(s, QStringLiteral("&Ansicht"), 114), 114,
                           QStringLiteral("RBG_ANSICHT"), 312, 184, 104, 64);
    groupRadioButtons(oDCRBG_ANSICHT, {{oDCRB_GROSS, QStringLiteral("1")},
                                       {oDCRB_KLEIN, QStringLiteral("2")},
                                       {oDCRB_LISTE, QStringLiteral("3")},
                                       {oDCRB_DETAIL, QStringLiteral("4")}});

    DynAlignMent(oDCLV_DATEIEN, QStringLiteral("WIDTH_AND_HEIGHT"));
    for (QWidget* c : std::initializer_list<QWidget*>{oDCGRB1, oDCFTNAME, oDCCHKVORANSICHT, oDCLVDATUM, oDCRBGDETAIL,
                                                      oDCZINFO, oCCPB_NEU, oCCPB_BEARBEITEN, oCCPBFLAECHE, oDCGB_TYP,
                                                      oDCCB_TYP, oDCRBG_ANSICHT, oDCOCXPREVIEW, oCCPBZUORDNEN})
        DynAlignMent(c, QStringLiteral("X"));
    setWindowIcon(ICOPM_TEXTE());

    if (table) {
        Use(table);
    } else {
        register_ = std::make_unique<dbZeichn>();
        registerSource_ = std::make_unique<MyServerDataSource>(*register_);
        Use(registerSource_.get());
    }
    attachContextMenu(oDCLV_DATEIEN, *menu_, this);

    connect(oCCPB_NEU, &QPushButton::clicked, this, [this] { PB_NEU(); });
    connect(oCCPB_BEARBEITEN, &QPushButton::clicked, this, [this] { PB_BEARBEITEN(); });
    connect(oCCPBFLAECHE, &QPushButton::clicked, this, [this] { PBFLAECHE(); });
    connect(oCCPBZUORDNEN, &QPushButton::clicked, this, [this] { PBZUORDNEN(); });
    connect(oDCCHKVORANSICHT, &QCheckBox::clicked, this, [this] { CHKVORANSICHTClick(); });
    connect(oDCCB_TYP, &QComboBox::activated, this, [this] { CB_TYPSelectionChanged(); });
    connect(oDCRBG_ANSICHT, &platform::gui::RadioButtonGroup::valueChanged, this, [this] { RBG_ANSICHTChange(); });
    connect(oDCRBGDETAIL, &platform::gui::RadioButtonGroup::valueChanged, this, [this] { RBGDETAILChange(); });
    connect(oDCZINFO, &QPlainTextEdit::textChanged, this, [this] { ZINFOChange(); });
    connect(oDCLV_DATEIEN, &QTreeWidget::itemSelectionChanged, this, [this] { LV_DATEIENSelect(); });
    connect(oDCLV_DATEIEN, &QTreeWidget::itemDoubleClicked, this, [this] { LV_DATEIENDoubleClick(); });
    connect(oDCLVDATUM, &QTreeWidget::itemSelectionChanged, this, [this] { LVDATUMSelect(); });
}

TAB_ZEICHNUNGEN::~TAB_ZEICHNUNGEN() { Use(nullptr); }

bool TAB_ZEICHNUNGEN::OwnMember(const QString& upperName) {
    if (upperName == QLatin1String("PB_NEU")) {
        PB_NEU();
        return true;
    }
    if (upperName == QLatin1String("PB_BEARBEITEN")) {
        PB_BEARBEITEN();
        return true;
    }
    if (upperName == QLatin1String("PBFLAECHE")) {
        PBFLAECHE();
        return true;
    }
    if (upperName == QLatin1String("PBZUORDNEN")) {
        PBZUORDNEN();
        return true;
    }
    return false;
}

QString TAB_ZEICHNUNGEN::CB_TYP() const { return oDCCB_TYP->currentText(); }

QString TAB_ZEICHNUNGEN::CB_TYP(const QString& value) {
    const int at = oDCCB_TYP->findText(value);
    if (at >= 0) oDCCB_TYP->setCurrentIndex(at);
    return value;
}

QString TAB_ZEICHNUNGEN::RBG_ANSICHT() const { return oDCRBG_ANSICHT->Value().toString(); }

QString TAB_ZEICHNUNGEN::RBG_ANSICHT(const QString& value) {
    oDCRBG_ANSICHT->SetValue(value);
    return value;
}

QString TAB_ZEICHNUNGEN::ZINFO() const { return oDCZINFO->toPlainText(); }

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
