// The 1024-byte headers of the file and of each tag: root, free list, change counter, key
// length, options and the key and FOR expressions.
#include "platform/base/byte_order.h"
#include "platform/xbase/cdx_internal.h"
#include "platform/xbase/codepage.h"

#include <cstring>

namespace platform::xbase {

using namespace cdx;
using byte_order::readLe16;
using byte_order::readLe32;
using byte_order::writeLe16;
using byte_order::writeLe32;

// Turns the 1024-byte headers of the file and of its tags into TagHeader values and back, and
// changes single fields of them in place. A header spans two pages: the first holds the fields,
// the second the text of both expressions. Reads go through page() and changes through
// mutablePage(). loadTags builds the tag list from readHeader, while rootOf and setRoot touch just
// the root field, where descend starts its way down a tree.
Result<TagHeader> CdxFile::Impl::readHeader(std::uint32_t offset) {
    // The sum is taken in 64 bits: for offset 0xFFFFFE00 a 32-bit sum would wrap round to 512 and
    // pass the test.
    if (offset % kPageSize != 0 || offset + std::uint64_t(kHeaderSize) > fileSize)
        return corrupt(QStringLiteral("Tag-Kopf %1 liegt außerhalb der Datei.").arg(offset));
    std::array<std::uint8_t, kHeaderSize> b{};
    for (std::uint32_t i = 0; i < 2; ++i) {
        auto p = page(offset + i * kPageSize);
        if (auto failed = p.failure()) return *failed;
        std::memcpy(b.data() + i * kPageSize, *p, kPageSize);
    }
    TagHeader h;
    h.root = readLe32(&b[0]);
    h.freeList = readLe32(&b[4]);
    h.counter = readLe32(&b[8]);
    h.keyLength = readLe16(&b[12]);
    h.options = b[14];
    h.descending = readLe16(&b[502]) != 0;
    // Both lengths count the closing zero byte, as writeHeader stores them, so an empty expression
    // written there has length 1.
    const int forLen = readLe16(&b[kForLengthField]);
    const int keyLen = readLe16(&b[kKeyLengthField]);
    h.forStart = readLe16(&b[kForStartField]);
    h.forPoolLength = forLen;
    h.keyPoolLength = keyLen;
    if (h.keyLength < 1 || h.keyLength > kMaxKeyLength)
        return corrupt(QStringLiteral("Tag-Kopf %1 nennt die Schlüssellänge %2.").arg(offset).arg(h.keyLength));
    if (!(h.options & kOptCompact))
        return corrupt(QStringLiteral("Tag-Kopf %1 beschreibt keinen kompakten Index.").arg(offset));
    // The second page has 512 bytes for both texts together; this bound keeps the reads of text()
    // below inside b.
    if (keyLen > 512 || forLen > 512 || keyLen + forLen > 512)
        return corrupt(QStringLiteral("Tag-Kopf %1 hat einen zu langen Ausdrucksbereich.").arg(offset));
    auto text = [&](int from, int len) {
        const char* s = reinterpret_cast<const char*>(&b[512 + from]);
        int n = 0;
        while (n < len && s[n]) ++n;
        return fromWindows1252(s, n);
    };
    h.keyExpression = text(0, keyLen);
    // The FOR text is taken from right behind the key text. forStart is handed on to the caller
    // but not used to find it.
    h.forExpression = text(keyLen, forLen);
    // Without a valid mark in the header the type stays Character and keyTypeRecorded is not set
    // here, which lets setKeyType supply the type later.
    h.keyType = IndexKeyType::Character;
    IndexKeyType t;
    if (b[496] == 'K' && b[497] == 'V' && keyTypeFromLetter(static_cast<char>(b[498]), &t)) {
        h.keyType = t;
        h.keyTypeRecorded = true;
    }
    return h;
}

// With withPool false only the first page is written. The length fields lie in that page and are
// filled from h all the same, so h must then carry the expressions whose text is already on the
// second page.
Status CdxFile::Impl::writeHeader(std::uint32_t offset, const TagHeader& h, bool withPool) {
    std::array<std::uint8_t, kHeaderSize> b{};
    writeLe32(&b[0], h.root);
    writeLe32(&b[4], h.freeList);
    writeLe32(&b[8], h.counter);
    writeLe16(&b[12], static_cast<std::uint16_t>(h.keyLength));
    b[14] = h.options;
    b[15] = 1;  // signature
    // Our own mark of the key type in the reserved area: other engines ignore it, we need it to
    // know the fill byte of numeric and date keys.
    b[496] = 'K';
    b[497] = 'V';
    b[498] = static_cast<std::uint8_t>(h.keyType);
    writeLe16(&b[502], h.descending ? 1 : 0);
    const QByteArray key = toWindows1252(h.keyExpression);
    const QByteArray forExpr = toWindows1252(h.forExpression);
    // Each text is followed by a zero byte. UPPER(NAME) with no FOR expression gives keyPool 12
    // and forPool 1, so the FOR text starts at 12 and 13 of the 512 bytes are taken.
    const int keyPool = int(key.size()) + 1, forPool = int(forExpr.size()) + 1;
    if (keyPool + forPool > 512)
        return Status::failure(
            QStringLiteral("Schlüssel- und FOR-Ausdruck sind zusammen zu lang (höchstens 510 Zeichen)."));
    writeLe16(&b[kForStartField], static_cast<std::uint16_t>(keyPool));
    writeLe16(&b[kForLengthField], static_cast<std::uint16_t>(forPool));
    writeLe16(&b[kKeyLengthField], static_cast<std::uint16_t>(keyPool));
    std::memcpy(&b[512], key.constData(), key.size());
    std::memcpy(&b[512 + keyPool], forExpr.constData(), forExpr.size());
    for (std::uint32_t i = 0; i < (withPool ? 2u : 1u); ++i) {
        auto p = mutablePage(offset + i * kPageSize);
        if (!p) return p.status();
        if (offset == 0 && i == 0) {
            // The file header keeps its free list and change counter.
            std::memcpy(&b[4], *p + 4, 8);
        }
        std::memcpy(*p, b.data() + i * kPageSize, kPageSize);
    }
    return {};
}

// Adds option bits that a header lacks and corrects the start of its FOR text. The result tells
// whether a header needed it. With apply false nothing is written and the first such header ends
// the search.
Result<bool> CdxFile::mendHeaders(bool apply) {
    Impl& d = *d_;
    std::vector<std::uint32_t> headers{0};
    for (const Impl::Tag& t : d.tags) headers.push_back(t.header);
    bool due = false;
    for (std::uint32_t off : headers) {
        auto p = d.page(off);
        if (auto failed = p.failure()) return *failed;
        const std::uint8_t options = (*p)[14] | (off == 0 ? kDirectoryOptions : kOptCompound);
        const int keyPool = readLe16(*p + kKeyLengthField), forPool = readLe16(*p + kForLengthField);
        const int forStart = readLe16(*p + kForStartField);
        // Two starts are accepted. With keyPool 12 and forPool 1 these are 12 and 13; a start of 0
        // would be replaced by 12.
        const bool poolRight = forStart == keyPool || forStart == keyPool + forPool;
        if (options == (*p)[14] && poolRight) continue;
        due = true;
        if (!apply) return true;
        if (d.readOnly)
            return Status::failure(QStringLiteral("Die Indexdatei %1 ist nur zum Lesen geöffnet.").arg(d.path));
        auto m = d.mutablePage(off);
        if (auto failed = m.failure()) return *failed;
        (*m)[14] = options;
        if (!poolRight) writeLe16(*m + kForStartField, static_cast<std::uint16_t>(keyPool));
    }
    return due;
}

// The root is read from the header page at each call, so one moved by setRoot is seen at once: a
// Tree carries the offset of the header, not of the root.
Result<std::uint32_t> CdxFile::Impl::rootOf(const Tree& t) {
    auto p = page(t.header);
    if (auto failed = p.failure()) return *failed;
    const std::uint32_t root = readLe32(*p);
    if (auto failed = checkOffset(root).failure()) return *failed;
    return root;
}

// Changes the first four bytes of the header only. insert and remove call it after the page of the
// new root is written.
Status CdxFile::Impl::setRoot(const Tree& t, std::uint32_t root) {
    auto p = mutablePage(t.header);
    if (!p) return p.status();
    writeLe32(*p, root);
    return {};
}

}  // namespace platform::xbase
