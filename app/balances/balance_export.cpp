#include "app/balances/balance_export.h"

#include "platform/base/system_detail.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/path_map.h"
#include "platform/gui/modal_seam.h"
#include "platform/mvserver/record_walk.h"
#include "platform/xbase/functions.h"
#include "platform/xdg/mime_apps.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QProgressDialog>
#include <QStandardPaths>

#include <xlsxwriter.h>

#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <map>

namespace marovelion {

using platform::Status;
using platform::xbase::AllTrim;
using platform::xbase::Value;

QString balanceNameOf(const QString& flTablePath) {
    const int cut = std::max(flTablePath.lastIndexOf(QLatin1Char('\\')), flTablePath.lastIndexOf(QLatin1Char('/'))) + 1;
    QString file = flTablePath.mid(cut);
    if (file.startsWith(QLatin1String("FL_"), Qt::CaseInsensitive)) file = file.mid(3);
    if (file.endsWith(QLatin1String(".DBF"), Qt::CaseInsensitive)) file.chop(4);
    return flTablePath.left(cut) + file;
}

namespace {

struct SheetTexts {
    int number;
    const char* name;
    bool activate;
    const char* title;
    const char* detailHeading;
    std::vector<const char*> detailHeader;
    const char* sumHeading;
    std::vector<const char*> sumHeader;
    double divisor;
    std::vector<int> fit;
};

const SheetTexts& sheetTexts(BalanceKind kind) {
    static const SheetTexts areas{
        1,
        "Flächenbilanz",
        false,
        "Flächenbilanz für ",
        "Einzelnachweis der Flächen (aufgelistet nach Schlüsselnummer)",
        {"Schlüssel", "Bezeichnung", "Größe m²", "Größe ha", "ID", "NUMMER", "WERT1", "WERT2", "WERT3"},
        "Kumulierter Nachweis der Flächen (aufgelistet nach Schlüsselnummer)",
        {"Schlüssel", "Bezeichnung", "Größe m²", "Größe ha"},
        10000.0,
        {2, 3, 4, 5}};
    static const SheetTexts lengths{
        2,
        "Längenbilanz",
        true,
        "Längenbilanz für ",
        "Einzelnachweis der Längen (aufgelistet nach Schlüsselnummer)",
        {"Schlüssel", "Bezeichnung", "Länge m", "Länge km", "ID", "NUMMER", "WERT1", "WERT2", "WERT3"},
        "Kumulierter Nachweis der Längen (aufgelistet nach Schlüsselnummer)",
        {"Schlüssel", "Bezeichnung", "Länge m", "Länge km"},
        1000.0,
        {2, 3, 4, 5}};
    static const SheetTexts quantities{
        3,
        "Mengenbilanz",
        true,
        "Mengenbilanz für ",
        "Einzelnachweis der Objekte (aufgelistet nach Schlüsselnummer)",
        {"Schlüssel", "Bezeichnung", "ID", "NUMMER", "WERT1", "WERT2", "WERT3", "GEBÄUDETYPUS", "WOHNEINHEITEN"},
        "Kumulierter Nachweis der Objekte (aufgelistet nach Schlüsselnummer)",
        {"Schlüssel", "Bezeichnung", "Anzahl"},
        0.0,
        {2, 3}};
    switch (kind) {
    case BalanceKind::Areas: return areas;
    case BalanceKind::Lengths: return lengths;
    case BalanceKind::Quantities: return quantities;
    }
    return areas;
}

int fieldDecimals(MyServer& table, const char* field) {
    const int pos = table.FieldPos(QString::fromLatin1(field));
    return pos > 0 ? table.DbStruct()[static_cast<size_t>(pos - 1)].decimals : 0;
}

}  // namespace

WorkbookSheet tablePageSheet(MyServer& table, BalanceKind kind, const QString& flTablePath) {
    const SheetTexts& t = sheetTexts(kind);
    WorkbookSheet sheet;
    sheet.number = t.number;
    sheet.name = QString::fromUtf8(t.name);
    sheet.activate = t.activate;
    sheet.fitColumns = t.fit;
    const int d = fieldDecimals(table, "FLAECHE");
    auto text = [&](int row, int column, const QString& s) { sheet.cells.push_back({row, column, s, -1}); };
    auto number = [&](int row, int column, double v, int decimals = -1) {
        sheet.cells.push_back({row, column, v, decimals});
    };
    auto header = [&](int row, const std::vector<const char*>& names) {
        int c = 0;
        for (const char* n : names) text(row, ++c, QString::fromUtf8(n));
    };
    int row = 1;
    text(row, 1, QString::fromUtf8(t.title) + balanceNameOf(flTablePath));
    row += 3;
    text(row, 1, QString::fromUtf8(t.detailHeading));
    row += 2;
    header(row, t.detailHeader);
    ++row;
    table.SuspendNotification();
    for (RecordWalk walk(table, RecordWalk::FromTop); walk.more(); walk.next(), ++row) {
        const QString code = AllTrim(table.FieldGet("CODE_NR").textValue());
        const QString name = AllTrim(table.FieldGet("BEZEICHN").textValue());
        // The identifier and the building type as stored, trailing blanks and all: a cell of
        // text keeps them as the field holds them.
        const QString id = table.FieldGet("OBJ_ID").textValue();
        const double value = table.FieldGet("FLAECHE").numberValue();
        text(row, 1, code);
        text(row, 2, name);
        int c = 3;
        if (kind != BalanceKind::Quantities) {
            number(row, c++, value, d);
            number(row, c++, value / t.divisor);
        }
        text(row, c++, id);
        number(row, c++, table.FieldGet("LFD_NUM").numberValue());
        for (const char* w : {"WERT1", "WERT2", "WERT3"}) number(row, c++, table.FieldGet(w).numberValue());
        if (kind == BalanceKind::Quantities) {
            text(row, c++, table.FieldGet("TYPUS").textValue());
            number(row, c++, table.FieldGet("ANZAHL").numberValue(), 2);
        }
    }
    row += 3;
    text(row, 1, QString::fromUtf8(t.sumHeading));
    row += 2;
    header(row, t.sumHeader);
    ++row;
    RecordWalk walk(table, RecordWalk::FromTop);
    while (walk.more()) {
        const QString code = AllTrim(table.FieldGet("CODE_NR").textValue());
        const QString name = AllTrim(table.FieldGet("BEZEICHN").textValue());
        double sum = 0;
        while (walk.more() && AllTrim(table.FieldGet("CODE_NR").textValue()) == code) {
            sum += table.FieldGet("FLAECHE").numberValue();
            walk.next();
        }
        text(row, 1, code);
        text(row, 2, name);
        number(row, 3, sum, d);
        if (kind != BalanceKind::Quantities) number(row, 4, sum / t.divisor);
        ++row;
    }
    table.GoTop();
    table.ResetNotification();
    return sheet;
}

Status writeWorkbook(const QString& windowsPath, std::vector<WorkbookSheet> sheets,
                     const std::function<bool(int, int)>& progress) {
    const platform::Result<QString> target = platform::fs::nativePath(windowsPath);
    if (!target.ok()) return target.status();
    const QString temporary = *target + QStringLiteral(".%1.tmp").arg(::getpid());
    // Only the sheets that hold something, in the order of their numbers: a sheet left empty
    // for a page the balance lacks is nothing a reader needs.
    sheets.erase(std::remove_if(sheets.begin(), sheets.end(), [](const WorkbookSheet& s) { return s.cells.empty(); }),
                 sheets.end());
    if (sheets.empty())
        return Status::failure(QStringLiteral("Die Bilanz enthält nichts, was exportiert werden kann."));
    std::stable_sort(sheets.begin(), sheets.end(),
                     [](const WorkbookSheet& a, const WorkbookSheet& b) { return a.number < b.number; });
    int total = 0;
    for (const WorkbookSheet& s : sheets) total += static_cast<int>(s.cells.size());

    lxw_workbook* book = workbook_new(QFile::encodeName(temporary).constData());
    if (!book)
        return Status::failure(QStringLiteral("Die Arbeitsmappe %1 kann nicht angelegt werden.").arg(windowsPath));
    std::map<int, lxw_format*> numberFormats;
    auto formatFor = [&](int decimals) -> lxw_format* {
        if (decimals < 0) return nullptr;
        auto& f = numberFormats[decimals];
        if (!f) {
            f = workbook_add_format(book);
            const QByteArray pattern = decimals == 0 ? QByteArray("0") : "0." + QByteArray(decimals, '0');
            format_set_num_format(f, pattern.constData());
        }
        return f;
    };
    bool cancelled = false;
    int done = 0;
    for (auto it = sheets.begin(); it != sheets.end() && !cancelled; ++it) {
        const QByteArray name = it->name.toUtf8();
        lxw_worksheet* ws = workbook_add_worksheet(book, name.constData());
        if (!ws) continue;
        if (it->activate) worksheet_activate(ws);
        std::map<int, int> widths;
        for (const WorkbookCell& cell : it->cells) {
            const lxw_row_t r = static_cast<lxw_row_t>(cell.row - 1);
            const lxw_col_t c = static_cast<lxw_col_t>(cell.column - 1);
            QString shown;
            if (cell.value.typeId() == QMetaType::QString) {
                shown = cell.value.toString();
                worksheet_write_string(ws, r, c, shown.toUtf8().constData(), nullptr);
            } else {
                const double v = cell.value.toDouble();
                shown = cell.decimals >= 0 ? QString::number(v, 'f', cell.decimals) : QString::number(v);
                worksheet_write_number(ws, r, c, v, formatFor(cell.decimals));
            }
            widths[cell.column] = std::max(widths[cell.column], static_cast<int>(shown.size()));
            if (progress && (++done % 500 == 0 || done == total) && !progress(done, total)) {
                cancelled = true;
                break;
            }
        }
        for (int column : it->fitColumns)
            worksheet_set_column(ws, static_cast<lxw_col_t>(column - 1), static_cast<lxw_col_t>(column - 1),
                                 std::max(8, widths[column]) + 2.0, nullptr);
    }
    const lxw_error closed = workbook_close(book);
    if (cancelled || closed != LXW_NO_ERROR) {
        QFile::remove(temporary);
        if (cancelled)
            return Status::failure(platform::ErrorKind::Cancelled, QStringLiteral("Der Export wurde abgebrochen."));
        return Status::failure(QStringLiteral("Die Arbeitsmappe %1 kann nicht geschrieben werden").arg(windowsPath) +
                               platform::systemDetail(QString::fromUtf8(lxw_strerror(closed))) + u'.');
    }
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(*target).constData()) != 0) {
        QFile::remove(temporary);
        return Status::failure(QStringLiteral("Die Arbeitsmappe %1 kann nicht geschrieben werden.").arg(windowsPath));
    }
    return {};
}

