#include "platform/mvserver/my_server.h"

#include "platform/xbase/expression.h"
#include "platform/xbase/functions.h"

#include <QFileInfo>

using platform::Status;
using platform::xbase::Table;
using platform::xbase::Value;

namespace {

// The current record of a work area as the expression evaluator reads it.
class TableRecord : public platform::xbase::RecordContext {
public:
    explicit TableRecord(const Table& table) : table_(table) {}
    int fieldIndex(const QString& name) const override { return table_.fieldPos(name) - 1; }
    platform::xbase::FieldInfo fieldInfo(int index) const override {
        const platform::xbase::FieldDef& f = table_.structure()[static_cast<size_t>(index)];
        return {f.name, QChar::fromLatin1(f.type), f.length, f.decimals};
    }
    platform::Result<Value> fieldValue(int index) const override { return table_.fieldGet(index + 1); }
    bool deleted() const override { return table_.deleted(); }
    qint64 recNo() const override { return table_.recNo(); }

private:
    const Table& table_;
};

platform::xbase::MemoryRecord blankRecordOf(const Table& table) {
    std::vector<platform::xbase::FieldInfo> fields;
    for (const platform::xbase::FieldDef& f : table.structure())
        fields.push_back({f.name, QChar::fromLatin1(f.type), f.length, f.decimals});
    return platform::xbase::MemoryRecord(std::move(fields));
}

// An index key or condition, compiled for the records of `table`.
platform::Result<platform::xbase::Expression> compileFor(const Table& table, const QString& text) {
    return platform::xbase::Expression::compile(text, blankRecordOf(table));
}

bool hasExtension(const QString& file) {
    return file.section(QLatin1Char('\\'), -1).section(QLatin1Char('/'), -1).contains(QLatin1Char('.'));
}

}  // namespace

MyServer::MyServer(const QString& file, bool shared, bool readOnly, const QString& driver) {
    platform::xbase::OpenOptions options;
    options.shared = shared;
    options.readOnly = readOnly;
    openWith(file, options, driver);
}

MyServer::MyServer(const QString& file, const platform::xbase::OpenOptions& options, const QString& driver) {
    openWith(file, options, driver);
}

MyServer::~MyServer() = default;

void MyServer::openWith(const QString& file, const platform::xbase::OpenOptions& options, const QString& driver) {
    const QString d = driver.trimmed().toUpper();
    // The engine keeps every index in CDX files; NTX tables of old installations are opened
    // with the same engine (their NTX files are not read).
    if (!d.isEmpty() && d != QLatin1String("DBFCDX") && d != QLatin1String("DBFNTX")) {
        fail(QStringLiteral("Der Tabellentreiber \"%1\" wird nicht unterstützt.").arg(driver));
        return;
    }
    if (!OpenTable(file, options)) return;
    Status st;
    if (!options.requiredOrders.empty())
        st = table()->setOrder(options.requiredOrders.front().name);
    else if (!table()->orderNames().isEmpty())
        st = table()->setOrder(1);
    if (st.ok()) st = table()->goTop();
    if (!st.ok()) fail(st);
}

QString MyServer::FieldGetTrim(const FieldRef& field) const {
    const Value v = FieldGet(field);
    if (v.isText()) return platform::xbase::RTrim(v.textValue());
    if (v.isNil()) return {};
    if (v.isDate() && !v.dateValue().isValid()) return {};
    return v.toDisplayText().trimmed();
}

bool MyServer::SeekExact(const Value& key) {
    if (!Seek(key)) return false;
    const std::optional<platform::xbase::OrderInfo> info = OrderInfo();
    if (!info) return false;
    platform::Result<platform::xbase::Expression> expr = compileFor(*table(), info->keyExpression);
    if (!expr.ok()) return fail(expr.status());
    platform::Result<Value> stored = expr->evaluate(TableRecord(*table()));
    if (!stored.ok()) return fail(stored.status());
    bool same = false;
    if (stored->isText() && key.isText()) {
        same = platform::xbase::RTrim(stored->textValue()) == platform::xbase::RTrim(key.textValue());
    } else {
        platform::Result<bool> eq = platform::xbase::valuesEqual(*stored, key, true);
        same = eq.ok() && *eq;
    }
    if (same) return true;
    Status st = table()->goTo(0);  // a prefix hit: not found, at the end as a failed seek
    if (!st.ok()) return fail(st);
    Notify(platform::mvserver::NOTIFYRECORDCHANGE);
    return false;
}

