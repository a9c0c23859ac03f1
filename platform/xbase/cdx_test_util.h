// Helpers shared by the CDX tests.
#pragma once

#include "platform/base/byte_order.h"
#include "platform/xbase/cdx_check.h"
#include "platform/xbase/cdx_file.h"
#include "platform/xbase/index_key.h"

#include "platform/testing/test_env.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>

#include <cstdint>
#include <memory>
#include <vector>

namespace platform::xbase::cdx_test {

// Gives the CDX tests short ways to make, open, fill and examine index files in the scratch
// directory. createFile and openFile take a bare name and place it there through scratchFile,
// whereas readAll and writeAll expect a full path. Failures are reported to GoogleTest inside the
// helpers, but the calling test goes on, so it has to cope with a null pointer or a short result.
inline QString scratchFile(const QString& name) { return testing_env::scratchDir() + QStringLiteral("/") + name; }

inline QByteArray readAll(const QString& path) {
    QFile f(path);
    // A file that cannot be opened gives the same empty array as an empty file.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

inline void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // ASSERT leaves only this helper, which is why it returns void; the caller continues after a
    // failure.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

using byte_order::readBe32;
using byte_order::readLe16;
using byte_order::readLe32;
using byte_order::writeBe32;
using byte_order::writeLe16;
using byte_order::writeLe32;

// A character tag over UPPER(name).
inline CdxTagSpec charTag(const QString& name, int len, bool unique = false, bool descending = false) {
    CdxTagSpec s;
    s.name = name;
    s.keyExpression = QStringLiteral("UPPER(%1)").arg(name);
    s.unique = unique;
    s.descending = descending;
    s.keyType = IndexKeyType::Character;
    s.keyLength = len;
    return s;
}

inline std::unique_ptr<CdxFile> createFile(const QString& name) {
    auto f = CdxFile::create(scratchFile(name));
    EXPECT_TRUE(f.ok()) << f.message().toStdString();
    // The expectation above does not stop the test, so a failure hands back null.
    return f.ok() ? std::move(f).value() : nullptr;
}

inline std::unique_ptr<CdxFile> openFile(const QString& name, bool readOnly = false) {
    auto f = CdxFile::open(scratchFile(name), readOnly);
    EXPECT_TRUE(f.ok()) << f.message().toStdString();
    return f.ok() ? std::move(f).value() : nullptr;
}

// Every (key, record number) of a tag in cursor order.
inline std::vector<CdxKeyEntry> scan(CdxFile& f, const QString& tag, bool backwards = false) {
    std::vector<CdxKeyEntry> out;
    auto c = f.cursor(tag);
    EXPECT_TRUE(c.ok()) << c.message().toStdString();
    if (!c.ok()) return out;
    CdxCursor cur = std::move(c).value();
    auto r = backwards ? cur.last() : cur.first();
    // The loop ends at the end of the tag or at an error; the check after it tells the two apart,
    // and the entries read so far are returned either way.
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
