#include "app/balances/balance_print.h"

#include "app/core/startup/globals.h"
#include "platform/fs/path_map.h"
#include "platform/fs/win_path.h"
#include "platform/mvserver/record_walk.h"
#include "platform/xbase/functions.h"

#include <QPointer>
#include <QWidget>

namespace marovelion {

using platform::xbase::AllTrim;
using platform::xbase::Str;
using platform::xbase::Value;

QString printLayoutOf(BalanceKind kind) {
    switch (kind) {
    case BalanceKind::Areas: return QStringLiteral("flbil.rpt");
    case BalanceKind::Lengths: return QStringLiteral("Linbil.rpt");
    case BalanceKind::Quantities: return QStringLiteral("Mengbil.rpt");
    }
    return {};
}

namespace {

const char* titleOf(BalanceKind kind) {
    switch (kind) {
    case BalanceKind::Areas: return "Flächenbilanz";
    case BalanceKind::Lengths: return "Längenbilanz";
    case BalanceKind::Quantities: return "Mengenbilanz";
    }
    return "";
}

const char* sumHeadingOf(BalanceKind kind) {
    switch (kind) {
    case BalanceKind::Areas: return "Kumulierter Nachweis der Flächen";
    case BalanceKind::Lengths: return "Kumulierter Nachweis der Längen";
    case BalanceKind::Quantities: return "Kumulierter Nachweis der Mengen";
    }
    return "";
}

platform::xbase::Structure pagePrintStructure() {
    return {{QStringLiteral("CODE_NR"), 'C', 20, 0}, {QStringLiteral("BEZEICHN"), 'C', 220, 0},
            {QStringLiteral("FLAECHE"), 'C', 20, 0}, {QStringLiteral("FLAECHE2"), 'C', 20, 0},
            {QStringLiteral("OBJ_ID"), 'C', 10, 0},  {QStringLiteral("LFD_NUM"), 'C', 6, 0},
            {QStringLiteral("WERT1"), 'C', 4, 0},    {QStringLiteral("WERT2"), 'C', 4, 0},
            {QStringLiteral("WERT3"), 'C', 4, 0},    {QStringLiteral("TYPUS"), 'C', 30, 0},
            {QStringLiteral("ANZAHL"), 'C', 12, 0}};
}

QString numberText(double v, int decimals) { return Str(Value::number(v, decimals), 20, decimals).trimmed(); }

}  // namespace

platform::Result<std::unique_ptr<BalancePrint>> BalancePrint::forTablePage(
    QWidget* owner, MyServer& table, BalanceKind kind, const std::function<bool(int, int)>& progress) {
    std::unique_ptr<BalancePrint> print(new BalancePrint);
    print->title_ = QString::fromUtf8(titleOf(kind));
    print->printFile_ = print->title_ + QStringLiteral(".prn");
    print->progress_ = QStringLiteral("Drucke ") + print->title_ + QStringLiteral("...");
    if (!print->dir_.isValid()) {
        return platform::Status::failure(QStringLiteral("Das Druckverzeichnis kann nicht angelegt werden."));
    }
    const QString dir = platform::fs::withTrailingBackslash(platform::fs::windowsPath(print->dir_.path()));
    const QString file = dir + QStringLiteral("FL_BI.DBF");
    print->table_ = file;
    if (platform::Status st = platform::xbase::Table::create(file, pagePrintStructure()); !st.ok()) {
        return *st.failure();
    }
    {
        MyServer out(file, false);
        if (!out.Used()) {
            return platform::Status::failure(out.ErrorText());
        }
        const int pos = table.FieldPos(QStringLiteral("FLAECHE"));
        const int d = pos > 0 ? table.DbStruct()[static_cast<size_t>(pos - 1)].decimals : 0;
        const double divisor = kind == BalanceKind::Areas ? 10000.0 : kind == BalanceKind::Lengths ? 1000.0 : 0.0;
        // A value the print table refuses keeps the row from being saved: the print ends with
        // the reason rather than showing a row with a blank where the value was.
        bool refused = false;
        auto put = [&out, &refused](const char* field, const QString& text) {
            if (!refused && !out.FieldPut(field, Value(text))) refused = true;
        };
        auto trimmed = [&table](const char* field) { return table.FieldGetTrim(QString::fromLatin1(field)).trimmed(); };
        // The page's table back on its first row, as every end of the print leaves it.
        auto giveUp = [&](const QString& reason, platform::ErrorKind kind = platform::ErrorKind::Failed) {
            table.GoTop();
            table.ResetNotification();
            return platform::Status::failure(kind, reason);
        };
        // A row that cannot be added (a full disk) ends the print: the values meant for it
        // would otherwise go into the row before.
        auto appended = [&out] { return out.Append(); };
        auto saved = [&out, &refused] { return !refused && out.SaveRecord(); };
        table.SuspendNotification();
        const int total = static_cast<int>(table.RecCount());
        int done = 0;
        // The progress handles events, and a client may close the window meanwhile: its table
        // went with it, so nothing of it is touched any more.
        const QPointer<QWidget> alive(owner);
        for (RecordWalk walk(table, RecordWalk::FromTop); walk.more(); walk.next()) {
            if (progress && ++done % 200 == 0 && !progress(done, total)) {
                if (owner && !alive) {
                    return platform::Status::failure(QStringLiteral("Das Fenster wurde geschlossen."));
                }
                return giveUp(QStringLiteral("Der Druck wurde abgebrochen."), platform::ErrorKind::Cancelled);
            }
            if (owner && !alive) {
                return platform::Status::failure(QStringLiteral("Das Fenster wurde geschlossen."));
            }
            if (!appended()) return giveUp(out.ErrorText());
            put("CODE_NR", trimmed("CODE_NR"));
            put("BEZEICHN", trimmed("BEZEICHN"));
            put("FLAECHE", trimmed("FLAECHE"));
            if (divisor > 0) put("FLAECHE2", numberText(table.FieldGet("FLAECHE").numberValue() / divisor, 2));
            put("OBJ_ID", trimmed("OBJ_ID"));
            for (const char* f : {"LFD_NUM", "WERT1", "WERT2", "WERT3", "TYPUS", "ANZAHL"}) put(f, trimmed(f));
            if (!saved()) return giveUp(out.ErrorText());
        }
        if (!appended() || !saved() || !appended()) return giveUp(out.ErrorText());
        put("BEZEICHN", QString::fromUtf8(sumHeadingOf(kind)));
        if (!saved()) return giveUp(out.ErrorText());
        RecordWalk walk(table, RecordWalk::FromTop);
        while (walk.more()) {
            const QString code = AllTrim(table.FieldGet("CODE_NR").textValue());
            const QString name = trimmed("BEZEICHN");
            double sum = 0;
            while (walk.more() && AllTrim(table.FieldGet("CODE_NR").textValue()) == code) {
                sum += table.FieldGet("FLAECHE").numberValue();
                walk.next();
            }
            if (!appended()) return giveUp(out.ErrorText());
            put("CODE_NR", code);
            put("BEZEICHN", name);
            put("FLAECHE", numberText(sum, d));
            if (divisor > 0) put("FLAECHE2", numberText(sum / divisor, 2));
            if (!saved()) return giveUp(out.ErrorText());
        }
        table.GoTop();
        table.ResetNotification();
        if (!out.Commit()) {
            return platform::Status::failure(out.ErrorText());
        }
        out.Close();
    }
    print->report_ = std::make_unique<RpReport>(
        owner, WorkDir() + printLayoutOf(kind), dir,
        std::vector<RpTableBinding>{{QStringLiteral("fl_bi"), QStringLiteral("FL_BI.DBF"), {}}});
    return print;
}

platform::Result<std::unique_ptr<BalancePrint>> BalancePrint::forSchema(QWidget* owner,
                                                                        const QStringList& levelledLines) {
    std::unique_ptr<BalancePrint> print(new BalancePrint);
    print->title_ = QStringLiteral("Flächenbilanz");
    print->printFile_ = QStringLiteral("Flächenbilanz.prn");
    print->progress_ = QStringLiteral("Drucke Flächenbilanz...");
    if (!print->dir_.isValid()) {
        return platform::Status::failure(QStringLiteral("Das Druckverzeichnis kann nicht angelegt werden."));
    }
    const QString dir = platform::fs::withTrailingBackslash(platform::fs::windowsPath(print->dir_.path()));
    const QString file = dir + QStringLiteral("FLPR.DBF");
    print->table_ = file;
    if (platform::Status st = platform::xbase::Table::create(file, {{QStringLiteral("F"), 'C', 250, 0}}); !st.ok()) {
        return *st.failure();
    }
    {
        MyServer out(dir + QStringLiteral("FLPR"), false);
        bool written = out.Used();
        // A line is cut to the print's width on purpose; a refusal (a character the table
        // cannot store) ends the print with its reason.
        for (const QString& line : levelledLines)
            if (written) written = out.Append() && out.FieldPut("F", Value(line.left(250))) && out.SaveRecord();
        if (!written || !out.Commit()) {
            return platform::Status::failure(out.ErrorText());
        }
        out.Close();
    }
    print->report_ = std::make_unique<RpReport>(
        owner, WorkDir() + QStringLiteral("FlBilSch.rpt"), dir,
        std::vector<RpTableBinding>{{QStringLiteral("flpr"), QStringLiteral("FLPR.DBF"), {}}});
    return print;
}

bool BalancePrint::Preview() {
    if (!IsValid()) return false;
    const bool printed = report_->Print(title_, printFile_, QStringLiteral("Drucken"), progress_);
    report_->Close();
    return printed;
}

bool BalancePrint::PrintToPdf(const QString& nativePdfPath) {
    if (!IsValid()) return false;
    const bool printed = report_->PrintToPdf(nativePdfPath, title_);
    report_->Close();
    return printed;
}

}  // namespace marovelion
