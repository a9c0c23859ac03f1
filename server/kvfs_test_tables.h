// For the tests of KVFSServ: a work directory with the profile list, one profile table and
// the code conversion table, built from small inline sources.
#pragma once

#include "platform/fs/path_map.h"
#include "platform/testing/test_env.h"
#include "tools/dbfbuild/table_builder.h"

#include <QDir>
#include <QFile>
#include <QString>

namespace kvfs_testing {

inline const char kProfiles[] = R"(TABLE OBJPROF
FIELD NR N 4
FIELD PNAME C 40
FIELD DATEI C 12
TAG NR STR(NR)
COLUMNS NR|PNAME|DATEI
ROWS
0|Standard|KVNT0000
)";

// Codes in key order; 01110 is deleted by the tests that need a hidden row.
inline const char kCatalogue[] = R"(TABLE KVNT0000
FIELD CODE_NR C 10
FIELD TYPUS C 40
FIELD FLAECHE N 1
FIELD MODE C 10
FIELD HPANG C 10
FIELD L_N_LSTARK N 6 2
FIELD ALT_CODE C 10
FIELD SYMB C 20
TAG CODE_NR UPPER(CODE_NR)
TAG alt_code upper(ALT_CODE)
COLUMNS CODE_NR|TYPUS|FLAECHE|MODE|HPANG|L_N_LSTARK|ALT_CODE|SYMB
ROWS
01000|Art der baulichen Nutzung|0|||0|1|
01100|Wohnbauflächen|1|HA_FL|45|0.35|1.1|
01110|Kleinsiedlungsgebiete|1|UM_HA|12,5|0.5|1.1.1|
01120|Reine Wohngebiete|1|FL_FL|30|0.25|1.1.2|
03000|Verkehrsflächen|0|||0|6|
03100|Straßenbegrenzungslinie|2|MARKI||0.7|6.1|
03110|Baum|3|||0|6.1.1|BAUM
)";

inline const char kCodes[] = R"(TABLE KV_CODE
FIELD CODE_MRV C 10
FIELD CODE_14 C 10
TAG CODE_MRV UPPER(CODE_MRV)
TAG CODE_14 UPPER(CODE_14)
COLUMNS CODE_MRV|CODE_14
ROWS
01000|1
01100|1.1
01110|1.1.1
01120|1.1.2
03100|6.1
)";

// Lays out `dir` (a path of this machine) with korvalin.ini ([System] DBLogging = dbLogging,
// none when empty) and the tables; answers the reason of a failure, empty on success.
inline QString makeWorkDir(const QString& dir, const QString& dbLogging = QStringLiteral("1"), bool tables = true) {
    if (!QDir().mkpath(dir)) return QStringLiteral("cannot make ") + dir;
    if (!dbLogging.isNull()) {
        QFile ini(dir + QStringLiteral("/korvalin.ini"));
        if (!ini.open(QIODevice::WriteOnly)) return QStringLiteral("cannot write korvalin.ini");
        ini.write("[System]\r\nACADVersion=15\r\nProfil=Standard\r\n");
        if (!dbLogging.isEmpty()) ini.write(("DBLogging=" + dbLogging + "\r\n").toUtf8());
    }
    if (!tables) return {};
    for (const char* source : {kProfiles, kCatalogue, kCodes}) {
        platform::Status s = dbfbuild::buildFromText(QString::fromUtf8(source), dir);
        if (!s) return s.message();
    }
    return {};
}

// The Windows form of a program file in `dir`.
inline QString programIn(const QString& dir, const QString& name = QStringLiteral("KVFSServ")) {
    return platform::fs::windowsPath(dir + u'/' + name);
}

}  // namespace kvfs_testing
