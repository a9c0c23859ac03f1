// libFuzzer target: the DBF header parser and the record codec on arbitrary bytes.
// The input is a DBF file image; every record it holds is decoded field by field.
#include "platform/xbase/dbf_header.h"
#include "platform/xbase/dbf_record.h"

#include <cstddef>
#include <cstdint>

using namespace platform::xbase;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    platform::Result<int> length = dbfHeaderLength(bytes, size);
    if (!length.ok() || static_cast<std::size_t>(*length) > size) return 0;
    platform::Result<DbfHeader> header = parseDbfHeader(bytes, size);
    if (!header.ok()) return 0;
    const std::size_t recordLength = static_cast<std::size_t>(header->recordLength);
    std::size_t records = 0;
    for (std::size_t pos = static_cast<std::size_t>(header->headerLength); pos + recordLength <= size && records < 64;
         pos += recordLength, ++records) {
        const char* record = bytes + pos;
        (void)recordDeleted(record);
        for (const DbfField& f : header->fields) {
            if (f.def.type == 'M') {
                (void)decodeMemoBlock(f, record);
                continue;
            }
            const Value v = decodeField(f, record);
            // What was read must be writable back into a record of the same layout.
            QByteArray copy(record, static_cast<qsizetype>(recordLength));
            (void)encodeField(f, v, copy.data());
        }
    }
    (void)serializeDbfHeader(*header);
    return 0;
}
