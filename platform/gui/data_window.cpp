#include "platform/gui/data_window.h"

#include "platform/gui/modal_seam.h"
#include "platform/gui/screenshots.h"

#include <QAbstractButton>
#include <QAbstractTableModel>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedLayout>
#include <QTableView>
#include <QTextEdit>

#include <map>
#include <utility>
#include <vector>

namespace platform::gui {

namespace {
std::map<QString, DataWindow::Member>& addedMembers() {
    static std::map<QString, DataWindow::Member> members;
    return members;
}
}  // namespace

// The browse view's rows: a snapshot of the table taken when the view is shown or told that
// the file changed.
class DataWindow::BrowseModel : public QAbstractTableModel {
public:
    explicit BrowseModel(QObject* parent) : QAbstractTableModel(parent) {}

    void reload(DataServer* server) {
        beginResetModel();
        headers_.clear();
        rows_.clear();
        if (server) {
            // Reading the rows moves the table; a table that reports its moves would otherwise
            // ask this view to read them again, and so on without end.
            server->SuspendNotification();
            headers_ = server->FieldNames();
            const int keep = server->RecNo();
            server->GoTop();
            while (!server->EoF()) {
                QVariantList row;
                for (int i = 1; i <= server->FCount(); ++i)
                    row << server->FieldGet(i);
                rows_.push_back(row);
                server->Skip(1);
            }
            server->GoTo(keep);
            server->ResetNotification();
        }
        endResetModel();
    }

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(headers_.size()); }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        return rows_[std::size_t(index.row())].value(index.column());
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (role == Qt::DisplayRole && o == Qt::Horizontal)
            return headers_.value(section);
        return QAbstractTableModel::headerData(section, o, role);
    }

private:
    QStringList headers_;
    std::vector<QVariantList> rows_;
};

DataWindow::DataWindow(QWidget* owner, const QString& resourceName, int controlId, const QFont& font)
    : QWidget(owner), owner_(owner), units_(DialogUnits::of(font)) {
    setFont(font);
    setObjectName(resourceName);
    if (controlId)
        setControlId(this, controlId);
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    surface_ = new QWidget(this);
    surface_->setObjectName(QStringLiteral("FormSurface"));
    browser_ = new QTableView(this);
    browser_->setObjectName(QStringLiteral("BrowseView"));
    model_ = new BrowseModel(browser_);
    browser_->setModel(model_);
    stack_->addWidget(surface_);
    stack_->addWidget(browser_);
    stack_->setCurrentWidget(surface_);
}

DataWindow::~DataWindow() {
    if (server_)
        server_->UnregisterClient(this);
}

void DataWindow::setLayoutSize(int widthUnits, int heightUnits) {
    layoutSize_ = QSize(units_.x(widthUnits), units_.y(heightUnits));
    resize(layoutSize_);
}

QSize DataWindow::sizeHint() const { return layoutSize_.isValid() ? layoutSize_ : QWidget::sizeHint(); }

void DataWindow::Use(DataServer* server) {
    if (server_)
        server_->UnregisterClient(this);
    server_ = server;
    if (server_)
        server_->RegisterClient(this);
    RefreshControls();
}

namespace {
// A field as a one-line control shows it: a date in the German form (the form a write back
// reads), a fixed-width text without its padding.
QString editText(const QVariant& v) {
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().isValid() ? v.toDate().toString(QStringLiteral("dd.MM.yyyy")) : QString();
    QString text = v.toString();
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char(' ')) --end;
    text.truncate(end);
    return text;
}
}  // namespace

void DataWindow::RefreshControls() {
    if (!server_)
        return;
    for (QWidget* w : surface_->findChildren<QWidget*>()) {
        const int pos = w->objectName().isEmpty() ? 0 : server_->FieldPos(w->objectName());
        if (pos == 0)
            continue;
        const QVariant v = server_->FieldGet(pos);
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            bindEditLength(e, server_->FieldLength(pos));
            e->setText(editText(v));
            e->setCursorPosition(0);
        }
        else if (auto* t = qobject_cast<QPlainTextEdit*>(w))
            t->setPlainText(v.toString());
        else if (auto* c = qobject_cast<QCheckBox*>(w))
            c->setChecked(v.toBool());
        else if (auto* b = qobject_cast<QComboBox*>(w))
            b->setCurrentText(v.toString());
        else if (auto* l = qobject_cast<QLabel*>(w))
            l->setText(editText(v));
    }
}