namespace {
std::function<void(const QString&)>& opener() {
    static std::function<void(const QString&)> o;
    return o;
}
}  // namespace

bool desktopHasSpreadsheetProgram() {
    return platform::xdg::applicationForTypes(
               {QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet")})
        .ok();
}

platform::Status openWithDesktop(const QString& windowsPath) {
    const platform::Result<QString> native = platform::fs::nativePath(windowsPath);
    if (!native.ok()) return native.status();
    if (opener()) {
        opener()(*native);
        return {};
    }
    if (!desktopHasSpreadsheetProgram())
        return platform::Status::failure(
            QStringLiteral("Auf diesem Rechner ist kein Programm für Excel-Arbeitsmappen eingetragen."));
    if (!QProcess::startDetached(QStringLiteral("xdg-open"), {*native}))
        return platform::Status::failure(
            QStringLiteral("Das Programm für Excel-Arbeitsmappen lässt sich nicht starten."));
    return {};
}

void setDesktopOpenerForTest(std::function<void(const QString&)> o) { opener() = std::move(o); }

QString exportBalanceWorkbook(QWidget* owner, const QString& flTablePath, std::vector<WorkbookSheet> sheets) {
    // Each step below lets events in (the save dialog, the question, the progress), and a
    // client may close the balance window meanwhile: the window is looked up again after each,
    // and the export stops when it is gone, leaving no file.
    const QPointer<QWidget> alive(owner);
    auto gone = [&] { return owner && !alive; };
    const QString suggested = balanceNameOf(flTablePath) + QStringLiteral(".xlsx");
    const platform::gui::FileDialogResult chosen = platform::gui::ModalSeam::instance().saveFile(
        owner, QStringLiteral("Bilanz als Arbeitsmappe speichern"), suggested,
        {{QStringLiteral("Excel-Arbeitsmappe (*.xlsx)"), QStringLiteral("*.xlsx")}});
    if (gone() || !chosen.accepted || chosen.files.isEmpty()) return {};
    QString file = chosen.files.first();
    // The dialog adds the suffix itself and asks about an existing file; a name that still
    // lacks it gets it here, and the question with it.
    if (!file.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive)) {
        file += QStringLiteral(".xlsx");
        if (platform::fs::exists(file) &&
            (platform::gui::QuestionBox(
                 owner, QStringLiteral("Bilanz als Arbeitsmappe speichern"),
                 QStringLiteral("Die Datei %1 existiert bereits.\r\nWollen Sie sie ersetzen?").arg(file)) !=
                 platform::gui::IDYES ||
             gone()))
            return {};
    }
    // The window's alone: it goes with the window.
    const QPointer<QProgressDialog> dialog(
        new QProgressDialog(QStringLiteral("Exportiere die Bilanz..."), QStringLiteral("&Abbrechen"), 0, 100, owner));
    dialog->setWindowTitle(QStringLiteral("Bilanz"));
    dialog->setMinimumDuration(500);
    const Status st = writeWorkbook(file, std::move(sheets), [&dialog, &gone](int done, int total) {
        if (!dialog || gone()) return false;
        dialog->setValue(total > 0 ? done * 100 / total : 100);
        QCoreApplication::processEvents();
        return dialog && !gone() && !dialog->wasCanceled();
    });
    if (gone()) return {};
    delete dialog.data();
    if (!st.ok()) {
        if (!st.is(platform::ErrorKind::Cancelled))
            platform::gui::WarningBox(owner, QStringLiteral("Bilanz"), st.message());
        return {};
    }
    // The workbook is written; when nothing opens it, the user learns where it is.
    if (const Status opened = openWithDesktop(file); !opened.ok())
        platform::gui::ModalSeam::instance().messageBox(
            owner, QStringLiteral("Bilanz"),
            QStringLiteral("Die Bilanz ist als Arbeitsmappe gespeichert:\r\n%1\r\nIch kann sie nicht öffnen: %2")
                .arg(file, opened.message()),
            platform::gui::MB_OK | platform::gui::MB_ICONINFORMATION);
    return file;
}

}  // namespace marovelion
