// Damaging a compound index as a broken disk or a killed writer could: the leaves of its tags
// that have a right neighbour are linked past the end of the file, so that a walk along a tag
// fails at the first leaf's end while a seek from the root still finds its key.
//
// For tests of what a walk cut short must not pass for (a name taken for free, a table read
// whole). The table's own index check will find the damage: a test that leaves it there removes
// the table.
#pragma once

#include <QFile>
#include <QString>

#include <cstdint>

namespace testing_env {

// The number of leaves whose right link now points past the end of `cdxPath` (0 when the
// index has none with a right neighbour or cannot be written): only the first, or every one.
inline int linkLeavesPastTheEnd(const QString& cdxPath, bool everyLeaf = true) {
    QFile f(cdxPath);
    if (!f.open(QIODevice::ReadWrite)) return 0;
    const QByteArray bytes = f.readAll();
    int broken = 0;
    for (qsizetype off = 1024; off + 512 <= bytes.size(); off += 512) {
        const auto* p = reinterpret_cast<const uchar*>(bytes.constData() + off);
        const bool leaf = (p[0] | (p[1] << 8)) & 2;
        const std::uint32_t right = p[8] | (p[9] << 8) | (p[10] << 16) | (std::uint32_t(p[11]) << 24);
        if (!leaf || right == 0xFFFFFFFFu) continue;
        const char past[4] = {'\x00', '\xFE', '\xFF', '\x7F'};
        if (!f.seek(off + 8) || f.write(past, 4) != 4) return broken;
        ++broken;
        if (!everyLeaf) break;
    }
    return broken;
}

}  // namespace testing_env