namespace {
// What a bound control holds for its field; invalid for a control that binds nothing.
QVariant controlValue(QWidget* w) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* t = qobject_cast<QPlainTextEdit*>(w)) return t->toPlainText();
    if (auto* c = qobject_cast<QCheckBox*>(w)) return c->isChecked();
    if (auto* b = qobject_cast<QComboBox*>(w)) return b->currentText();
    return {};
}
}  // namespace

platform::Status DataWindow::WriteControls() {
    if (!server_ || readOnly_) return platform::Status::success();
    std::vector<std::pair<int, QVariant>> values;
    for (QWidget* w : surface_->findChildren<QWidget*>()) {
        const int pos = w->objectName().isEmpty() ? 0 : server_->FieldPos(w->objectName());
        const QVariant v = pos == 0 ? QVariant() : controlValue(w);
        if (v.isValid()) values.emplace_back(pos, v);
    }
    // Every value is asked first: a refused one leaves the record as it was, not half written.
    for (const auto& [pos, v] : values)
        if (platform::Status fits = server_->FieldFits(pos, v); !fits.ok()) return fits;
    for (const auto& [pos, v] : values)
        if (!server_->FieldPut(pos, v)) {
            const QString why = server_->ErrorText();
            return platform::Status::failure(
                why.isEmpty() ? QStringLiteral("Der Wert passt nicht in das Feld %1.").arg(server_->FieldName(pos))
                              : why);
        }
    return platform::Status::success();
}

void bindEditLength(QWidget* control, int length) {
    auto* edit = qobject_cast<QLineEdit*>(control);
    if (!edit || length <= 0 || edit->maxLength() == length) return;
    edit->setMaxLength(length);
}

void reportRefusedPut(QWidget* owner, const QString& caption, const QString& reason) {
    WarningBox(owner, caption, reason + QStringLiteral("\nDie Eingabe wurde nicht übernommen."));
}

void DataWindow::ViewAs(DataView view) {
    view_ = view;
    if (view == DataView::Browse) {
        model_->reload(server_);
        stack_->setCurrentWidget(browser_);
    } else {
        RefreshControls();
        stack_->setCurrentWidget(surface_);
    }
}

void DataWindow::NotifyBrowser(int code) {
    if (code == NOTIFYFILECHANGE && view_ == DataView::Browse)
        model_->reload(server_);
}

bool DataWindow::InvokeMember(const QString& name) {
    const QString upper = name.trimmed().toUpper();
    if (OwnMember(upper))
        return true;
    auto& members = addedMembers();
    auto it = members.find(upper);
    if (it == members.end())
        return false;
    it->second(*this);
    return true;
}

void DataWindow::AddMember(const QString& name, Member member) {
    addedMembers()[name.trimmed().toUpper()] = std::move(member);
}

bool DataWindow::HasAddedMember(const QString& name) {
    return addedMembers().count(name.trimmed().toUpper()) > 0;
}

void DataWindow::ListViewColumnClick(ListView*, const QString&) {}

void DataWindow::Notify(int code) {
    switch (code) {
    case NOTIFYRECORDCHANGE:
    case NOTIFYGOTOP:
    case NOTIFYGOBOTTOM:
    case NOTIFYAPPEND:
    case NOTIFYDELETE:
    case NOTIFYCOMPLETION:
    case NOTIFYFILECHANGE:
        if (view_ == DataView::Form)
            RefreshControls();
        else
            model_->reload(server_);
        break;
    case NOTIFYCLOSE:
        server_ = nullptr;
        break;
    default:
        break;
    }
}

void DataWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (event->isAccepted() && !closed_) {
        closed_ = true;
        Closing();
    }
}

void DataWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (isWindow())
        screenshotWhenShown(this);
}

}  // namespace platform::gui
