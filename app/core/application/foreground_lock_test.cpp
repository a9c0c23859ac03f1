// The foreground-lock time-out the program takes at its start and gives back at its end, with a
// user's hive that cannot be written (its lock held as a directory, which no writer can take).
#include "app/core/application/foreground_lock.h"

#include "app/core/startup/startup_notices.h"
#include "lib/class_registry.h"
#include "platform/fs/path_map.h"
#include "platform/gui/modal_seam.h"
#include "platform/registry/registry.h"
#include "platform/testing/test_env.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace marovelion;
namespace reg = platform::registry;

namespace {

const QString kDesktop = QStringLiteral("Control Panel\\Desktop");

std::uint32_t timeout() {
    Class_HKCU hkcu;
    return std::uint32_t(hkcu.GetInt(kDesktop, QStringLiteral("ForegroundLockTimeout")));
}

// The hive refuses every write while the object lives.
class HiveWriteBlocked {
public:
    HiveWriteBlocked() : lock_(reg::hiveFilePath(reg::Root::CurrentUser) + QStringLiteral(".lock")) {
        QFile::remove(lock_);
        blocked_ = QDir().mkpath(lock_);
    }
    ~HiveWriteBlocked() { QDir().rmdir(lock_); }
    bool blocked() const { return blocked_; }

private:
    QString lock_;
    bool blocked_ = false;
};

TEST(ForegroundLock, TakenAndGivenBack) {
    ASSERT_EQ(reg::setDword(reg::Root::CurrentUser, kDesktop, "ForegroundLockTimeout", 200000), reg::kSuccess);
    platform::gui::ModalScript script;
    const std::optional<qint32> saved = takeForegroundLock();
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(*saved, 200000);
    EXPECT_EQ(timeout(), 0u);
    restoreForegroundLock(*saved);
    EXPECT_EQ(timeout(), 200000u);
    showStartupNotices(nullptr, platform::fs::windowsPath(testing_env::scratchDir()));
    EXPECT_TRUE(script.requests().empty());
}

// The value could not be set to 0: told with the start's notices, and nothing is to be given back.
TEST(ForegroundLock, ATakeTheHiveRefusesIsToldAtTheStart) {
    ASSERT_EQ(reg::setDword(reg::Root::CurrentUser, kDesktop, "ForegroundLockTimeout", 200000), reg::kSuccess);
    std::optional<qint32> saved;
    {
        HiveWriteBlocked hive;
        ASSERT_TRUE(hive.blocked());
        saved = takeForegroundLock();
    }
    EXPECT_FALSE(saved.has_value());
    EXPECT_EQ(timeout(), 200000u);
    platform::gui::ModalScript script;
    showStartupNotices(nullptr, platform::fs::windowsPath(testing_env::scratchDir()));
    const auto boxes = script.requests(platform::gui::ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.startsWith(
        QStringLiteral("Die Einstellung \"ForegroundLockTimeout\" konnte nicht auf 0 gesetzt werden")))
        << boxes[0].text.toStdString();
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("Die Registrierungsdatei"))) << boxes[0].text.toStdString();
}

// The value could not be given back at the end: a box says so, with the value that was meant.
TEST(ForegroundLock, AGiveBackTheHiveRefusesIsToldInABox) {
    ASSERT_EQ(reg::setDword(reg::Root::CurrentUser, kDesktop, "ForegroundLockTimeout", 0), reg::kSuccess);
    platform::gui::ModalScript script;
    {
        HiveWriteBlocked hive;
        ASSERT_TRUE(hive.blocked());
        restoreForegroundLock(150000);
    }
    EXPECT_EQ(timeout(), 0u);
    const auto boxes = script.requests(platform::gui::ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(
        boxes[0].text.startsWith(QStringLiteral("Die Einstellung \"ForegroundLockTimeout\" konnte nicht auf "
                                                "ihren Wert vom Programmstart (150000) zurückgesetzt werden")))
        << boxes[0].text.toStdString();
    EXPECT_EQ(boxes[0].owner, nullptr);
}

}  // namespace
