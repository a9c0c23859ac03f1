// Test fixture shared by the table-server tests: a small customer table with a memo field and
// two tags, its indexes checked after every test that leaves it behind.
#pragma once

#include "platform/mvserver/mvserver_test_util.h"
#include "platform/mvserver/my_server.h"
#include "platform/testing/test_env.h"

#include <gtest/gtest.h>

#include <QFile>

namespace mvserver_test {

// Tests address fields by position as well as by name, so inserting or moving one shifts their
// expectations.
inline platform::xbase::Structure structure() {
    return {{"ID", 'C', 10, 0},   {"NAME", 'C', 20, 0}, {"ZAHL", 'N', 8, 2},
            {"DATUM", 'D', 8, 0}, {"OK", 'L', 1, 0},    {"NOTIZ", 'M', 10, 0}};
}

// The values that differ per record; DATUM and OK are not set and stay blank, and NOTIZ is derived
// from the id.
struct Row {
    const char* id;
    const char* name;
    double zahl;
};
// Chosen for edge cases: A100 is a prefix of A1000, "ü" and "ß" test the upper-casing, and ZAHL
// has a negative and a zero. Record order equals ID order.
inline const Row kRows[] = {
    {"A100", "Müller", 1.5}, {"A1000", "Meier", 2}, {"B200", "Schulze", -3.25}, {"C300", "Weiß", 0}};

class MyServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        using platform::xbase::Table;
        using platform::xbase::Value;
        // A static switch that an earlier test may have left on.
        Table::setHideDeleted(false);
        path = testing_env::scratchDir() + QStringLiteral("/KUNDEN.DBF");
        ASSERT_TRUE(Table::create(path, structure()).ok());
        platform::xbase::OpenOptions o;
        // The table is opened exclusively while it is filled and its tags are built.
        o.shared = false;
        auto t = Table::open(path, o);
        ASSERT_TRUE(t.ok()) << t.message().toStdString();
        for (const Row& r : kRows) {
            ASSERT_TRUE((*t)->append().ok());
            ASSERT_TRUE((*t)->fieldPut("ID", Value(r.id)).ok());
            ASSERT_TRUE((*t)->fieldPut("NAME", Value(QString::fromUtf8(r.name))).ok());
            ASSERT_TRUE((*t)->fieldPut("ZAHL", Value::number(r.zahl, 2)).ok());
            ASSERT_TRUE((*t)->fieldPut("NOTIZ", Value(QStringLiteral("Notiz zu %1").arg(r.id))).ok());
        }
        // ID must be created first: tests expect a plain open to start on this tag.
        ASSERT_TRUE((*t)->createOrder({"ID", "UPPER(ID)", "", false, false}).ok());
        ASSERT_TRUE((*t)->createOrder({"NAME", "UPPER(NAME)", "", false, false}).ok());
        // Closed here so that the test can open the file in its own mode.
        ASSERT_TRUE((*t)->close().ok());
    }
    void TearDown() override {
        platform::xbase::Table::setHideDeleted(false);
        // Skipped after a fatal failure, which may leave a test half done, and when the test
        // removed the table itself.
        if (!HasFatalFailure() && QFile::exists(path)) expectIndexesConsistent(path);
    }
    QString path;
};

}  // namespace mvserver_test
