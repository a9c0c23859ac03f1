// The project table PROJEKTE of the data directory: PROJEKTE.DBF (29 fields), its FoxPro memo
// PROJEKTE.FPT (field INFO) and its compound index PROJEKTE.CDX with the orders PROJEKTE
// (UPPER(P_NAME), order 1, controlling) and PROJ_NR (STR(P_NR,8,0)).
//
// CHKPROJEKTDB makes sure the table exists in this layout with its index. A table of the older
// layout (dBASE III, project name in NAME, DBT memo, no number) is renamed to x_PROJEKTE.DBF
// (and x_PROJEKTE.DBT) and its records carried into a new table, each with a new number of
// the counter key "P_NR". A table without any memo file is carried the same way with empty
// memos, so that no project drops out of the register. What a conversion tells (the register
// converted, its memo missing, how many projects stay only in x_PROJEKTE) is laid down in
// ~PROJEKT.MLD before its swap is decided: the check that finds the swap finished, after a kill
// too, tells it and then removes the note. The check and the conversion are implemented apart
// from the table class, in project_register_check.cpp.
//
// Names: a project is found by its upper-case name in order 1; findProject() demands the whole
// name, so that "NORD" never finds "NORDOST".
#pragma once

#include "platform/mvserver/my_server.h"
#include "platform/xbase/table.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace marovelion {

platform::xbase::Structure projectStructure();
std::vector<platform::xbase::OrderDefinition> projectOrders();
// The register opened by the engine: shared or not, and with both orders required.
platform::xbase::OpenOptions projectOpenOptions(bool shared, bool readOnly);

// The 29 fields of the project record in table order: {name, type letter, width, caption}.
// The list makes the field descriptors PM_DB_Gen_<field> and the named accessors of PM_DB_Gen.
#define MAROVELION_PM_DB_FIELDS(X)       \
    X(P_NR, 'N', 8, "P Nr")              \
    X(P_NAME, 'C', 200, "P Name")        \
    X(INFO, 'M', 10, "Info")             \
    X(VERZEICHN, 'C', 200, "Verzeichn")  \
    X(T_PFAD, 'C', 200, "T Pfad")        \
    X(K_PFAD, 'C', 200, "K Pfad")        \
    X(Z_PFAD, 'C', 200, "Z Pfad")        \
    X(S_PFAD, 'C', 200, "S Pfad")        \
    X(R_PFAD, 'C', 200, "R Pfad")        \
    X(M_PFAD, 'C', 200, "M Pfad")        \
    X(T_EXT, 'C', 3, "T Ext")            \
    X(K_EXT, 'C', 3, "K Ext")            \
    X(Z_EXT, 'C', 3, "Z Ext")            \
    X(S_EXT, 'C', 3, "S Ext")            \
    X(R_EXT, 'C', 3, "R Ext")            \
    X(M_EXT, 'C', 3, "M Ext")            \
    X(FIRSTTIME, 'C', 8, "Firsttime")    \
    X(FIRSTWRITE, 'D', 8, "Firstwrite")  \
    X(LASTTIME, 'C', 8, "Lasttime")      \
    X(LASTWRITE, 'D', 8, "Lastwrite")    \
    X(ERZEUGER, 'C', 20, "Erzeuger")     \
    X(BEARBEITER, 'C', 20, "Bearbeiter") \
    X(INFO_1, 'C', 30, "Info 1")         \
    X(INFO_2, 'C', 30, "Info 2")         \
    X(INFO_3, 'C', 30, "Info 3")         \
    X(USER, 'C', 20, "User")             \
    X(AKT_ZEICH, 'C', 8, "Akt Zeich")    \
    X(LW, 'C', 2, "Lw")                  \
    X(ART, 'C', 10, "Art")

// A field descriptor of the project table: the field's label (its name, the designer's
// caption, no description, the help context "pm_db_Gen_" + name), its type letter, width and
// no decimals. None carries a picture, a minimum length, a range, a validation or the
// required mark. The information page gives its edit controls these.
class ProjectFieldDescriptor {
public:
    virtual ~ProjectFieldDescriptor() = default;
    const QString& Name() const { return name_; }
    const QString& Caption() const { return caption_; }
    QString Description() const { return {}; }
    QString HelpContext() const { return QStringLiteral("pm_db_Gen_") + name_; }
    char ValType() const { return type_; }
    int Length() const { return length_; }
    int Decimals() const { return 0; }
    QString Picture() const { return {}; }
    int MinLength() const { return 0; }
    bool Required() const { return false; }

protected:
    ProjectFieldDescriptor(const char* name, char type, int length, const char* caption)
        : name_(QString::fromLatin1(name)), caption_(QString::fromLatin1(caption)), type_(type), length_(length) {}

private:
    QString name_;
    QString caption_;
    char type_;
    int length_;
};

#define MAROVELION_PM_DB_FIELD_DESCRIPTOR(field, type, length, caption)                \
    class PM_DB_Gen_##field : public ProjectFieldDescriptor {                          \
    public:                                                                            \
        PM_DB_Gen_##field() : ProjectFieldDescriptor(#field, type, length, caption) {} \
    };
MAROVELION_PM_DB_FIELDS(MAROVELION_PM_DB_FIELD_DESCRIPTOR)
#undef MAROVELION_PM_DB_FIELD_DESCRIPTOR

