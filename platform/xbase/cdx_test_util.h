// Helpers shared by the CDX tests.
#pragma once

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

inline std::uint32_t le32(const QByteArray& b, qsizetype at) {
    auto u = [&](qsizetype i) { return std::uint32_t(static_cast<unsigned char>(b[at + i])); };
    return u(0) | (u(1) << 8) | (u(2) << 16) | (u(3) << 24);
}
inline std::uint16_t le16(const QByteArray& b, qsizetype at) {
    return std::uint16_t(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8));
}
inline void putLe32(QByteArray& b, qsizetype at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (8 * i)) & 0xFF);
}
inline void putLe16(QByteArray& b, qsizetype at, std::uint16_t v) {
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}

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
