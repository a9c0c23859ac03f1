#include "lib/wdlg_auswahl.h"

#include "lib/str_arr.h"
#include "lib/text_order.h"
#include "platform/gui/modal_seam.h"

#include <algorithm>

namespace {

LanguageLibrary::Handle loadLanguage(QWidget* owner, const QString& language) {
    const QString file = wdlgAuswahl::LanguageLibraryName(language);
    auto loaded = LanguageLibrary::Load(file);
    if (!loaded) {
        platform::gui::ModalSeam::instance().messageBox(
            owner ? owner->window() : nullptr, QStringLiteral("Language Error"),
            file + QStringLiteral(" not found! Using standard language instead"), platform::gui::MB_ICONWARNING);
        return nullptr;
    }
    return loaded.value();
}

QString trimRight(QString s) {
    int n = int(s.size());
    while (n > 0 && s.at(n - 1).isSpace()) --n;
    s.truncate(n);
    return s;
}

}  // namespace

AuswahlSource AuswahlList(const QStringList& texts) {
    std::vector<AuswahlEntry> entries;
    for (const QString& t : texts) entries.push_back({t, QVariant()});
    return entries;
}

wdlgAuswahl_Gen::wdlgAuswahl_Gen(QWidget* owner, const LanguageLibrary::Handle& lib)
    : MyDialogWindow(owner, QStringLiteral("wdlgAuswahl_Gen"), true) {
    setLayoutSize(196, 222);
    oDCTXTAUSWAHL = place(new QLabel(LanguageText(lib, 2, QStringLiteral("Aus&wahl")), this), 100,
                          QStringLiteral("TXTAUSWAHL"), 8, 10, 38, 12);
    oDCSLEAUSWAHL = place(new sleStandard(this, 101), 101, QStringLiteral("SLEAUSWAHL"), 49, 9, 135, 13);
    oDCTXTAUSWAHL->setBuddy(oDCSLEAUSWAHL);
    oDCGRBAUSWAHL = place(new QGroupBox(LanguageText(lib, 3, QStringLiteral("Auswahl&liste")), this), 102,
                          QStringLiteral("GRBAUSWAHL"), 8, 29, 176, 160);
    oDCLSTAUSWAHL = place(new QListWidget(this), 103, QStringLiteral("LSTAUSWAHL"), 12, 39, 166, 128);
    oDCLSTAUSWAHL->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    oDCLSTAUSWAHL->setSortingEnabled(false);
    oDCLSTAUSWAHL->setUniformItemSizes(true);
    oDCCHKSORT = place(new QCheckBox(LanguageText(lib, 4, QStringLiteral("&Sortieren")), this), 104,
                       QStringLiteral("CHKSORT"), 13, 171, 165, 11);
    oCCPBOk = place(new QPushButton(LanguageText(lib, 5, QStringLiteral("&OK")), this), 105, QStringLiteral("PBOk"), 67,
                    197, 53, 12);
    oCCPBOk->setDefault(true);
    oCCPBAbbruch = place(new QPushButton(LanguageText(lib, 6, QStringLiteral("&Abbrechen")), this), 106,
                         QStringLiteral("PBAbbruch"), 130, 197, 54, 12);
    setWindowTitle(LanguageText(lib, 1, QStringLiteral("Auswahl")));
    connect(oDCSLEAUSWAHL, &QLineEdit::textChanged, this, [this] { EditChange(); });
    connect(oDCLSTAUSWAHL, &QListWidget::currentRowChanged, this, [this] { ListBoxSelect(); });
    connect(oDCLSTAUSWAHL, &QListWidget::itemDoubleClicked, this, [this] { ListBoxClick(); });
    connect(oDCCHKSORT, &QCheckBox::clicked, this, [this] { ButtonClick(); });
    connect(oCCPBOk, &QPushButton::clicked, this, [this] { PBOk(); });
    connect(oCCPBAbbruch, &QPushButton::clicked, this, [this] { PBAbbruch(); });
}

QString wdlgAuswahl::LanguageLibraryName(const QString& language) {
    const QString l = language.trimmed().toUpper();
    if (l == QLatin1String("ENGLISH")) return QStringLiteral("MV_ClassesEn.DLL");
    if (l == QLatin1String("ITALIANO")) return QStringLiteral("MV_ClassesIt.DLL");
    return QStringLiteral("MV_ClassesDe.DLL");
}

