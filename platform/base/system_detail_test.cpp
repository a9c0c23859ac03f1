/*
 * Checks that a system text is trimmed and bracketed, and that an empty or blank one adds nothing.
 */
#include "platform/base/system_detail.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

TEST(SystemDetail, TheSystemsTextFollowsTheReasonAsADetail) {
    EXPECT_EQ(QStringLiteral("Die Datei kann nicht gelesen werden") +
                  platform::systemDetail(QStringLiteral(" Permission denied ")),
              QStringLiteral("Die Datei kann nicht gelesen werden (Systemmeldung: Permission denied)"));
    EXPECT_EQ(platform::systemDetail(QString()), QString());
    EXPECT_EQ(platform::systemDetail(QStringLiteral("  ")), QString());
    // The expected text comes from strerror() too, since its wording depends on the system and
    // locale.
    EXPECT_EQ(platform::errnoDetail(EACCES),
              QStringLiteral(" (Systemmeldung: %1)").arg(QString::fromLocal8Bit(std::strerror(EACCES))));
}

}  // namespace
