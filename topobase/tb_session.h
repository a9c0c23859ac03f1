// What the display-model generation asks of an open store: statements with their results, the
// store's identifiers, the holding of commits and the German text of the last failure.
//
// The dialogs hand in their Topobase control (Topobasex1), which answers these over automation;
// the generation itself needs no widget. A statement answers a number above 0 when the store
// carried it out, NewId 0 when the store has no identifier to give.
#pragma once

#include "topobase/tb_sql_text.h"

#include <QString>

namespace marovelion {

class TopobaseSession {
public:
    virtual ~TopobaseSession() = default;

    virtual int ExecuteSql(const QString& statement) = 0;
    // The statement with its values bound by the store.
    virtual int ExecuteSql(const Statement& statement) = 0;
    // A free id of the table's key "id"; 0 when there is none.
    virtual qint64 NewId(const QString& table) = 0;
    // While 1, "commit" statements commit nothing, so that a run is one transaction.
    virtual void HoldCommits(int hold) = 0;
    virtual QString LastError() = 0;

protected:
    TopobaseSession() = default;
    TopobaseSession(const TopobaseSession&) = default;
    TopobaseSession& operator=(const TopobaseSession&) = default;
};

}  // namespace marovelion
