// libFuzzer target: requests to the designation server's application object as clients send
// them, with any member name, kind and argument list. Whatever arrives, the call answers a
// value or a failure that says why, and afterwards the server still finds a designation.
//
// Input: a sequence of requests. Each: a byte choosing the member (below 0xC0: one of the
// members the object has, letters in random case; else a raw name of up to 31 bytes), a byte
// for the kind (modulo 3), a byte for the number of arguments (modulo 6), then the arguments,
// each a type byte and its data (text: length byte and bytes; integer: 8 bytes; number: 8
// bytes; logical, date: bytes; array: a count and nested arguments up to depth 3). KV_USERLIB,
// which opens a dialog for a person, is left out, and the members that redo the start-up are
// served once a process (below).
#include "server/kvfs_test_tables.h"
#include "server/kvfsserv.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace platform::com;

namespace {

struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    bool done() const { return at >= size; }
    std::uint8_t byte() { return at < size ? data[at++] : 0; }
    QByteArray bytes(std::size_t n) {
        n = std::min(n, size - std::min(at, size));
        QByteArray b(reinterpret_cast<const char*>(data + at), qsizetype(n));
        at += n;
        return b;
    }
};

Variant argument(Reader& in, int depth) {
    switch (in.byte() % 9) {
    case 0: return Variant::missing();
    case 1: return Variant();
    case 2: return Variant(QString::fromUtf8(in.bytes(in.byte() % 64)));
    case 3: {
        qint64 v = 0;
        const QByteArray b = in.bytes(8);
        std::memcpy(&v, b.constData(), std::size_t(b.size()));
        return Variant(v);
    }
    case 4: {
        double v = 0;
        const QByteArray b = in.bytes(8);
        std::memcpy(&v, b.constData(), std::size_t(b.size()));
        return Variant(v);
    }
    case 5: return Variant(bool(in.byte() & 1));
    case 6: return Variant(QDate(1900 + in.byte() * 2, 1 + in.byte() % 12, 1 + in.byte() % 28));
    case 7: {
        VariantList list;
        const int n = depth < 3 ? in.byte() % 5 : 0;
        for (int i = 0; i < n; ++i) list << argument(in, depth + 1);
        return Variant(list);
    }
    default: return Variant(QString::fromLatin1(in.bytes(in.byte() % 16)));  // Latin-1 texts, umlauts
    }
}

// The members that redo the server's start-up (its registration, its table reopened) take no arguments and
// a thousand times as long as any other member: served in every input that names one, they were most of the
// time of a run. Each is served the first time an input of the process names it, so that its code counts as
// reached and an input that fails in it fails again when run alone; afterwards it is left out.
bool firstStartUp(const QString& member) {
    static QStringList served;
    for (const char* name : {"OPENSERVER", "POSTINIT", "REGISTERCOMPONENT", "UNREGISTERCOMPONENT"}) {
        if (member.compare(QLatin1String(name), Qt::CaseInsensitive) != 0) continue;
        if (served.contains(QLatin1String(name))) return false;
        served << QLatin1String(name);
    }
    return true;
}

marovelion::KVFSSERV* gServer = nullptr;
QStringList gMembers;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QTemporaryDir dir;
    qputenv("KORVALIN_REGISTRY_DIR", (dir.path() + QStringLiteral("/registry")).toLocal8Bit());
    static QApplication app(*argc, *argv);
    app.setQuitOnLastWindowClosed(false);
    const QString work = dir.path() + QStringLiteral("/DBK");
    if (!kvfs_testing::makeWorkDir(work, QStringLiteral("0")).isEmpty()) std::abort();
    const QString program = kvfs_testing::programIn(work);
    gServer = new marovelion::KVFSSERV(QStringList{program}, program);
    gMembers = gServer->memberNames();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in{data, size};
    for (int request = 0; request < 8 && !in.done(); ++request) {
        const std::uint8_t pick = in.byte();
        QString member;
        if (pick < 0xC0 && !gMembers.isEmpty()) {
            member = gMembers[pick % gMembers.size()];
            const std::uint8_t casing = in.byte();
            for (qsizetype i = 0; i < member.size(); ++i)
                if (casing & (1u << (i % 8))) member[i] = member[i].toLower();
        } else {
            member = QString::fromUtf8(in.bytes(in.byte() % 32));
        }
        // The symbol library waits for a person to close it.
        if (member.compare(QLatin1String("KV_USERLIB"), Qt::CaseInsensitive) == 0) continue;
        if (!firstStartUp(member)) continue;
        const auto kind = static_cast<CallKind>(in.byte() % 3);
        VariantList args;
        const int count = in.byte() % 6;
        for (int i = 0; i < count; ++i) args << argument(in, 0);
        const platform::Result<Variant> answer = gServer->dispatch(member, kind, args);
        if (!answer.ok() && answer.message().isEmpty()) std::abort();  // a failure always says why
    }
    QCoreApplication::processEvents();
    // The server still serves: a code is found, in a table reopened by OPENSERVER where a request left none
    // open. The table stays open from one input to the next, as for a server's clients: reopening it for every
    // input took most of the time of a run. The seek leaves it where each input starts.
    if (!gServer->server()) gServer->OPENSERVER();
    if (gServer->SEEK(QStringLiteral("01100")) != QLatin1String("1")) std::abort();
    return 0;
}