bool MyServer::Locate(const QString& condition) {
    Status st = writeBuffer();
    if (!st.ok()) return fail(st);
    platform::Result<platform::xbase::Expression> expr = compileFor(*table(), condition);
    if (!expr.ok()) return fail(expr.status());
    const TableRecord record(*table());
    bool found = false;
    st = table()->goTop();
    while (st.ok() && !table()->eof()) {
        platform::Result<bool> holds = expr->evaluateCondition(record);
        if (!holds.ok()) {
            st = holds.status();
            break;
        }
        if (*holds) {
            found = true;
            break;
        }
        st = table()->skip(1);
    }
    Notify(platform::mvserver::NOTIFYRECORDCHANGE);
    if (!st.ok()) return fail(st);
    return found;
}

bool MyServer::Locate(const std::function<bool(MyServer&)>& condition) {
    Status st = writeBuffer();
    if (!st.ok()) return fail(st);
    bool found = false;
    st = table()->goTop();
    while (st.ok() && !table()->eof()) {
        if (condition(*this)) {
            found = true;
            break;
        }
        st = writeBuffer();  // the condition may have edited the record
        if (st.ok()) st = table()->skip(1);
    }
    Notify(platform::mvserver::NOTIFYRECORDCHANGE);
    if (!st.ok()) return fail(st);
    return found;
}

Value MyServer::GetLookupTable(int maxCount, const FieldRef& first, const FieldRef& second) {
    std::vector<Value> rows;
    Status st = writeBuffer();
    if (!st.ok()) {
        fail(st);
        return Value::array();
    }
    while (static_cast<int>(rows.size()) < maxCount && !table()->eof()) {
        rows.push_back(Value::array({FieldGet(first), FieldGet(second)}));
        st = table()->skip(1);
        if (!st.ok()) {
            fail(st);
            break;
        }
    }
    Notify(platform::mvserver::NOTIFYRECORDCHANGE);
    return Value::array(std::move(rows));
}

bool MyServer::CreateOrder(const QString& orderName, const QString& indexFile, const QString& keyExpression) {
    Status st = writeBuffer();
    if (!st.ok()) return fail(st);
    QString index = indexFile.trimmed();
    if (!index.isEmpty()) {
        const QFileInfo tableFile(table()->path());
        const QString name = index.section(QLatin1Char('\\'), -1).section(QLatin1Char('/'), -1);
        if (name.section(QLatin1Char('.'), 0, 0).compare(tableFile.completeBaseName(), Qt::CaseInsensitive) == 0 &&
            name == index) {
            index.clear();  // the production index
        } else {
            if (!hasExtension(index)) index += QStringLiteral(".CDX");
            if (name == indexFile.trimmed()) index = tableFile.absolutePath() + QLatin1Char('/') + index;
        }
    }
    platform::xbase::OrderDefinition def;
    def.name = orderName.trimmed();
    def.keyExpression = keyExpression;
    st = table()->createOrder(def, index);
    if (st.ok()) st = table()->goTop();
    if (!st.ok()) return fail(st);
    Notify(platform::mvserver::NOTIFYGOTOP);
    return true;
}

bool MyServer::AppendDB(const QString& sourceFile) {
    MyServer source(sourceFile, true, true);
    if (!source.Used()) return fail(source.LastStatus());
    return AppendDB(source);
}

bool MyServer::AppendDB(MyServer& source, const platform::xbase::AppendOptions& options) {
    Status st = writeBuffer();
    if (st.ok() && !source.Used()) st = Status::failure(source.ErrorText());
    if (st.ok()) st = source.writeBuffer();
    if (st.ok()) st = table()->appendFrom(*source.table(), options);
    if (!st.ok()) return fail(st);
    Notify(platform::mvserver::NOTIFYFILECHANGE);
    return true;
}

bool MyServer::CopyDB(const QString& file) {
    Status st = writeBuffer();
    if (!st.ok()) return fail(st);
    QString path = file.trimmed();
    if (!hasExtension(path)) path += QStringLiteral(".DBF");
    st = table()->copyTo(path);
    return st.ok() || fail(st);
}

std::uint32_t MyServer::Count() {
    Status st = writeBuffer();
    if (!st.ok()) {
        fail(st);
        return 0;
    }
    Table& t = *table();
    const bool wasEof = t.eof();
    const std::uint32_t wasRecno = t.recNo();
    std::uint32_t n = 0;
    st = t.goTop();
    while (st.ok() && !t.eof()) {
        ++n;
        st = t.skip(1);
    }
    Status back = wasEof ? t.goTo(0) : t.goTo(wasRecno);
    if (!st.ok() || !back.ok()) fail(st.ok() ? back : st);
    return n;
}

void MyServer::TurboEin() { ++turbo_; }
void MyServer::TurboAus() {
    if (turbo_ > 0) --turbo_;
}
bool MyServer::Turbo() const { return turbo_ > 0; }
