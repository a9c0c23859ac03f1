// A scratch data directory with the shipped catalogue tables for the tests of the profile
// manager, its export files and the designation table window, and small readers of what they
// left behind. Every freshData() starts over: new directory, no stored current profile.
#pragma once

#include "app/catalogue/db_obj_prof.h"
#include "app/core/startup/globals.h"
#include "app/core/testing/data_dir_fixture.h"
#include "lib/class_registry.h"
#include "platform/fs/path_map.h"
#include "platform/std/ini_file_object.h"
#include "platform/xbase/table.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <optional>

namespace marovelion::profile_testing {

struct ProfileRow {
    QString datei;
    QString info;
};

class ProfileData : public ::testing::Test {
protected:
    void freshData(const QStringList& sources = {}, const QStringList& shipped = {"KVNT", "OBJPROF", "KVNT0000"}) {
        platform::xbase::Table::setHideDeleted(true);  // as the start-up sets it
        platform::Status s = data_.create(QStringLiteral("Planung%1").arg(++round_));
        ASSERT_TRUE(s.ok()) << s.message().toStdString();
        s = data_.buildTables(sources, shipped);
        ASSERT_TRUE(s.ok()) << s.message().toStdString();
        Class_HKCU hkcu;
        (void)hkcu.DeleteValue(kRegistryRoot, QStringLiteral("CurrentProfile"));
        nextNumber_ = 100;
    }

    QString dir() const { return data_.dataDir(); }
    QString winDir() const { return data_.windowsDataDir(); }
    QString path(const QString& file) const { return dir() + QStringLiteral("/") + file; }
    bool onDisk(const QString& file) const { return QFile::exists(path(file)); }
    bool copyDataFile(const QString& from, const QString& to) const { return QFile::copy(path(from), path(to)); }
    QByteArray fileHash(const QString& file) const {
        QFile f(path(file));
        return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                                           : QByteArray();
    }
    // Files the commands leave under names of their own (temporary tables, unfinished writes).
    QStringList temporaryFiles() const {
        QStringList left;
        for (const QString& n : QDir(dir()).entryList(QDir::Files | QDir::Hidden))
            if (n.startsWith(u'~') || n.startsWith(u'.')) left << n;
        return left;
    }

    // A row of the profile list as the tests need it (its table is the test's business); its NR
    // `nr`, or the next of the fixture's own from 100 on.
    void addProfile(const QString& name, const QString& datei, const QString& info = {}, int nr = 0) {
        dbObjProf list;
        ASSERT_TRUE(list.Used()) << list.ErrorText().toStdString();
        ASSERT_TRUE(list.Append());
        ASSERT_TRUE(list.FieldPut("NR", platform::xbase::Value(double(nr > 0 ? nr : nextNumber_++))));
        ASSERT_TRUE(list.FieldPut("PNAME", name));
        ASSERT_TRUE(list.FieldPut("INFO", info));
        ASSERT_TRUE(list.FieldPut("DATEI", datei));
        ASSERT_TRUE(list.SaveRecord() && list.Commit()) << list.ErrorText().toStdString();
    }
    std::optional<ProfileRow> profileRow(const QString& name) const {
        dbObjProf list;
        if (!list.Used() || !list.Locate([&](MyServer& s) { return s.FieldGetTrim("PNAME") == name; })) return {};
        return ProfileRow{list.FieldGetTrim("DATEI"), list.FieldGet("INFO").textValue()};
    }
    int profileCount() const {
        dbObjProf list;
        int n = 0;
        for (bool ok = list.GoTop(); ok && !list.EoF(); ok = list.Skip(1)) ++n;
        return n;
    }
    static int recordCount(const QString& table) {
        MyServer t(table, true, true);
        return t.Used() ? int(t.RecCount()) : -1;
    }

    void writeIni(const QString& key, const QString& value) const {
        ASSERT_TRUE(IniFileSpec(kSettingsFileName).WriteString(QStringLiteral("System"), key, value));
    }
    QString iniValue(const QString& key) const {
        return IniFileSpec(kSettingsFileName).GetString(QStringLiteral("System"), key);
    }
    void writeRegistry(const QString& value) const {
        Class_HKCU hkcu;
        hkcu.WriteString(kRegistryRoot, QStringLiteral("CurrentProfile"), value);
    }
    QString registryValue() const {
        Class_HKCU hkcu;
        return hkcu.GetString(kRegistryRoot, QStringLiteral("CurrentProfile"));
    }

    marovelion::testing::DataDirFixture data_;

private:
    int round_ = 0;
    int nextNumber_ = 100;
};

}  // namespace marovelion::profile_testing
