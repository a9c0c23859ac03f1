// Consistency checker for compound index files.
//
// checkCdxFile() walks every page of every tag and of the tag directory and reports the first
// fault it finds: header fields other engines need (the tag directory's options, where each
// header's FOR expression starts in its expression pool), entries out of (key, record number) order, duplicate keys in
// a unique tag, an interior entry that does not bound its child, leaves on different levels, broken left/right sibling
// links, a page reached twice (within or across tags, or also on the free list), a damaged free list. checkCdxTag()
// also compares a tag with the records of its table: the caller yields, for every live record, its record number and
// the key the tag should hold for it (std::nullopt when the FOR condition leaves it out), and the checker demands that
// each is reachable by a seek for its key and that the tag holds nothing else. For a unique tag each distinct key must
// be there once, for one of the records that have it.
//
// Part of kv_xbase: the work area may use it to decide that an index needs a rebuild; every
// table test runs it after changing a table.
#pragma once

#include "platform/base/result.h"
#include "platform/xbase/cdx_file.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace platform::xbase {

struct CdxCheckSummary {
    struct TagSummary {
        QString name;
        std::uint64_t entries = 0;
        int depth = 0;  // 1: the root is a leaf
        std::uint64_t pages = 0;
    };
    QList<TagSummary> tags;
    std::uint64_t freePages = 0;
};

Result<CdxCheckSummary> checkCdxFile(CdxFile& file);

using CdxRecordSink = std::function<void(std::uint32_t recordNumber, const std::optional<QByteArray>& key)>;
using CdxRecordSource = std::function<void(const CdxRecordSink& yield)>;

Status checkCdxTag(CdxFile& file, const QString& tag, const CdxRecordSource& records);

}  // namespace platform::xbase
