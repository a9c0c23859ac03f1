// libFuzzer target for the CDX page reader: the input is a whole index file. Opening it,
// checking it, walking every tag both ways, seeking and changing it must give results or
// German errors, never a crash, a sanitizer report or a hang.
#include "platform/xbase/cdx_check.h"
#include "platform/xbase/cdx_file.h"

#include <QString>

#include <sys/mman.h>
#include <unistd.h>
#include <cstddef>
#include <cstdint>

using namespace platform::xbase;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    const int fd = memfd_create("cdx_fuzz", MFD_CLOEXEC);
    if (fd < 0) return 0;
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) break;
        done += std::size_t(n);
    }
    const QString path = QStringLiteral("/proc/self/fd/%1").arg(fd);
    {
        auto opened = CdxFile::open(path);
        if (opened.ok()) {
            CdxFile& file = *opened.value();
            (void)checkCdxFile(file);
            const auto tags = file.tags();
            for (const CdxTagSpec& tag : tags) {
                auto c = file.cursor(tag.name);
                if (!c.ok()) continue;
                CdxCursor cur = std::move(c).value();
                QByteArray someKey;
                auto r = cur.first();
                for (int i = 0; r.ok() && *r && i < 100000; ++i) {
                    if (i == 3) someKey = cur.key();
                    r = cur.next();
                }
                r = cur.last();
                for (int i = 0; r.ok() && *r && i < 100000; ++i) r = cur.prev();
                (void)cur.seek(someKey.left(2), true);
                (void)cur.seek(someKey);
                (void)checkCdxTag(file, tag.name, [](const CdxRecordSink&) {});
                const QByteArray key(tag.keyLength > 0 && tag.keyLength <= 240 ? tag.keyLength : 1, 'A');
                for (std::uint32_t rec = 1; rec <= 40; ++rec) (void)file.insertKey(tag.name, key, rec);
                (void)file.removeKey(tag.name, key, 7);
                if (!someKey.isEmpty()) (void)file.removeKey(tag.name, someKey, 1);
            }
            if (!tags.isEmpty()) (void)file.removeTag(tags.front().name);
            (void)file.flush();
            (void)file.invalidate();
            (void)checkCdxFile(file);
        }
    }
    ::close(fd);
    return 0;
}
