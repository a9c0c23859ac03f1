// Helpers shared by the CDX tests.
#pragma once

#include "platform/base/byte_order.h"
#include "platform/xbase/cdx_check.h"
#include "platform/xbase/cdx_file.h"

#include "platform/testing/test_env.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>

#include <cstdint>
#include <vector>

namespace platform::xbase::cdx_test {

inline QString scratchFile(const QString& name) { return testing_env::scratchDir() + QStringLiteral("/") + name; }

inline QByteArray readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

inline void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

using byte_order::readBe32;
using byte_order::readLe16;
using byte_order::readLe32;
using byte_order::writeBe32;
using byte_order::writeLe16;
using byte_order::writeLe32;

// Every (key, record number) of a tag in cursor order.
inline std::vector<CdxKeyEntry> scan(CdxFile& f, const QString& tag, bool backwards = false) {
    std::vector<CdxKeyEntry> out;
    auto c = f.cursor(tag);
    EXPECT_TRUE(c.ok()) << c.message().toStdString();
    if (!c.ok()) return out;
    CdxCursor cur = std::move(c).value();
    auto r = backwards ? cur.last() : cur.first();
    while (r.ok() && *r) {
        out.push_back({cur.key(), cur.recordNumber()});
        r = backwards ? cur.prev() : cur.next();
    }
    EXPECT_TRUE(r.ok()) << r.message().toStdString();
    return out;
}

inline void expectConsistent(CdxFile& f) {
    auto s = checkCdxFile(f);
    EXPECT_TRUE(s.ok()) << s.message().toStdString();
}

}  // namespace platform::xbase::cdx_test
