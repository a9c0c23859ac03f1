// dbfbuild: turns table sources into DBF, FPT and CDX files.
//
//   dbfbuild -o <directory> <source>...
//
// Every source is parsed before anything is written; a malformed one is reported as
// "<file>:<line>: <message>" and the program ends with 1.
#include "tools/dbfbuild/table_builder.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    QString directory;
    std::vector<QString> sources;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == u"-o" && i + 1 < args.size())
            directory = args[++i];
        else
            sources.push_back(args[i]);
    }
    if (directory.isEmpty() || sources.empty()) {
        std::fprintf(stderr, "Aufruf: dbfbuild -o <Verzeichnis> <Quelle>...\n");
        return 2;
    }
    const platform::Status status = dbfbuild::buildFiles(sources, directory);
    if (!status) {
        std::fprintf(stderr, "%s\n", status.message().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
