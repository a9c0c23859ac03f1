#include "app/catalogue/pages/line_types.h"

#include "app/core/cad/acad_link.h"
#include "app/core/common/path_functions.h"
#include "app/core/common/program_log.h"
#include "platform/fs/path_map.h"
#include "platform/fs/regular_file.h"
#include "platform/std/my_dir.h"

#include <QFile>

namespace marovelion {

namespace {

MeasurementReader& measurementReader() {
    static MeasurementReader reader;
    return reader;
}

}  // namespace

QStringList lineTypeFiles(const QStringList& supportPath, bool metric) {
    QStringList files;
    for (const QString& entry : supportPath) {
        const QString dir = MAKEFULLPATHNAME(entry);
        for (const MyDirEntry& e : MyDir(dir + QStringLiteral("*.LIN"))) {
            const QString upper = e.name.toUpper();
            if (upper.contains(QLatin1String("ACADISO.LIN"))) {
                if (!metric) continue;
            } else if (upper.contains(QLatin1String("ACAD.LIN"))) {
                if (metric) continue;
            }
            files << dir + e.name;
        }
    }
    return files;
}

QStringList READLINETYPES(const QStringList& supportPath, bool metric, const LineTypeLog& log) {
    const LineTypeLog write = log ? log : LineTypeLog([](const QString& line) { LOGGING(line); });
    QStringList types{QStringLiteral("continuous")};
    for (const QString& file : lineTypeFiles(supportPath, metric)) {
        // Read-only: a line-type file of a write-protected installation still names its types.
        // Only a regular file: a FIFO under a line type file's name would hold the window's opening.
        const platform::Result<QString> native = platform::fs::nativePath(file);
        QFile f;
        if (!native || platform::fs::openRegularFile(f, *native) != platform::fs::RegularFileError::None) {
            write(QStringLiteral("Linientypdatei ") + file + QStringLiteral(" nicht lesbar, übergangen"));
            continue;
        }
        types << lineTypeNames(f.readAll(), file, write);
    }
    return types;
}

MeasurementReader setMeasurementReader(MeasurementReader reader) {
    MeasurementReader previous = measurementReader();
    measurementReader() = std::move(reader);
    return previous;
}

std::optional<int> readAcadMeasurement() {
    if (measurementReader()) return measurementReader()();
    const platform::com::Variant v = acadLink().ACADVAR(QStringLiteral("MEASUREMENT"));
    if (!v.isNumeric()) return std::nullopt;
    return static_cast<int>(v.number());
}

}  // namespace marovelion
