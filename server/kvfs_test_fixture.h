// For the tests of KVFSServ's application object in this process: its request log as lines,
// and a fixture that starts it over a work directory of small tables and calls its members as a
// client does.
#pragma once

#include "platform/sys/computer_name.h"
#include "server/kvfs_test_tables.h"
#include "server/kvfsserv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>

#include <memory>

namespace kvfs_testing {

inline QString readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

inline QString logName(const QString& dir) { return dir + u'/' + ::ComputerName() + QStringLiteral("-DB.LOG"); }

inline QStringList logLines(const QString& dir) {
    QStringList lines = readAll(logName(dir)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // Drop the date and time stamp and the computer name.
    for (QString& l : lines) l = l.mid(l.indexOf(u'\t') + 1);
    return lines;
}

}  // namespace kvfs_testing

// A KVFSServ started by start() over a fresh work directory; the current directory it makes
// its own is given back afterwards.
class KvfsServTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testing_env::freshDir(QStringLiteral("KVFS"));
        savedCurrent_ = QDir::currentPath();
    }
    void TearDown() override {
        app_.reset();
        QDir::setCurrent(savedCurrent_);
    }

    marovelion::KVFSSERV& start(const QStringList& switches = {}, const QString& dbLogging = QStringLiteral("1"),
                                bool tables = true) {
        const QString failure = kvfs_testing::makeWorkDir(dir_, dbLogging, tables);
        EXPECT_TRUE(failure.isEmpty()) << qPrintable(failure);
        program_ = kvfs_testing::programIn(dir_);
        app_ = std::make_unique<marovelion::KVFSSERV>(QStringList{program_} + switches, program_);
        return *app_;
    }
    platform::com::Variant call(const QString& member, const platform::com::VariantList& args = {},
                                platform::com::CallKind kind = platform::com::CallKind::Method) {
        platform::Result<platform::com::Variant> r = app_->dispatch(member, kind, args);
        EXPECT_TRUE(r.ok()) << qPrintable(member) << ": " << qPrintable(r.message());
        return r.ok() ? r.value() : platform::com::Variant();
    }
    QString text(const QString& member, const platform::com::VariantList& args = {},
                 platform::com::CallKind kind = platform::com::CallKind::Method) {
        return call(member, args, kind).text();
    }

    QString dir_;
    QString savedCurrent_;
    QString program_;
    std::unique_ptr<marovelion::KVFSSERV> app_;
};