wdlgAuswahl::wdlgAuswahl(QWidget* owner, const QString& title, const AuswahlSource& source,
                         const AuswahlFields& fieldNames, const QString& language)
    : wdlgAuswahl_Gen(owner, loadLanguage(owner, language)) {
    setup(title, source, fieldNames);
}

void wdlgAuswahl::setup(const QString& title, const AuswahlSource& source, const AuswahlFields& fields) {
    Titel(title.isNull() ? windowTitle() : title);
    fieldNames_.clear();
    selecting_ = false;
    chosenRecord_ = 0;
    if (auto* const* table = std::get_if<platform::gui::DataServer*>(&source); table && *table) {
        platform::gui::DataServer* t = *table;
        if (const auto* one = std::get_if<QString>(&fields)) {
            if (t->FieldPos(*one) > 0) {
                fieldNames_ = QStringList{*one};
            } else {
                const QString first = t->FieldName(1);
                fieldNames_ = QStringList{first};
                platform::gui::InfoBox(this, QStringLiteral("Datenbankauswahl"),
                                       QStringLiteral("Feld >") + *one +
                                           QStringLiteral("< nicht in Datenbank gefunden!\n") +
                                           QStringLiteral("Verwende Feld >") + first + QStringLiteral("<!"));
            }
        } else {
            fieldNames_ = std::get<QStringList>(fields);
        }
    }
    Auswahl(source);
    fillOrder_.clear();
    sortedOrder_.clear();
}

void wdlgAuswahl::Titel(const QString& title) {
    title_ = title;
    setWindowTitle(title);
}

void wdlgAuswahl::fill(const std::vector<AuswahlEntry>& entries) {
    settingSelection_ = true;
    oDCLSTAUSWAHL->clear();
    for (const AuswahlEntry& e : entries) {
        auto* item = new QListWidgetItem(e.text, oDCLSTAUSWAHL);
        item->setData(Qt::UserRole, e.value);
    }
    settingSelection_ = false;
}

std::vector<AuswahlEntry> wdlgAuswahl::listed() const {
    std::vector<AuswahlEntry> out;
    for (int i = 0; i < oDCLSTAUSWAHL->count(); ++i)
        out.push_back({oDCLSTAUSWAHL->item(i)->text(), oDCLSTAUSWAHL->item(i)->data(Qt::UserRole)});
    return out;
}

void wdlgAuswahl::Auswahl(const AuswahlSource& source) {
    std::vector<AuswahlEntry> entries;
    if (const auto* list = std::get_if<std::vector<AuswahlEntry>>(&source)) {
        entries = *list;
    } else if (const auto* text = std::get_if<QString>(&source)) {
        const StrArr parts(*text, QStringLiteral("|"));
        for (const QString& part : parts.AStrings()) entries.push_back({part, QVariant()});
    } else if (auto* const* table = std::get_if<platform::gui::DataServer*>(&source); table && *table) {
        platform::gui::DataServer* t = *table;
        const bool skipped = t->SetSkipDeleted(true);
        savedRecord_ = t->RecNo();
        t->GoTop();
        t->GoTop();
        std::vector<int> positions;
        for (const QString& name : fieldNames_) positions.push_back(t->FieldPos(name));
        // A damaged index can lead a skip back or let it fail in place: the walk ends at a
        // failed skip and after as many steps as the table has records, and the user learns that
        // the list may lack entries.
        bool cutShort = false;
        for (int steps = 0, bound = t->RecCount(); !t->EoF(); ++steps) {
            if (steps > bound) {
                cutShort = true;
                break;
            }
            if (!t->Deleted()) {
                QString line;
                for (int pos : positions)
                    line += trimRight(pos > 0 ? t->FieldGet(pos).toString() : QString()) + QLatin1Char(' ');
                line = trimRight(line);
                if (!line.isEmpty()) entries.push_back({line, t->RecNo()});
            }
            if (!t->Skip(1)) {
                cutShort = !t->EoF();
                break;
            }
        }
        const QString why = cutShort ? t->ErrorText() : QString();
        if (t->HasActiveOrder()) {
            const int bottom = oDCCHKSORT->geometry().bottom();
            oDCCHKSORT->hide();
            QRect r = oDCLSTAUSWAHL->geometry();
            r.setBottom(bottom);
            oDCLSTAUSWAHL->setGeometry(r);
        }
        t->GoTo(savedRecord_);
        t->SetSkipDeleted(skipped);
        if (cutShort)
            platform::gui::InfoBox(this, QStringLiteral("Datenbankauswahl"),
                                   QStringLiteral("Die Tabelle kann nicht bis zu ihrem Ende gelesen werden; die Liste "
                                                  "zeigt nur die Einträge bis dahin!") +
                                       (why.isEmpty() ? QString() : QStringLiteral("\n") + why));
    }
    fill(entries);
    // The filled list selects nothing: no record of the list before stays chosen. The sort box
    // builds its orders from this list on its next use, not from the one before.
    chosenRecord_ = 0;
    fillOrder_.clear();
    sortedOrder_.clear();
}

