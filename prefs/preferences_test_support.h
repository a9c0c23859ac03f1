// Test support of the preferences: the fixture every test of the dialog and its pages shares.
#pragma once

#include "app/core/startup/globals.h"
#include "app/core/startup/settings_keys.h"
#include "lib/class_registry.h"
#include "platform/fs/current_dir.h"
#include "platform/fs/path_map.h"
#include "platform/testing/test_env.h"
#include "prefs/wdlg_extras.h"

#include <gtest/gtest.h>

#include <QPushButton>

namespace marovelion {

// Every case works in a scratch directory of its own, which holds the settings file and is
// the working directory ("...\DBK\" so that the system directory differs from it).
class Preferences : public ::testing::Test {
protected:
    void SetUp() override {
        previousWorkDir_ = WorkDir();
        previousCurrent_ = platform::fs::currentDirectory();
        const QString dir = testing_env::freshDir(QStringLiteral("DBK"));
        ASSERT_FALSE(dir.isEmpty());
        dbk_ = platform::fs::windowsPath(dir);
        ASSERT_TRUE(platform::fs::setCurrentDirectory(dbk_).ok());
        SetWorkDir(dbk_ + u'\\');
        iniPath_ = dir + QStringLiteral("/Korvalin.INI");
    }
    void TearDown() override {
        SetWorkDir(previousWorkDir_);
        static_cast<void>(platform::fs::setCurrentDirectory(previousCurrent_));
    }
    void writeIni(const QByteArray& text) { ASSERT_TRUE(testing_env::writeFile(iniPath_, text)); }
    static QString key() { return kExtrasKey; }
    static QString str(const QString& name) { return Class_HKCU().GetString(kExtrasKey, name); }
    static int num(const QString& name) { return Class_HKCU().GetInt(kExtrasKey, name); }
    // Whether the value exists at all (a missing value leaves "not found" behind).
    static bool present(const QString& name) {
        Class_HKCU reg;
        reg.GetString(kExtrasKey, name);
        return reg.LastError() != 2;
    }
    template <class W>
    static W* find(wdlgExtras& d, const char* name) {
        W* w = d.findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    static QPushButton* saveButton(wdlgExtras& d) { return find<QPushButton>(d, "PBSAVE"); }

    QString previousWorkDir_, previousCurrent_, dbk_, iniPath_;
};

}  // namespace marovelion
