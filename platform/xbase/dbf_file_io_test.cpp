// The DBF file's reads and writes while exclusive: a small file read through its mapping, a
// large one through the block cache; either way every read shows every write made before it.
#include "platform/xbase/dbf_file_io.h"

#include "platform/testing/test_env.h"

#include <gtest/gtest.h>

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <string>

namespace platform::xbase {
namespace {

// The bytes the file must hold, beside the object under test.
class Model {
public:
    explicit Model(std::int64_t size) : bytes_(static_cast<std::size_t>(size), '\0') {
        for (std::size_t i = 0; i < bytes_.size(); ++i) bytes_[i] = static_cast<char>('A' + (i * 7 + i / 1000) % 26);
    }
    const std::string& bytes() const { return bytes_; }
    void write(std::int64_t offset, const std::string& data) {
        if (offset + static_cast<std::int64_t>(data.size()) > static_cast<std::int64_t>(bytes_.size()))
            bytes_.resize(static_cast<std::size_t>(offset) + data.size(), '\0');
        bytes_.replace(static_cast<std::size_t>(offset), data.size(), data);
    }
    void truncate(std::int64_t length) { bytes_.resize(static_cast<std::size_t>(length)); }
    std::int64_t size() const { return static_cast<std::int64_t>(bytes_.size()); }

private:
    std::string bytes_;
};

std::string readBack(DbfFileIo& io, std::int64_t offset, std::int64_t length) {
    std::string out(static_cast<std::size_t>(length), '\0');
    std::int64_t got = -1;
    EXPECT_TRUE(io.read(offset, out.data(), length, &got).ok());
    out.resize(static_cast<std::size_t>(std::max<std::int64_t>(got, 0)));
    return out;
}

// The reads a scan by a tag and a seek make: records of 43 bytes in scattered order.
void expectScatteredReadsMatch(DbfFileIo& io, const Model& m, std::uint32_t seed) {
    std::mt19937 rng(seed);
    const std::int64_t records = m.size() / 43;
    for (int i = 0; i < 3000; ++i) {
        const std::int64_t offset = static_cast<std::int64_t>(rng() % static_cast<std::uint32_t>(records)) * 43;
        const std::int64_t length = std::min<std::int64_t>(43, m.size() - offset);
        ASSERT_EQ(readBack(io, offset, length), m.bytes().substr(static_cast<std::size_t>(offset), 43))
            << "at " << offset;
    }
}

TEST(DbfFileIo, ExclusiveReadsShowEveryWriteMappedOrCached) {
    // Below the size at which the cache takes over, the file is read through its mapping.
    for (const std::int64_t size : {std::int64_t{430000}, DbfFileIo::kHugePagesFrom + 43 * 1000}) {
        SCOPED_TRACE(size);
        const QString path = testing_env::freshDir(QStringLiteral("io%1").arg(size)) + QStringLiteral("/t.dbf");
        Model m(size);
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_EQ(f.write(m.bytes().data(), m.size()), m.size());
        }
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        {
            DbfFileIo io(fd, path, true);
            expectScatteredReadsMatch(io, m, 1);
            // Overwritten in place, across a block boundary, and read again.
            const std::string changed(100, '#');
            ASSERT_TRUE(io.write(1000, changed.data(), 100).ok());
            m.write(1000, changed);
            EXPECT_EQ(readBack(io, 980, 140), m.bytes().substr(980, 140));
            // Appends gather in the buffer; a read of them sees them all the same.
            for (int i = 0; i < 50; ++i) {
                const std::string record(43, static_cast<char>('a' + i % 26));
                ASSERT_TRUE(io.write(m.size(), record.data(), 43).ok());
                m.write(m.size(), record);
            }
            EXPECT_EQ(*io.size(), m.size());
            EXPECT_EQ(readBack(io, m.size() - 43 * 50, 43 * 50),
                      m.bytes().substr(static_cast<std::size_t>(m.size() - 43 * 50)));
            // A read reaching past the end gets what there is.
            EXPECT_EQ(readBack(io, m.size() - 10, 43), m.bytes().substr(static_cast<std::size_t>(m.size() - 10)));
            expectScatteredReadsMatch(io, m, 2);
            // Shortened (PACK, ZAP): nothing past the new end is read, and the file grows again.
            const std::int64_t shorter = m.size() / 3;
            ASSERT_TRUE(io.truncate(shorter).ok());
            m.truncate(shorter);
            EXPECT_EQ(readBack(io, shorter - 20, 43), m.bytes().substr(static_cast<std::size_t>(shorter - 20)));
            const std::string tail(43 * 3, 'z');
            ASSERT_TRUE(io.write(shorter, tail.data(), static_cast<std::int64_t>(tail.size())).ok());
            m.write(shorter, tail);
            EXPECT_EQ(readBack(io, shorter - 20, 200), m.bytes().substr(static_cast<std::size_t>(shorter - 20)));
            expectScatteredReadsMatch(io, m, 3);
            ASSERT_TRUE(io.flush().ok());
        }
        ::close(fd);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll() == QByteArray::fromStdString(m.bytes()));
    }
}

}  // namespace
}  // namespace platform::xbase
