// What the register's tests do to the project table of the current directory behind the
// dialogs' backs: append a project, delete one by its whole name.
#pragma once

#include "app/projects/project_table.h"
#include "platform/xbase/value.h"

#include <gtest/gtest.h>

#include <QString>

namespace marovelion::testing {

inline ::testing::AssertionResult addProject(int number, const QString& name, const QString& info = {},
                                             const QString& directory = {}) {
    PM_DB table;
    if (!table.Append()) return ::testing::AssertionFailure() << "no record appended for " << name.toStdString();
    table.FieldPut(QStringLiteral("P_NR"), platform::xbase::Value(number));
    table.FieldPut(QStringLiteral("P_NAME"), name);
    table.FieldPut(QStringLiteral("INFO"), info);
    table.FieldPut(QStringLiteral("Z_PFAD"), directory);
    const bool saved = table.SaveRecord();
    table.Close();
    return saved ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "not saved: " << name.toStdString();
}

inline ::testing::AssertionResult deleteProject(const QString& name) {
    PM_DB table;
    if (!findProject(table, name)) return ::testing::AssertionFailure() << name.toStdString() << " not in the register";
    if (!table.RLock()) return ::testing::AssertionFailure() << name.toStdString() << " not locked";
    table.Delete();
    table.Commit();
    table.Unlock();
    return ::testing::AssertionSuccess();
}

}  // namespace marovelion::testing
