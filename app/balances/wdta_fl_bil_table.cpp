/*
 * Builds the list of a balance table, its clipboard text and its print preview for areas, lengths
 * and quantities, with the differences between the three held in one text record per kind. Records
 * flow from the table through a RecordWalk either into list items, once at construction, or into
 * text, anew at each copy. A press on a list row stores the picked object in chosen_, which the
 * zoom and the "Zeigen" button then use. Zooming and printing let other events run, so the page
 * may be gone when they return; both therefore check a QPointer to the page before touching a
 * member.
 */
#include "app/balances/wdta_fl_bil_table.h"

#include "app/balances/balance_cad.h"
#include "app/balances/balance_print.h"
#include "app/balances/wdta_fl_bil.h"
#include "app/core/common/control_extensions.h"

#include "lib/my_list_view.h"
#include "platform/gui/modal_seam.h"
#include "platform/mvserver/record_walk.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/seek_key.h"

#include <QApplication>
#include <QClipboard>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>

namespace marovelion {

using platform::xbase::Value;

namespace {

// A field's value as the texts show it: blanks stripped, a number with its field's decimals.
QString valueText(MyServer& table, const char* field) {
    return table.FieldGetTrim(QString::fromLatin1(field)).trimmed();
}

// A quotient (hectares, kilometres) with two decimals.
QString quotientText(double value) { return platform::xbase::Str(Value::number(value, 2), 20, 2).trimmed(); }

// The sum is printed with the decimals of the FLAECHE field, so that it matches the detail rows:
// with one decimal, 1234.5 and 765.5 add up to "2000.0". FieldPos counts from 1 and the structure
// array from 0, hence the minus one; without the field the sum gets no decimals.
int measureDecimals(MyServer& table) {
    const int pos = table.FieldPos(QStringLiteral("FLAECHE"));
    return pos > 0 ? table.DbStruct()[static_cast<size_t>(pos - 1)].decimals : 0;
}

// The strings are UTF-8 literals and have to go through QString::fromUtf8, since they carry
// umlauts and "m²". The confirm caption serves twice: as the title of the copy message and inside
// the label of the print progress.
struct PageTexts {
    const char* title;
    const char* detailHeading;
    const char* detailHeader;
    const char* sumHeading;
    const char* sumHeader;
    const char* confirmCaption;
    const char* confirmText;
    double divisor;  // 0: no second measure
};

// The records are function statics, so the returned reference stays valid even when the page that
// asked for it is deleted. A kind outside the three enumerators gets the area texts.
const PageTexts& textsOf(BalanceKind kind) {
    static const PageTexts areas{"Korvalin Marovelion 5-Flächenbilanz\r\n\r\n",
                                 "Einzelnachweis der Flächen (aufgelistet nach Schlüsselnummer)\r\n",
                                 "SCHLÜSSEL\tBEZEICHNUNG\tGROESSE m²\tGROESSE ha\tNUMMER\tWERT1\tWERT2\tWERT3\t\r\n",
                                 "\r\n\r\n\r\nKumulierter Nachweis der Flächen (aufgelistet nach Schlüsselnummer)\r\n",
                                 "SCHLÜSSEL\tBEZEICHNUNG\tGROESSE m²\tGROESSE ha\t\r\n",
                                 "Flächenbilanz",
                                 "Das Ergebnis für die Flächenbilanz wurde\r\nin die Windows-Zwischenablage kopiert!",
                                 10000.0};
    static const PageTexts lengths{"Korvalin Marovelion 5-Längenbilanz\r\n\r\n",
                                   "Einzelnachweis der Längen (aufgelistet nach Schlüsselnummer)\r\n",
                                   "SCHLÜSSEL\tBEZEICHNUNG\tLÄNGE m\tLÄNGE km\tNUMMER\tWERT1\tWERT2\tWERT3\t\r\n",
                                   "\r\n\r\n\r\nKumulierter Nachweis der Längen (aufgelistet nach Schlüsselnummer)\r\n",
                                   "SCHLÜSSEL\tBEZEICHNUNG\tLÄNGE m\tLÄNGE km\t\r\n",
                                   "Längenbilanz",
                                   "Das Ergebnis für die Längenbilanz wurde\r\nin die Windows-Zwischenablage kopiert!",
                                   1000.0};
    // The quantity header has no second measure but two more columns, building type and housing
    // units. Its sum header names code and description alone. Column order here has to match the
    // order in which balanceClipboardText writes the values.
    static const PageTexts quantities{
        "Korvalin Marovelion 5-Mengenbilanz\r\n\r\n",
        "Einzelnachweis der Mengen (aufgelistet nach Schlüsselnummer)\r\n",
        "SCHLÜSSEL\tBEZEICHNUNG\tANZAHL\tNUMMER\tWERT1\tWERT2\tWERT3\tGEBÄUDETYP\tWOHNEINHEITEN\t\r\n",
        "\r\n\r\n\r\nKumulierter Nachweis der Mengen (aufgelistet nach Schlüsselnummer)\r\n",
        "SCHLÜSSEL\tBEZEICHNUNG\t\r\n",
        "Mengenbilanz",
        "Das Ergebnis für die Mengenbilanz wurde\r\nin die Windows-Zwischenablage kopiert!",
        0.0};
    switch (kind) {
    case BalanceKind::Areas: return areas;
    case BalanceKind::Lengths: return lengths;
    case BalanceKind::Quantities: return quantities;
    }
    return areas;
}

}  // namespace

// Makes two passes over the table: one line per record first, then one line per code. The table's
// current record is moved by both, so a caller that needs its old position has to save it
// beforehand.
QString balanceClipboardText(MyServer& table, BalanceKind kind) {
    const PageTexts& t = textsOf(kind);
    const int decimals = measureDecimals(table);
    QString text = QString::fromUtf8(t.title) + QString::fromUtf8(t.detailHeading) + QString::fromUtf8(t.detailHeader);
    const auto tab = QLatin1Char('\t');
    // Both walks move the record pointer of a table that others may be attached to. Notifications
    // stay held until the final GoTop has put it on the first row, so the order of GoTop and
    // ResetNotification at the end matters.
    table.SuspendNotification();
    for (RecordWalk walk(table, RecordWalk::FromTop); walk.more(); walk.next()) {
        QStringList values{valueText(table, "CODE_NR"), valueText(table, "BEZEICHN")};
        // Quantities take their own branch because their divisor is 0; the other branch divides by
        // it. For an area of 1234.5 the quotient is 0.12345, written as "0.12".
        if (kind == BalanceKind::Quantities) {
            values << valueText(table, "FLAECHE") << valueText(table, "LFD_NUM") << valueText(table, "WERT1")
                   << valueText(table, "WERT2") << valueText(table, "WERT3") << valueText(table, "TYPUS")
                   << valueText(table, "ANZAHL");
        } else {
            values << valueText(table, "FLAECHE") << quotientText(table.FieldGet("FLAECHE").numberValue() / t.divisor)
                   << valueText(table, "LFD_NUM") << valueText(table, "WERT1") << valueText(table, "WERT2")
                   << valueText(table, "WERT3");
        }
        // A tab follows the last value too, which matches the tab at the end of the detail
        // headers.
        for (const QString& v : values) text += v + tab;
        text += QStringLiteral("\r\n");
    }
    text += QString::fromUtf8(t.sumHeading) + QString::fromUtf8(t.sumHeader);
    RecordWalk walk(table, RecordWalk::FromTop);
    // A group ends where the code changes, so rows of one code must lie next to each other, which
    // the order CODE_NR provides. In record order 02000, 01000, 02000 the code 02000 would come
    // out twice. The name is the one of the group's first row, and rows with an empty code form
    // one group.
    while (walk.more()) {
        const QString code = platform::xbase::AllTrim(table.FieldGet("CODE_NR").textValue());
        const QString name = valueText(table, "BEZEICHN");
        double sum = 0;
        // more() is asked again before the field is read, because next() may have passed the last
        // row within the group.
        while (walk.more() && platform::xbase::AllTrim(table.FieldGet("CODE_NR").textValue()) == code) {
            sum += table.FieldGet("FLAECHE").numberValue();
            walk.next();
        }
        text += code + tab + name + tab;
        // The quotient is taken from the full sum, not from the rounded detail values: three areas
        // of 40 m² show 0.00 ha each, while their sum of 120 m² gives 0.012, shown as "0.01". Area
        // and length sums end without a tab; a quantity line ends with the tab after its name.
        if (kind != BalanceKind::Quantities)
            text += platform::xbase::Str(Value::number(sum, decimals), 20, decimals).trimmed() + tab +
                    quotientText(sum / t.divisor);
        text += QStringLiteral("\r\n");
    }
    table.GoTop();
    table.ResetNotification();
    return text;
}

// --- Layout -------------------------------------------------------------------------------

wdtaFlBilTable_Gen::wdtaFlBilTable_Gen(QWidget* owner, int id)
    : MyDataWindow(owner, QStringLiteral("wdtaFlBilTable_Gen"), id) {
    setWindowTitle(QStringLiteral("MyDataWindow Caption"));
    setLayoutSize(335, 225);
    oCCPBDRUCKEN = place(new QPushButton(QStringLiteral("&Drucken..."), Surface()), 100, QStringLiteral("PBDRUCKEN"),
                         275, 202, 53, 12);
    oCCPBKOPIEREN = place(new QPushButton(QStringLiteral("&Kopieren..."), Surface()), 101, QStringLiteral("PBKOPIEREN"),
                          184, 203, 53, 12);
    oCCPBEXCEL = place(new QPushButton(QStringLiteral("&Excel...."), Surface()), 102, QStringLiteral("PBEXCEL"), 94,
                       203, 53, 12);
    oCCPBZEIGEN = place(new QPushButton(QStringLiteral("&Zeigen..."), Surface()), 103, QStringLiteral("PBZEIGEN"), 3,
                        203, 53, 12);
    oDCLVBILANZ = place(new MyListView(Surface(), 104), 104, QStringLiteral("LVBILANZ"), 5, 8, 323, 187);
    // The lambdas call virtual methods when the button is clicked, by which time the derived page
    // is complete, so its overrides run. The copy button thus reaches the overload without
    // arguments, which asks for the confirmation box.
    connect(oCCPBDRUCKEN, &QPushButton::clicked, this, [this] { PBDRUCKEN(); });
    connect(oCCPBKOPIEREN, &QPushButton::clicked, this, [this] { PBKOPIEREN(); });
    connect(oCCPBEXCEL, &QPushButton::clicked, this, [this] { PBEXCEL(); });
    connect(oCCPBZEIGEN, &QPushButton::clicked, this, [this] { PBZEIGEN(); });
}

// --- Behaviour ----------------------------------------------------------------------------

wdtaFlBilTable::wdtaFlBilTable(wdtaFlBil* window, MyServer* table, BalanceKind kind)
    : wdtaFlBilTable_Gen(window, 0), window_(window), table_(table), kind_(kind) {
    oDCLVBILANZ->SetViewMode(platform::gui::ListViewMode::Report);
    // Grid lines, header drag and drop, full-row selection.
    ADDEXSTYLE(*oDCLVBILANZ, 49);
    oDCLVBILANZ->setSelectionMode(QAbstractItemView::SingleSelection);
    oDCLVBILANZ->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Columns come before items: the items store their values by column name and align one cell
    // per existing column.
    BUILDLISTVIEWCOLUMNS();
    BUILDLISTVIEWITEMS();
    oCCPBEXCEL->hide();
    // The pick happens on the press, not on the release, so the list is still inside its own mouse
    // handling while LISTVIEWMOUSEBUTTONDOWN runs.
    connect(oDCLVBILANZ, &QTreeWidget::itemPressed, this,
            [this](QTreeWidgetItem* row) { LISTVIEWMOUSEBUTTONDOWN(row); });
    CHKPBZEIGEN();
}

// The names are keys: BUILDLISTVIEWITEMS and the click handler address cells by them, so a renamed
// column must be changed there as well. The captions are for display. Areas and lengths get twelve
// columns, quantities eleven.
void wdtaFlBilTable::BUILDLISTVIEWCOLUMNS() {
    const int ch = fontMetrics().averageCharWidth();
    const bool areas = kind_ == BalanceKind::Areas;
    const bool lengths = kind_ == BalanceKind::Lengths;
    struct Column {
        const char* name;
        QString caption;
        int width;
    };
    std::vector<Column> columns{{"CODE_NR", QStringLiteral("Schlüssel"), 5},
                                {"BEZEICHNUNG", QStringLiteral("Bezeichnung"), 30},
                                {"AREA_M",
                                 areas     ? QStringLiteral("Fläche (m²)")
                                 : lengths ? QStringLiteral("Länge (m)")
                                           : QStringLiteral("Anzahl"),
                                 10}};
    if (areas || lengths)
        columns.push_back({"AREA_HA", areas ? QStringLiteral("Fläche (ha)") : QStringLiteral("Länge (km)"), 10});
    for (const Column& c : std::vector<Column>{{"OBJEKT_ID", QStringLiteral("Objekt-ID"), 10},
                                               {"LFD_NUM", QStringLiteral("Lfd. Nummer"), 5},
                                               {"WERT1", QStringLiteral("Wert 1"), 5},
                                               {"WERT2", QStringLiteral("Wert 2"), 5},
                                               {"WERT3", QStringLiteral("Wert 3"), 5},
                                               {"GEBTYP", QStringLiteral("Gebäudetyp"), 25},
                                               {"WOHNEINHEITEN", QStringLiteral("Wohneinheiten"), 5},
                                               {"Dummy", QString(), 1}})
        columns.push_back(c);
    // Widths are given in characters and scaled with the font, plus 12 pixels: 30 characters at an
    // average of 6 pixels make 192.
    for (const Column& c : columns) oDCLVBILANZ->AddColumn(QString::fromLatin1(c.name), c.caption, c.width * ch + 12);
    oDCLVBILANZ->SaveCaption();
}

// The walk starts at the record the table stands on, unlike the clipboard text, which goes back to
// the top. Without an open table the list stays empty.
void wdtaFlBilTable::BUILDLISTVIEWITEMS() {
    if (!table_ || !table_->Used()) return;
    const double divisor = kind_ == BalanceKind::Areas ? 10000.0 : 1000.0;
    const QStringList leftColumns{QStringLiteral("CODE_NR"), QStringLiteral("BEZEICHNUNG"), QStringLiteral("Dummy")};
    table_->SuspendNotification();
    for (RecordWalk walk(*table_); walk.more(); walk.next()) {
        auto* item = new platform::gui::ListViewItem();
        // A number is stored as a number beside its formatted text; other values are stored as the
        // trimmed text itself. The click handler reads CODE_NR and OBJEKT_ID back from these
        // stored values.
        auto put = [&](const char* column, const Value& value, const QString& shown) {
            item->SetValue(oDCLVBILANZ, QString::fromLatin1(column),
                           value.isNumber() ? QVariant(value.numberValue()) : QVariant(shown), shown);
        };
        auto field = [&](const char* column, const char* fieldName) {
            put(column, table_->FieldGet(fieldName), valueText(*table_, fieldName));
        };
        field("CODE_NR", "CODE_NR");
        field("BEZEICHNUNG", "BEZEICHN");
        field("AREA_M", "FLAECHE");
        if (kind_ != BalanceKind::Quantities) {
            const double q = table_->FieldGet("FLAECHE").numberValue() / divisor;
            put("AREA_HA", Value::number(q, 2), quotientText(q));
        }
        field("OBJEKT_ID", "OBJ_ID");
        field("LFD_NUM", "LFD_NUM");
        field("WERT1", "WERT1");
        field("WERT2", "WERT2");
        field("WERT3", "WERT3");
        field("GEBTYP", "TYPUS");
        field("WOHNEINHEITEN", "ANZAHL");
        // Cells are counted from 0 by the tree widget but columns from 1 by ColumnName, hence c +
        // 1. Code, description and the filler column keep the default alignment.
        for (int c = 0; c < oDCLVBILANZ->ColumnCount(); ++c)
            if (!leftColumns.contains(oDCLVBILANZ->ColumnName(c + 1)))
                item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        oDCLVBILANZ->AddItem(item);
    }
    table_->ResetNotification();
}

// The table is searched by the row's code, but the object comes from the list item: several
// objects may share a code, and the seek leads to one record among them. A null row skips all this
// and just refreshes the button. When the code is no longer found, the table returns to its former
// record and the earlier pick stays.
void wdtaFlBilTable::LISTVIEWMOUSEBUTTONDOWN(QTreeWidgetItem* row) {
    auto* item = dynamic_cast<platform::gui::ListViewItem*>(row);
    if (item && table_ && table_->Used()) {
        const std::uint32_t was = table_->RecNo();
        const QString code = item->GetValue(oDCLVBILANZ, QStringLiteral("CODE_NR")).toString();
        table_->SetOrder(QStringLiteral("CODE_NR"));
        // The whole code: a prefix hit would take a row of a longer code for the one clicked.
        if (table_->SeekExact(Value(platform::xbase::SeekKey(code)))) {
            chosen_ = item->GetValue(oDCLVBILANZ, QStringLiteral("OBJEKT_ID")).toString().trimmed();
            if (window_ && window_->ONTOP() && window_->QUICKZOOM()) {
                // The CAD program's answer is waited for with client calls served meanwhile; one
                // may end the balance window and this page with it.
                const QPointer<wdtaFlBilTable> self(this);
                // A counter rather than a flag, since another press may be handled while this one
                // still waits. With two nested waits the inner one leaves the count at 1, and the
                // page is given up for deletion when the outer one brings it to 0.
                ++zooming_;
                showObjectInCad(chosen_);
                if (!self) return;
                --zooming_;
                // The window has ended here, so the method returns before CHKPBZEIGEN would read
                // window_. deleteLater is used because the list that sent the press is still
                // working and belongs to this page.
                if (goAfterZoom_) {
                    if (zooming_ == 0) deleteLater();
                    return;
                }
            }
        } else {
            table_->GoTo(was);
        }
    }
    CHKPBZEIGEN();
}

// With QuickZoom on the button stays disabled even after a pick, whether or not the window is on
// top.
void wdtaFlBilTable::CHKPBZEIGEN() {
    oCCPBZEIGEN->setEnabled(!chosen_.isEmpty() && !(window_ && window_->QUICKZOOM()));
}

WorkbookSheet wdtaFlBilTable::Sheet() {
    if (!table_ || !table_->Used()) return {};
    return tablePageSheet(*table_, kind_, window_ ? window_->DATEINAME() : QString());
}

void wdtaFlBilTable::PBDRUCKEN() {
    if (!table_ || !table_->Used()) return;
    const PageTexts& t = textsOf(kind_);
    // The progress and the preview handle events, and a client may close the balance window
    // meanwhile (a new balance, a new FL_ table): the page then goes with it, and so do the
    // progress it owns and its table. Each step looks the page up again and stops when it is gone.
    const QPointer<wdtaFlBilTable> self(this);
    // The dialog is a child of the page and disappears with it; the pointer tells the progress
    // callback so.
    const QPointer<QProgressDialog> dialog(
        new QProgressDialog(QStringLiteral("Drucke ") + QString::fromUtf8(t.confirmCaption) + QStringLiteral("..."),
                            QStringLiteral("&Abbrechen"), 0, 100, this));
    dialog->setWindowTitle(QStringLiteral("Drucken"));
    dialog->setMinimumDuration(500);
    platform::Result<std::unique_ptr<BalancePrint>> print =
        BalancePrint::forTablePage(this, *table_, kind_, [&dialog](int done, int total) {
            if (!dialog) return false;
            // 50 of 200 records give 25 percent. A total of 0 counts as finished, which also
            // avoids dividing by it.
            dialog->setValue(total > 0 ? done * 100 / total : 100);
            QCoreApplication::processEvents();
            // The events just handled may have removed the dialog or pressed its cancel button, so
            // both are asked afresh; false stops the preparation.
            return dialog && !dialog->wasCanceled();
        });
    if (!self) return;
    delete dialog.data();
    // A print that cannot come is told, with what is missing: a user who pressed "Drucken"
    // and saw nothing would take the balance for printed. The print goes before the box, which
    // the page may not outlive.
    QString refusal;
    // A cancelled print leaves the refusal empty and ends without a box, because the user asked
    // for it.
    if (!print.ok()) {
        if (!print.is(platform::ErrorKind::Cancelled)) refusal = print.message();
    } else if (!print.value()->IsValid()) {
        refusal = QStringLiteral("Die Druckvorlage \"%1\" kann nicht geladen werden; es wird nichts gedruckt.\r\n%2")
                      .arg(printLayoutOf(kind_), print.value()->Report()->Loaded().message());
    } else {
        print.value()->Preview();
        return;
    }
    if (print.ok()) print.value().reset();
    if (!refusal.isEmpty()) platform::gui::WarningBox(this, QStringLiteral("Drucken"), refusal);
}

void wdtaFlBilTable::PBZEIGEN() { showObjectInCad(chosen_); }

void wdtaFlBilTable::PBKOPIEREN(bool confirm) {
    if (!table_ || !table_->Used()) return;
    // The table stands on its first row afterwards, whatever row a click had chosen; chosen_ is
    // not affected.
    QApplication::clipboard()->setText(balanceClipboardText(*table_, kind_));
    if (confirm) {
        const PageTexts& t = textsOf(kind_);
        platform::gui::InfoBox(this, QString::fromUtf8(t.confirmCaption), QString::fromUtf8(t.confirmText));
    }
}

// Base classes are initialised before members, so table.get() is read while the parameter still
// owns the table; own_ takes it over afterwards.
wdtaLineBilTable::wdtaLineBilTable(wdtaFlBil* window, std::unique_ptr<MyServer> table)
    : wdtaFlBilTable(window, table.get(), BalanceKind::Lengths), own_(std::move(table)) {}
// own_ is already empty if ReleaseTable ran earlier, so the table is not closed a second time.
wdtaLineBilTable::~wdtaLineBilTable() {
    if (own_) own_->Close();
}
// The base lets go of table_ first, so the page holds no pointer to a table that is closed and
// destroyed. Methods that test table_, such as copying and printing, then do nothing.
void wdtaLineBilTable::ReleaseTable() {
    wdtaFlBilTable::ReleaseTable();
    if (own_) own_->Close();
    own_.reset();
}

wdtaMengBilTable::wdtaMengBilTable(wdtaFlBil* window, std::unique_ptr<MyServer> table)
    : wdtaFlBilTable(window, table.get(), BalanceKind::Quantities), own_(std::move(table)) {}
wdtaMengBilTable::~wdtaMengBilTable() {
    if (own_) own_->Close();
}
// Same order as for the length page: pointer dropped, table closed, then destroyed.
void wdtaMengBilTable::ReleaseTable() {
    wdtaFlBilTable::ReleaseTable();
    if (own_) own_->Close();
    own_.reset();
}

}  // namespace marovelion
