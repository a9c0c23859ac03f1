// Making a profile current when the user's registry cannot take its name and the settings file,
// which took it a moment before, cannot take the old name back either: the two places that keep
// the current profile then name different profiles, and the user must learn it.
//
// The program's own rename is counted here: the settings file is replaced by a rename with each
// write, and this binary fails the second one of it (the dynamic linker finds the program's
// definition before the C library's, so the code under test runs unchanged).
#include "app/catalogue/object_profiles.h"
#include "app/catalogue/profile_test_support.h"
#include "app/catalogue/wdta_objekt_profil.h"
#include "platform/gui/modal_seam.h"
#include "platform/registry/registry.h"

#include <QDir>
#include <QFile>

#include <dlfcn.h>
#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

namespace {

int settingsRenames = 0;
int failSettingsRenameAt = 0;  // 0: every rename goes through

bool namesSettingsFile(const char* to) {
    const std::size_t n = std::strlen(to);
    static const char kName[] = "/Korvalin.INI";
    return n >= sizeof(kName) - 1 && std::strcmp(to + n - (sizeof(kName) - 1), kName) == 0;
}

}  // namespace

extern "C" int rename(const char* from, const char* to) {
    using RenameFn = int (*)(const char*, const char*);
    static const auto real = reinterpret_cast<RenameFn>(::dlsym(RTLD_NEXT, "rename"));
    if (failSettingsRenameAt > 0 && namesSettingsFile(to) && ++settingsRenames == failSettingsRenameAt) {
        errno = EIO;
        return -1;
    }
    return real(from, to);
}

using namespace marovelion;
using namespace marovelion::profile_testing;
using platform::gui::ModalKind;
using platform::gui::ModalScript;

namespace {

class CurrentProfileStore : public ProfileData {
protected:
    void TearDown() override {
        failSettingsRenameAt = 0;
        settingsRenames = 0;
    }
};

}  // namespace

TEST_F(CurrentProfileStore, ASettingsFileThatCannotTakeBackTheOldNameIsTold) {
    freshData();
    addProfile(QStringLiteral("Plan"), QStringLiteral("KVNT0002"));
    writeRegistry(QStringLiteral("Standard"));
    ASSERT_TRUE(profiles::storeCurrentProfile(QStringLiteral("Standard")).ok());
    ModalScript script;
    WDTAOBJEKTPROFIL w(nullptr);
    ASSERT_TRUE(w.selectProfile(QStringLiteral("Plan")));
    // The user's hive cannot be written while its lock is no file.
    namespace reg = platform::registry;
    const QString lock = reg::hiveFilePath(reg::Root::CurrentUser) + QStringLiteral(".lock");
    QFile::remove(lock);
    ASSERT_TRUE(QDir().mkpath(lock));
    failSettingsRenameAt = 2;  // the first write takes the new name, the second cannot take it back
    w.PBAKTUELL();
    failSettingsRenameAt = 0;
    ASSERT_TRUE(QDir().rmdir(lock));
    EXPECT_EQ(settingsRenames, 2);
    EXPECT_EQ(iniValue(QStringLiteral("Profil")), QStringLiteral("Plan"));
    EXPECT_EQ(registryValue(), QStringLiteral("Standard"));
    const auto boxes = script.requests(ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.startsWith(
        QStringLiteral("Das aktuelle Objektprofil Plan konnte nicht gespeichert werden.\r\nDie Registrierungsdatei")))
        << boxes[0].text.toStdString();
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("Die Einstellungsdatei nennt nun das Profil Plan")))
        << boxes[0].text.toStdString();
    // The window keeps the profile that was current.
    EXPECT_EQ(w.CurrentName().trimmed(), QStringLiteral("Standard"));
}