int wdlgAuswahl::recordOf(const QVariant& value) {
    if (!value.isValid()) return 0;
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double: return value.toInt();
    default: return 0;
    }
}

void wdlgAuswahl::selectRow(int row) {
    settingSelection_ = true;
    oDCLSTAUSWAHL->setCurrentRow(row);
    settingSelection_ = false;
    // The record answered is that of the entry now selected, none when none is: a search or
    // the sort box's refill moved the selection.
    const QListWidgetItem* item = oDCLSTAUSWAHL->currentItem();
    chosenRecord_ = item ? recordOf(item->data(Qt::UserRole)) : 0;
}

void wdlgAuswahl::EditChange() {
    if (selecting_) return;
    const QString wanted = oDCSLEAUSWAHL->text();
    for (int i = 0; i < oDCLSTAUSWAHL->count(); ++i) {
        QListWidgetItem* item = oDCLSTAUSWAHL->item(i);
        if (item->text().startsWith(wanted, Qt::CaseInsensitive)) {
            selectRow(i);
            return;
        }
    }
    platform::gui::ModalSeam::instance().beep(platform::gui::MB_ICONWARNING);
}

void wdlgAuswahl::ListBoxSelect() {
    QListWidgetItem* item = oDCLSTAUSWAHL->currentItem();
    if (settingSelection_ || !item) return;
    selecting_ = true;
    chosen_ = item->text();
    oDCSLEAUSWAHL->setText(chosen_);
    selecting_ = false;
    chosenRecord_ = recordOf(item->data(Qt::UserRole));
}

void wdlgAuswahl::ListBoxClick() {
    if (QListWidgetItem* item = oDCLSTAUSWAHL->currentItem()) {
        chosen_ = item->text();
        chosenRecord_ = recordOf(item->data(Qt::UserRole));
    }
    PBOk();
}

void wdlgAuswahl::ButtonClick() {
    if (sortedOrder_.empty()) {
        fillOrder_ = listed();
        sortedOrder_ = fillOrder_;
        std::stable_sort(sortedOrder_.begin(), sortedOrder_.end(), [](const AuswahlEntry& a, const AuswahlEntry& b) {
            return compareRuntimeText(a.text, b.text) < 0;
        });
    }
    // The entries keep their values through the refill, so that a table entry chosen after
    // sorting still answers its record number.
    fill(oDCCHKSORT->isChecked() ? sortedOrder_ : fillOrder_);
    const QString wanted = oDCSLEAUSWAHL->text();
    int row = -1;
    for (int i = 0; i < oDCLSTAUSWAHL->count() && row < 0; ++i)
        if (oDCLSTAUSWAHL->item(i)->text().startsWith(wanted, Qt::CaseInsensitive)) row = i;
    selectRow(row);
}

int wdlgAuswahl::PBOk() {
    QListWidgetItem* item = oDCLSTAUSWAHL->currentItem();
    chosen_ = item ? item->text() : QString();
    EndDialog(1);
    return 1;
}

int wdlgAuswahl::PBAbbruch() {
    chosen_.clear();
    chosenRecord_ = 0;
    EndDialog(2);
    return 2;
}
