#include "tools/dbfbuild/table_builder.h"

#include "platform/xbase/table.h"

#include <QDir>

namespace dbfbuild {

using platform::Status;
using platform::xbase::FieldDef;
using platform::xbase::OpenOptions;
using platform::xbase::OrderDefinition;
using platform::xbase::Table;
using platform::xbase::Value;

namespace {

QString at(const QString& file, int line, const QString& message) {
    return QStringLiteral("%1:%2: %3").arg(file, QString::number(line), message);
}

// One generated row: field name -> cell text.
using TextRow = std::vector<std::pair<QString, QString>>;

std::vector<TextRow> dictionaryRows(const TableSource& target, const std::vector<TableSource>& all) {
    const auto has = [&](const char* name) {
        return platform::xbase::findField(target.fields, QString::fromLatin1(name)) >= 0;
    };
    std::vector<TextRow> rows;
    for (const TableSource& s : all) {
        if (!s.dictionaryNumber) continue;
        const QString nr = QString::number(*s.dictionaryNumber);
        if (has("DBF_NAME")) {
            rows.push_back({{"NR", nr}, {"DBF_NAME", s.name}});
        } else if (has("INDEXKEY")) {
            for (const TagSource& t : s.tags)
                rows.push_back({{"NR", nr}, {"FILENAME", QString()}, {"INDEXNAME", t.name}, {"INDEXKEY", t.key}});
        } else {
            for (const FieldDef& f : s.fields) {
                const auto d = s.defaults.find(f.name);
                rows.push_back({{"NR", nr},
                                {"NAME", f.name},
                                {"TYPE", QString(QChar::fromLatin1(f.type))},
                                {"LENGTH", QString::number(f.length)},
                                {"DECS", QString::number(f.decimals)},
                                {"DEFAULT", d == s.defaults.end() ? QString() : d->second}});
            }
        }
    }
    return rows;
}

}  // namespace

Status buildTable(const TableSource& source, const std::vector<TableSource>& all, const QString& directory) {
    const QString path = QDir(directory).filePath(source.name + QStringLiteral(".DBF"));
    const auto fail = [&](int line, const QString& message) { return Status::failure(at(source.file, line, message)); };
    // The output directory holds what the last build made from the same sources.
    if (Status s = Table::create(path, source.fields, Table::CreateMode::Replace); !s) return fail(1, s.message());
    OpenOptions options;
    options.shared = false;
    auto opened = Table::open(path, options);
    if (!opened) return fail(1, opened.message());
    Table& table = **opened;

    // The defaults fill the fields that the rows do not list.
    std::vector<std::pair<int, Value>> defaults;
    for (const auto& [name, text] : source.defaults) {
        if (std::find(source.columns.begin(), source.columns.end(), name) != source.columns.end()) continue;
        const int pos = table.fieldPos(name);
        auto value = cellValue(source.fields[pos - 1], text);
        if (!value) return fail(1, value.message());
        defaults.emplace_back(pos, *value);
    }
    const auto put = [&](int line, int pos, const Value& value) -> Status {
        if (value.isNil()) return {};
        if (Status s = table.fieldPut(pos, value); !s) return fail(line, s.message());
        return {};
    };
    if (source.rowsFromDictionary) {
        for (const TextRow& row : dictionaryRows(source, all)) {
            if (Status s = table.append(); !s) return fail(1, s.message());
            for (const auto& [name, text] : row) {
                const int pos = table.fieldPos(name);
                if (pos == 0) return fail(1, QStringLiteral("Dem Datenlexikon fehlt das Feld %1").arg(name));
                auto value = cellValue(source.fields[pos - 1], text);
                if (!value) return fail(1, value.message());
                if (Status s = put(1, pos, *value); !s) return s;
            }
        }
    }
    for (const RowSource& row : source.rows) {
        if (Status s = table.append(); !s) return fail(row.line, s.message());
        for (const auto& [pos, value] : defaults)
            if (Status s = put(row.line, pos, value); !s) return s;
        for (size_t c = 0; c < row.values.size(); ++c)
            if (Status s = put(row.line, table.fieldPos(source.columns[c]), row.values[c]); !s) return s;
    }
    if (Status s = table.commit(); !s) return fail(1, s.message());
    for (const TagSource& tag : source.tags) {
        OrderDefinition def;
        def.name = tag.name;
        def.keyExpression = tag.key;
        if (Status s = table.createOrder(def); !s) return fail(tag.line, s.message());
    }
    if (!source.tags.empty())
        if (Status s = table.setOrder(1); !s) return fail(1, s.message());
    if (Status s = table.close(); !s) return fail(1, s.message());
    return {};
}

Status buildFiles(const std::vector<QString>& sourceFiles, const QString& directory) {
    std::vector<TableSource> sources;
    for (const QString& file : sourceFiles) {
        auto source = readTableSource(file);
        if (!source) return source.status();
        sources.push_back(std::move(source).value());
    }
    for (TableSource& source : sources) {
        if (source.like.isEmpty()) continue;
        const auto model = std::find_if(sources.begin(), sources.end(), [&](const TableSource& s) {
            return s.like.isEmpty() && s.name.compare(source.like, Qt::CaseInsensitive) == 0;
        });
        if (model == sources.end())
            return Status::failure(
                QStringLiteral("%1:1: Die Quelle der Tabelle %2 fehlt").arg(source.file, source.like));
        TableSource copy = *model;
        copy.file = source.file;
        copy.name = source.name;
        copy.dictionaryNumber.reset();
        source = std::move(copy);
    }
    if (!QDir().mkpath(directory))
        return Status::failure(QStringLiteral("Das Verzeichnis %1 lässt sich nicht anlegen").arg(directory));
    for (const TableSource& source : sources)
        if (Status s = buildTable(source, sources, directory); !s) return s;
    return {};
}

Status buildFromText(const QString& text, const QString& directory) {
    auto source = parseTableSource(text, QStringLiteral("<text>"));
    if (!source) return source.status();
    return buildTable(*source, {*source}, directory);
}

}  // namespace dbfbuild
