// The writer of a drawing's entities into the feature classes of the Topobase store, as the
// export dialog (wdlg_tb_export.h) runs it entity by entity.
//
// A polyline goes into the line or polygon class of its layer (class name + "_L") and, when it
// is closed and its designation has them, into the classes of its black-and-white and colour
// layers; a block reference into the point class of its layer (+ "_B") with its block name; a
// text into the text class of its key with its text and automatic label. A class the store
// does not hold is made first; one it refuses is told once, naming the layer, and its entities
// are left out. Every step is traced in the export's log. A call into the CAD program that
// fails sets cadFailed(): the program stopped answering, and the run must end. A feature or a
// statement the store refuses sets storeFailed(), and the run must end too.
#pragma once

#include "platform/base/result.h"
#include "platform/com/automation_client.h"
#include "topobase/tb_class_creation.h"
#include "topobase/tb_sql_text.h"
#include "topobase/topobasex1.h"

#include <QSet>
#include <QString>

class MV_LogFile;

namespace marovelion {

class DrawingFeatureWriter {
public:
    struct Entity {
        platform::com::AutomationClient object;
        QString kind;  // ObjectName upper-cased
        QString layer;
        QString className;  // of the layer
        QString key;        // designation key from the extended data
    };

    // `control` is open, `log` the export's log (or null); both outlive the writer.
    // `designations` is the designation server (SEEK, FIELDGET), null where there is none.
    DrawingFeatureWriter(Topobasex1& control, MV_LogFile* log, platform::com::AutomationClient designations,
                         QString topic);

    void write(Entity& e);
    // A call into the CAD program: a failed one means the program stopped answering.
    platform::Result<platform::com::Variant> cad(platform::Result<platform::com::Variant> answer);
    bool cadFailed() const { return cadFailed_; }
    // The store refused a feature or a statement of one (a value longer than its column): the
    // writer writes nothing more, and the run must end; storeFailure() says why, in German.
    bool storeFailed() const { return !storeFailure_.isEmpty(); }
    const QString& storeFailure() const { return storeFailure_; }
    int lineCount() const { return lines_; }
    int blockCount() const { return blocks_; }

private:
    void log(const QString& text);
    void executeSql(const Statement& statement, bool logStatement = true);
    // A feature the store gave no identifier: the writing ends (storeFailed()).
    bool inserted(qint64 fid, const QString& cls);
    // A class the store refused or could not make (`result`): the user is told once, naming the
    // layer, and the entities of the class are left out.
    void refuseClass(const QString& cls, const QString& layer, ClassCreation result);
    void writePolyline(Entity& e);
    void writeBlock(Entity& e);
    void writeText(Entity& e);
    bool designationFound(const QString& key);
    QString designationField(const QString& field);

    Topobasex1& control_;
    MV_LogFile* log_;
    platform::com::AutomationClient designations_;
    QString topic_;
    int lines_ = 0;
    int blocks_ = 0;
    bool cadFailed_ = false;
    QString storeFailure_;
    QSet<QString> refused_;  // upper-cased class names
};

}  // namespace marovelion
