#include "app/core/help/chm_preflight.h"

#include "app/core/help/help_viewer_source.h"
#include "platform/testing/test_env.h"

#include <QFile>
#include <QtEndian>

#include <functional>

#include <gtest/gtest.h>

using namespace marovelion;

namespace {

// Where the shipped help, compiled, keeps what chmlib reads first: the directory at 120, its chunks of 4096
// bytes from 204, the plain section's data from 4300.
constexpr qsizetype kDirectory = 120;
constexpr qsizetype kChunks = 204;
constexpr qsizetype kChunkSize = 4096;
constexpr qsizetype kData = 4300;

QByteArray shippedHelp() {
    QFile file(testing_env::sourceDir() + QStringLiteral("/app/core/help/fuzz/help_file_corpus/chm_marov5_mv"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The byte after a directory entry's name: its section number, then its start and length.
qsizetype afterName(const QByteArray& help, const char* name) {
    const qsizetype at = help.indexOf(name);
    return at < 0 ? -1 : at + qsizetype(qstrlen(name));
}

// A directory number, seven bits a byte; `at` moves past it.
quint64 readNumber(const QByteArray& help, qsizetype& at) {
    quint64 value = 0;
    for (; quint8(help[at]) >= 0x80; ++at) value = (value << 7) + (quint8(help[at]) & 0x7F);
    return (value << 7) + quint8(help[at++]);
}

constexpr char kControlData[] = "::DataSpace/Storage/MSCompressed/ControlData";
constexpr char kResetTable[] = "InstanceData/ResetTable";

void setLe32(QByteArray& help, qsizetype at, quint32 value) { qToLittleEndian(value, help.data() + at); }

// An index chunk inserted after the one listing chunk, with one entry that leads to itself whatever name is
// sought, made the index's root.
void indexLeadingToItself(QByteArray& help) {
    QByteArray chunk(kChunkSize, '\0');
    chunk.replace(0, 4, "PMGI");
    qToLittleEndian(quint32(kChunkSize - 8 - 2), chunk.data() + 4);
    chunk[8] = 0;  // an empty name, which comes before every other
    chunk[9] = 1;  // and leads to chunk 1, this one
    help.insert(kData, chunk);
    qToLittleEndian(quint64(kData + kChunkSize), help.data() + 0x58);
    setLe32(help, kDirectory + 0x1C, 1);
}

}  // namespace

// Each case is a file chmlib would hang on or end the process with (a division by zero), made from the
// shipped help by one change, and a like change it takes without harm. The help reader refuses the first
// kind before chmlib sees it and opens the second.
TEST(ChmPreflight, RefusesWhatChmlibWouldHangOrDieOn) {
    const QByteArray shipped = shippedHelp();
    ASSERT_GT(shipped.size(), kData);
    ASSERT_GE(afterName(shipped, kResetTable), 0);
    const qsizetype control = afterName(shipped, kControlData);
    ASSERT_GE(control, 0);
    qsizetype controlLength = control + 1;
    const quint64 controlStart = readNumber(shipped, controlLength);
    struct Case {
        const char* what;
        std::function<void(QByteArray&)> change;
        bool opens;
    };
    const Case cases[] = {
        {"unchanged", [](QByteArray&) {}, true},
        {"control data shorter than chmlib reads", [&](QByteArray& h) { h[controlLength] = 0x10; }, false},
        {"control data in a third section", [&](QByteArray& h) { h[control] = 2; }, false},
        {"control data in the compressed section", [&](QByteArray& h) { h[control] = 1; }, true},
        {"reset table in a third section", [](QByteArray& h) { h[afterName(h, kResetTable)] = 2; }, false},
        {"window size zero", [&](QByteArray& h) { setLe32(h, kData + qsizetype(controlStart) + 0x10, 0); }, false},
        {"index leading to itself", indexLeadingToItself, false},
        {"the same index chunk, not the root",
         [](QByteArray& h) {
             indexLeadingToItself(h);
             setLe32(h, kDirectory + 0x1C, quint32(-1));
         },
         true},
        {"directory chunks of 256 MiB", [](QByteArray& h) { setLe32(h, kDirectory + 0x10, 1u << 28); }, false},
        {"listing chain leading to itself", [](QByteArray& h) { setLe32(h, kChunks + 0x10, 0); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray help = shipped;
        c.change(help);
        const QString path = testing_env::scratchDir() + QStringLiteral("/HILFE.chm");
        QFile::remove(path);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(help) == help.size());
        file.close();
        EXPECT_EQ(chmlibMayOpen(path), c.opens);
        const std::unique_ptr<HelpSource> source = HelpSource::open(path);
        EXPECT_EQ(source != nullptr, c.opens);
    }
}
