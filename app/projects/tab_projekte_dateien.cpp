#include "app/projects/tab_projekte_dateien.h"

#include "app/projects/pm_menu.h"

#include "lib/language_library.h"
#include "lib/my_list_view.h"
#include "platform/gui/value_controls.h"

#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

namespace marovelion {

void groupRadioButtons(platform::gui::RadioButtonGroup* group,
                       std::initializer_list<std::pair<QRadioButton*, QVariant>> buttons) {
    const QPoint origin = group->pos();
    for (const auto& [button, value] : buttons) {
        const QRect onPage = button->geometry();
        group->AddButton(button, value);
        button->setGeometry(onPage.translated(-origin));
        button->show();
    }
}

TAB_PROJEKTE_DATEIEN::TAB_PROJEKTE_DATEIEN(QWidget* owner, int controlId, platform::gui::DataServer* table,
                                           const QString& languageLibrary)
    : MyDataWindow(owner, QStringLiteral("TAB_PROJEKTE_DATEIEN"), controlId), menu_(std::make_unique<PM_MENU>()) {
    LanguageLibrary::Handle library;
    if (!languageLibrary.isEmpty())
        if (auto loaded = LanguageLibrary::Load(languageLibrary); loaded.ok()) library = loaded.value();
    auto text = [&](int number, const char* german) {
        return LanguageText(library, number, QString::fromUtf8(german));
    };

    setLayoutSize(420, 250);
    QWidget* s = Surface();
    oDCLV_DATEIEN = place(new MyListView(s, 100), 100, QStringLiteral("LV_DATEIEN"), 4, 4, 300, 242);
    oCCPB_NEU =
        place(new QPushButton(text(61010, "&Neu erstellen"), s), 101, QStringLiteral("PB_NEU"), 310, 4, 106, 14);
    oCCPB_NEU->setToolTip(QStringLiteral("neue Datei erstellen"));
    oCCPB_BEARBEITEN =
        place(new QPushButton(text(61011, "Ö&ffnen"), s), 102, QStringLiteral("PB_BEARBEITEN"), 310, 22, 106, 14);
    oCCPB_BEARBEITEN->setToolTip(QStringLiteral("markierte Datei öffnen"));
    oDCGB_TYP = place(new QGroupBox(text(61012, "Dateityp"), s), 103, QStringLiteral("GB_TYP"), 310, 44, 106, 32);
    oDCCB_TYP = place(new QComboBox(s), 104, QStringLiteral("CB_TYP"), 316, 56, 94, 13);
    oDCCB_TYP->setToolTip(QStringLiteral("angezeigten Dateityp auswählen"));
    oDCRB_GROSS =
        place(new QRadioButton(text(61014, "&Große Symbole"), s), 106, QStringLiteral("RB_GROSS"), 316, 94, 94, 10);
    oDCRB_GROSS->setToolTip(QStringLiteral("Große Symbole anzeigen"));
    oDCRB_KLEIN =
        place(new QRadioButton(text(61015, "&Kleine Symbole"), s), 107, QStringLiteral("RB_KLEIN"), 316, 106, 94, 10);
    oDCRB_KLEIN->setToolTip(QStringLiteral("Kleine Symbole anzeigen"));
    oDCRB_LISTE = place(new QRadioButton(text(61017, "&Liste"), s), 108, QStringLiteral("RB_LISTE"), 316, 118, 94, 10);
    oDCRB_LISTE->setToolTip(QStringLiteral("Listenform anzeigen"));
    oDCRB_DETAIL =
        place(new QRadioButton(text(61016, "&Details"), s), 109, QStringLiteral("RB_DETAIL"), 316, 130, 94, 10);
    oDCRB_DETAIL->setToolTip(QStringLiteral("Detaillierte Informationen anzeigen"));
    oDCRBG_ANSICHT = place(new platform::gui::RadioButtonGroup(s, text(61013, "&Ansicht"), 105), 105,
                           QStringLiteral("RBG_ANSICHT"), 310, 82, 106, 62);
    groupRadioButtons(oDCRBG_ANSICHT, {{oDCRB_GROSS, QStringLiteral("1")},
                                       {oDCRB_KLEIN, QStringLiteral("2")},
                                       {oDCRB_LISTE, QStringLiteral("3")},
                                       {oDCRB_DETAIL, QStringLiteral("4")}});
    if (table) Use(table);
    attachContextMenu(oDCLV_DATEIEN, *menu_, this);

    connect(oCCPB_NEU, &QPushButton::clicked, this, [this] { PB_NEU(); });
    connect(oCCPB_BEARBEITEN, &QPushButton::clicked, this, [this] { PB_BEARBEITEN(); });
    connect(oDCCB_TYP, &QComboBox::activated, this, [this] { CB_TYPSelectionChanged(); });
    connect(oDCRBG_ANSICHT, &platform::gui::RadioButtonGroup::valueChanged, this, [this] { RBG_ANSICHTChange(); });
    connect(oDCLV_DATEIEN, &QTreeWidget::itemDoubleClicked, this, [this] { LV_DATEIENDoubleClick(); });
}

TAB_PROJEKTE_DATEIEN::~TAB_PROJEKTE_DATEIEN() = default;

bool TAB_PROJEKTE_DATEIEN::OwnMember(const QString& upperName) {
    // The buttons' methods; what else the context menu names is the behaviour's.
    if (upperName == QLatin1String("PB_NEU")) {
        PB_NEU();
        return true;
    }
    if (upperName == QLatin1String("PB_BEARBEITEN")) {
        PB_BEARBEITEN();
        return true;
    }
    return false;
}

QString TAB_PROJEKTE_DATEIEN::CB_TYP() const { return oDCCB_TYP->currentText(); }

QString TAB_PROJEKTE_DATEIEN::CB_TYP(const QString& value) {
    const int at = oDCCB_TYP->findText(value);
    if (at >= 0) oDCCB_TYP->setCurrentIndex(at);
    return value;
}

QString TAB_PROJEKTE_DATEIEN::RBG_ANSICHT() const { return oDCRBG_ANSICHT->Value().toString(); }

QString TAB_PROJEKTE_DATEIEN::RBG_ANSICHT(const QString& value) {
    oDCRBG_ANSICHT->SetValue(value);
    return value;
}

}  // namespace marovelion
