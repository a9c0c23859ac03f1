#include "platform/gui/fake_data_server.h"

#include <algorithm>

namespace platform::gui {

FakeDataServer::FakeDataServer(QStringList fieldNames) : fields(std::move(fieldNames)) {}

int FakeDataServer::addRecord(QVariantList values, bool deleted) {
    while (values.size() < fields.size()) values << QVariant();
    records.push_back(values);
    deletedFlags.push_back(deleted);
    if (current_ == 0) {
        current_ = int(records.size());
        eof_ = bof_ = false;
    }
    return int(records.size());
}

QString FakeDataServer::FieldName(int pos) const {
    return pos >= 1 && pos <= fields.size() ? fields.at(pos - 1) : QString();
}

QVariant FakeDataServer::FieldGet(int pos) const {
    if (current_ < 1 || eof_ || pos < 1 || pos > fields.size()) return {};
    return records[current_ - 1].at(pos - 1);
}

bool FakeDataServer::FieldPut(int pos, const QVariant& value) {
    if (current_ < 1 || eof_ || pos < 1 || pos > fields.size()) return false;
    records[current_ - 1][pos - 1] = value;
    return true;
}

int FakeDataServer::RecNo() const { return eof_ ? int(records.size()) + 1 : current_; }

std::vector<int> FakeDataServer::sequence() const {
    std::vector<int> seq;
    if (!order.empty())
        seq = order;
    else
        for (int i = 1; i <= int(records.size()); ++i) seq.push_back(i);
    seq.erase(std::remove_if(seq.begin(), seq.end(), [this](int r) { return !visible(r); }), seq.end());
    return seq;
}

bool FakeDataServer::visible(int recno) const { return !(skipDeleted && deletedFlags[recno - 1]); }

bool FakeDataServer::GoTop() {
    const auto seq = sequence();
    bof_ = false;
    eof_ = seq.empty();
    current_ = seq.empty() ? 0 : seq.front();
    bof_ = seq.empty();
    return true;
}

bool FakeDataServer::GoBottom() {
    const auto seq = sequence();
    eof_ = seq.empty();
    bof_ = seq.empty();
    current_ = seq.empty() ? 0 : seq.back();
    return true;
}

bool FakeDataServer::Skip(int n) {
    const auto seq = sequence();
    auto it = std::find(seq.begin(), seq.end(), current_);
    long pos = it == seq.end() ? long(seq.size()) : long(it - seq.begin());
    pos += n;
    bof_ = eof_ = false;
    if (pos >= long(seq.size())) {
        eof_ = true;
        current_ = 0;
    } else if (pos < 0) {
        bof_ = true;
        current_ = seq.empty() ? 0 : seq.front();
    } else {
        current_ = seq[std::size_t(pos)];
    }
    return true;
}

bool FakeDataServer::GoTo(int recno) {
    calls << QStringLiteral("GOTO %1").arg(recno);
    if (recno < 1 || recno > int(records.size())) {
        eof_ = true;
        current_ = 0;
        return false;
    }
    current_ = recno;
    eof_ = bof_ = false;
    return true;
}

bool FakeDataServer::Deleted() const { return current_ > 0 && !eof_ && deletedFlags[current_ - 1]; }

bool FakeDataServer::SetSkipDeleted(bool on) {
    const bool before = skipDeleted;
    skipDeleted = on;
    return before;
}

bool FakeDataServer::Append() {
    calls << QStringLiteral("APPEND");
    QVariantList blank;
    for (int i = 0; i < fields.size(); ++i) blank << QVariant();
    records.push_back(blank);
    deletedFlags.push_back(false);
    current_ = int(records.size());
    eof_ = bof_ = false;
    return true;
}

bool FakeDataServer::Delete() {
    calls << QStringLiteral("DELETE");
    if (current_ < 1 || eof_) return false;
    deletedFlags[current_ - 1] = true;
    return true;
}

bool FakeDataServer::Commit() {
    calls << QStringLiteral("COMMIT");
    return true;
}
bool FakeDataServer::SaveRecord() {
    calls << QStringLiteral("SAVERECORD");
    return true;
}
bool FakeDataServer::RLock() {
    calls << QStringLiteral("RLOCK");
    return !refuseLock;
}
bool FakeDataServer::Unlock() {
    calls << QStringLiteral("UNLOCK");
    return true;
}

void FakeDataServer::Notify(int code) {
    calls
        << (NotificationSuspended() ? QStringLiteral("NOTIFY %1 (suspended)") : QStringLiteral("NOTIFY %1")).arg(code);
    DataServer::Notify(code);
}

}  // namespace platform::gui