// The designer-made class of the project table: PROJEKTE.DBF (or `file`) opened with its
// index PROJEKTE.CDX, order PROJEKTE controlling, the first record current.
//
// The file: without one (a null text), CNAME in CDBFPATH, that is "PROJEKTE.DBF" of the current
// directory. A given file is taken apart: a missing drive is the current drive, a missing
// directory the current directory of that drive, a missing name CNAME; CDBFPATH then holds its
// drive and directory ("Z:\PLAN\DBK\") and CNAME its name and extension, unless the path is
// already CDBFPATH + CNAME (the default file).
class PM_DB_Gen : public MyServer {
public:
    explicit PM_DB_Gen(const QString& file = QString(), bool shared = true, bool readOnly = false,
                       const QString& driver = QString());

    // One row per field in table order: {field symbol, field name, a new descriptor of it}.
    struct FieldDescRow {
        QString symbol;
        QString name;
        std::shared_ptr<const ProjectFieldDescriptor> descriptor;
    };
    static std::vector<FieldDescRow> FIELDDESC();
    // The index files of the class: {"PROJEKTE", "" (the table's directory), its orders}.
    struct IndexEntry {
        QString name;
        QString directory;
        std::vector<platform::xbase::OrderDefinition> orders;
    };
    static std::vector<IndexEntry> INDEXLIST();

    const QString& CDBFPATH() const { return cdbfPath_; }
    const QString& CNAME() const { return cName_; }
    const QString& XDRIVER() const { return xDriver_; }
    bool LREADONLYMODE() const { return readOnlyMode_; }
    bool LSHAREDMODE() const { return sharedMode_; }
    int NORDER() const { return 1; }
    // Whether the file opened was the class's own default (CDBFPATH + CNAME as they were).
    bool isDefaultFile() const { return defaultFile_; }
    // Open for reading only: asked for, or the file could not be written (a write-protected
    // data directory, see platform::xbase::setReadOnlyWhenDenied).
    bool OpenedReadOnly() const { return Used() && table()->readOnly(); }

    // The descriptor attached to a field of the open table; null for none (table not open,
    // no such field).
    const ProjectFieldDescriptor* FieldDescriptor(const QString& fieldName) const;

    // Reading a field's property gives the buffered field; writing it puts the value and
    // answers what the put answers. Locking and committing stay the caller's.
#define MAROVELION_PM_DB_ACCESSORS(field, type, length, caption)                           \
    platform::xbase::Value field() const { return FieldGet(QString::fromLatin1(#field)); } \
    bool field(const platform::xbase::Value& value) { return FieldPut(QString::fromLatin1(#field), value); }
    MAROVELION_PM_DB_FIELDS(MAROVELION_PM_DB_ACCESSORS)
#undef MAROVELION_PM_DB_ACCESSORS

private:
    struct Setup;
    explicit PM_DB_Gen(const Setup& setup);
    static Setup resolve(const QString& file, bool shared, bool readOnly, const QString& driver);

    QString cdbfPath_;
    QString cName_;
    QString xDriver_;
    bool readOnlyMode_ = false;
    bool sharedMode_ = true;
    bool defaultFile_ = false;
    std::vector<std::shared_ptr<const ProjectFieldDescriptor>> attached_;  // by field position - 1
};

// The class the system uses: always shared and read-write.
class PM_DB : public PM_DB_Gen {
public:
    // Sharing and read-only are not the caller's to choose: the system's windows share the table.
    explicit PM_DB(const QString& file = QString(), bool shared = true, bool readOnly = false,
                   const QString& driver = QString());
};

// Makes sure the project table exists with memo and index (see above); TRUE when
// PROJEKTE.DBF exists in the current directory afterwards and is a register. Shows no message.
bool CHKPROJEKTDB();
// The same check, with what the user must be told: a register that is missing and cannot be
// made, or whose head is damaged (cut short, empty, no table), is not `present` and is never
// replaced by an empty one. An index that is missing, unreadable or lacks an order is rebuilt
// with both orders under the table's exclusive hold; a register another workstation has open
// meanwhile (or holds exclusively) is present with a notice that it is busy. A memo file whose
// head is damaged is named and kept: the register is present, its descriptions unreadable and
// refused. Each notice names the file and the reason.
struct ProjectRegisterCheck {
    bool present = false;
    QString notice;
};
ProjectRegisterCheck checkProjectRegister();
// Opens and closes the drawing register so that its table exists; TRUE.
bool CHKZEICHNUNGSDB();
// Opens and closes the designation table (KVNT.DBF) so that it exists. What the user must be
// told, naming the file and the reason: a table whose head is damaged (it is kept, never
// replaced by an empty one) or one that cannot be opened now; empty when it could be opened.
QString CHKDBFESTSETZ();

// The project the table's order PROJEKTE holds under exactly this name (compared upper-cased
// by the engine's Upper as the order's keys are, trailing blanks ignored) becomes current; FALSE (pointer at the end)
// for none, and for a record whose name merely begins with `name`.
bool findProject(MyServer& table, const QString& name);
// The project of this number under this name becomes current: a tree item or list row names
// the record the user chose, and another project of the same name is not it. FALSE (pointer at
// the end) when no record holds both, as after a deletion or a renaming elsewhere.
bool findProject(MyServer& table, const QString& name, qint64 number);
// A new project number from the counter key "P_NR" (the application's counter object, else
// the counter table of the current directory); one no earlier call answered, in any process
// sharing the data directory, and above every P_NR of the register of the current directory,
// read under the counter's lock. A failure when none could be taken.
platform::Result<qint64> nextProjectNumber();
// The same, with the lowest free number given by the caller instead of read from the register:
// for the conversion, which holds the new register exclusively while it fills it.
platform::Result<qint64> nextProjectNumberFrom(qint64 lowestFree);

// The project names of the register, as stored without trailing blanks, in name order.
QStringList ProjectNames();

}  // namespace marovelion
