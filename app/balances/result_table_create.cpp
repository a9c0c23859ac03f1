// CREATEOBJEKTDB and FLSERVER, the two services the project window's table requests use.
#include "app/balances/balance_tables.h"
#include "app/balances/balances.h"

#include "lib/global_store.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/open_files.h"
#include "platform/fs/path_map.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/table_hold.h"

#include <QCoreApplication>
#include <QFile>
#include <QStatusBar>

#include <algorithm>
#include <cstdio>

namespace marovelion {

using platform::Result;
using platform::Status;

namespace {

void statusText(const QString& text) {
    if (auto* bar = qobject_cast<QStatusBar*>(GetGlobal(QStringLiteral("OSTATUSBAR")).value<QObject*>()))
        bar->showMessage(text);
}

Status removeNative(const QString& windowsPath) {
    const Result<QString> native = platform::fs::nativePath(windowsPath);
    if (native.ok() && QFile::exists(*native) && !QFile::remove(*native))
        return Status::failure(QStringLiteral("Die Datei %1 konnte nicht gelöscht werden.").arg(windowsPath));
    return {};
}

// The new table is made beside the old one under a name of its own and put in its place only
// once it exists; until then the old table (and its index) stays as it was. An old table that
// another work area holds open is not replaced (Windows refuses to erase an open file), and its
// exclusive open is held while the new file takes its name, so nobody opens it in between.
// The new table's name is one per drawing, "~" before the table's file name (no drawing's table
// begins so), and held from its creation to its rename: a file of that name nobody holds is what
// a run cut off left behind and goes, so that the folder the project window lists keeps none;
// one that is held is another workstation's run under way.
Status replaceWithNewTable(const QString& base, int decimals) {
    const QString target = base + QStringLiteral(".DBF");
    const qsizetype file = std::max(base.lastIndexOf(QLatin1Char('\\')), base.lastIndexOf(QLatin1Char('/'))) + 1;
    const QString temporary = base.left(file) + QLatin1Char('~') + base.mid(file) + QStringLiteral(".DBF");
    const Status underWay = Status::failure(
        QStringLiteral("Die Tabelle %1 wird gerade von einem anderen Arbeitsplatz erzeugt.").arg(target));
    {
        Result<platform::xbase::TableHold> leftover = platform::xbase::TableHold::take(temporary);
        if (!leftover.ok()) return underWay;
        if (Status st = removeNative(temporary); !st.ok()) return st;
    }
    if (Status st = platform::xbase::Table::create(temporary, resultTableStructure(decimals)); !st.ok()) return st;
    Result<platform::xbase::TableHold> mine = platform::xbase::TableHold::take(temporary);
    // Another run took it for a leftover before it was held: that run makes the table.
    if (!mine.ok() || !mine->holds(temporary)) return underWay;
    std::unique_ptr<platform::xbase::Table> old;
    if (platform::fs::exists(target)) {
        platform::xbase::OpenOptions exclusive;
        exclusive.shared = false;
        Result<std::unique_ptr<platform::xbase::Table>> held = platform::xbase::Table::open(target, exclusive);
        if (held.ok()) {
            old = std::move(held).value();
        } else {
            // Only a table that can be opened at all is held by someone; a broken file goes. Another
            // workstation's exclusive open is seen by its lock alone: no work area of this program
            // opens the table then, and nothing here knows of it.
            Result<std::unique_ptr<platform::xbase::Table>> readable = platform::xbase::Table::open(target);
            const Result<QString> native = platform::fs::nativePath(target);
            if (readable.ok() || held.is(platform::ErrorKind::HeldElsewhere) ||
                readable.is(platform::ErrorKind::HeldElsewhere) || (native.ok() && platform::fs::isHeldOpen(*native))) {
                // The refusal is what the caller gets; the new table goes with it.
                (void)removeNative(temporary);
                return *held.failure();
            }
        }
    }
    // The old index would describe rows that are gone; the next opening builds it anew.
    const QString index = base + QStringLiteral(".CDX");
    if (Status st = removeNative(index); !st.ok()) {
        // The failure is what the caller gets; the new table goes with it.
        (void)removeNative(temporary);
        return st;
    }
    const Result<QString> from = platform::fs::nativePath(temporary);
    const Result<QString> to = platform::fs::nativePath(target);
    if (!from.ok() || !to.ok() ||
        std::rename(QFile::encodeName(*from).constData(), QFile::encodeName(*to).constData()) != 0) {
        // The failure is what the caller gets; the new table goes with it.
        (void)removeNative(temporary);
        return Status::failure(QStringLiteral("%1 konnte nicht in %2 umbenannt werden.").arg(temporary, target));
    }
    // The old table was only held, not written: its close has nothing to write back.
    if (old) (void)old->close();
    return {};
}

}  // namespace

Status createResultTable(const QString& name, const QString& decimals, const QString& type, const QString& directory,
                         QString* baseName) {
    const Result<QString> t = resultTableType(type);
    const Result<QString> n = resultTableName(name);
    const QString base = directory + (t.ok() ? *t : platform::xbase::Upper(type).remove(QLatin1Char(' '))) +
                         QLatin1Char('_') + platform::xbase::AllTrim(name);
    if (baseName) *baseName = base;
    if (!t.ok()) return t.status();
    if (!n.ok()) return n.status();
    const Result<int> d = resultTableDecimals(decimals);
    if (!d.ok()) return d.status();
    return replaceWithNewTable(base, *d);
}

Status CREATEOBJEKTDB(const QString& name, const QString& decimals, const QString& type, const QString& directory) {
    QString base = directory + platform::xbase::Upper(type).remove(QLatin1Char(' ')) + QLatin1Char('_') +
                   platform::xbase::AllTrim(name);
    statusText(QStringLiteral("Ich erzeuge die Datenbank ") + base);
    const Status st = createResultTable(name, decimals, type, directory, &base);
    if (st.ok()) return {};
    return Status::failure(QStringLiteral("Ich kann die Sachdatenbank nicht erzeugen.\r\n"
                                          "Bitte überprüfen Sie, ob Sie gerade die Flächenbilanz\r\n"
                                          "zur aktuellen Zeichnung geöffnet haben,\r\n"
                                          "die Datei ") +
                           base +
                           QStringLiteral(" mit einem\r\n"
                                          "anderen Datenbankprogramm bearbeiten oder\r\n"
                                          "keine Schreibrechte auf der Festplatte besitzen\r\n"
                                          "und exportieren Sie dann die Daten erneut.\r\n"
                                          "Die Daten sind inkonsistent!"));
}

std::unique_ptr<MyServer> FLSERVER(const QString& fileWithoutExtension) {
    Result<std::unique_ptr<MyServer>> table = openResultTable(fileWithoutExtension);
    if (!table.ok()) return nullptr;
    return std::move(table).value();
}

}  // namespace marovelion
