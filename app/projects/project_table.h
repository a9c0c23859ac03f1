// The project table PROJEKTE of the data directory: PROJEKTE.DBF (29 fields), its FoxPro memo
// PROJEKTE.FPT (field INFO) and its compound index PROJEKTE.CDX with the orders PROJEKTE
// (UPPER(P_NAME), order 1, controlling) and PROJ_NR (STR(P_NR,8,0)).
//
// CHKPROJEKTDB makes sure the table exists in this layout with its index. A table of the older
// layout (dBASE III, project name in NAME, DBT memo, no number) is renamed to x_PROJEKTE.DBF
// (and x_PROJEKTE.DBT) and its records carried into a new table, each with a new number of
// the counter key "P_NR". A table without any memo file is carried the same way with empty
// memos, so that no project drops out of the register.
//
// Names: a project is found by its upper-case name in order 1; findProject() demands the whole
// name, so that "NORD" never finds "NORDOST".
#pragma once

#include "platform/mvserver/my_server.h"
#include "platform/xbase/table.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace marovelion {

platform::xbase::Structure projectStructure();
std::vector<platform::xbase::OrderDefinition> projectOrders();

// The designer-made class of the project table: PROJEKTE.DBF (or `file`) opened with its
// index PROJEKTE.CDX, order PROJEKTE controlling, the first record current.
class PM_DB_Gen : public MyServer {
public:
    explicit PM_DB_Gen(const QString& file = QStringLiteral("PROJEKTE.DBF"), bool shared = true, bool readOnly = false,
                       const QString& driver = QStringLiteral("DBFCDX"));

    // One row per field in table order: {field name, its caption, its help context}.
    struct FieldSpec {
        QString name;
        char type;
        int length;
        QString caption;
        QString helpContext;
    };
    static std::vector<FieldSpec> FIELDDESC();
    // The index files of the class: {"PROJEKTE", "" (the table's directory), its orders}.
    struct IndexSpec {
        QString name;
        QString directory;
        std::vector<platform::xbase::OrderDefinition> orders;
    };
    static std::vector<IndexSpec> INDEXLIST();
};

// The class the system uses: always shared and read-write.
class PM_DB : public PM_DB_Gen {
public:
    explicit PM_DB(const QString& file = QStringLiteral("PROJEKTE.DBF"));
};

// Makes sure the project table exists with memo and index (see above); TRUE when
// PROJEKTE.DBF exists in the current directory afterwards. Shows no message.
bool CHKPROJEKTDB();
// Opens and closes the drawing register so that its table exists; TRUE.
bool CHKZEICHNUNGSDB();
// Opens and closes the designation table so that it exists.
void CHKDBFESTSETZ();

// The project the table's order PROJEKTE holds under exactly this name (compared upper-cased,
// trailing blanks ignored) becomes current; FALSE (pointer at the end) for none, and for a
// record whose name merely begins with `name`.
bool findProject(MyServer& table, const QString& name);
// A new project number from the counter key "P_NR" (the application's counter object, else
// the counter table of the current directory); one no earlier call answered, in any process
// sharing the data directory. 0 when none could be taken.
qint64 nextProjectNumber();

// The project names of the register, as stored without trailing blanks, in name order.
QStringList ProjectNames();

}  // namespace marovelion
