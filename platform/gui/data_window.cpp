#include "platform/gui/data_window.h"

#include "platform/gui/modal_seam.h"
#include "platform/gui/refusal_box.h"
#include "platform/gui/screenshots.h"

#include <QAbstractButton>
#include <QAbstractTableModel>
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDate>
#include <QDropEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStackedLayout>
#include <QTableView>
#include <QTextEdit>

#include <algorithm>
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
            // As far as the table moves: one that refuses a move (a buffered change it could not
            // write holds it) would otherwise be read at the same row without end.
            bool moved = server->GoTop();
            while (moved && !server->EoF()) {
                QVariantList row;
                for (int i = 1; i <= server->FCount(); ++i) row << server->FieldGet(i);
                rows_.push_back(row);
                moved = server->Skip(1);
            }
            server->GoTo(keep);
            server->ResetNotification();
        }
        endResetModel();
    }

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(headers_.size()); }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid()) return {};
        return rows_[std::size_t(index.row())].value(index.column());
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (role == Qt::DisplayRole && o == Qt::Horizontal) return headers_.value(section);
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
    if (controlId) setControlId(this, controlId);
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
    if (server_) server_->UnregisterClient(this);
}

void DataWindow::setLayoutSize(int widthUnits, int heightUnits) {
    layoutSize_ = QSize(units_.x(widthUnits), units_.y(heightUnits));
    resize(layoutSize_);
}

QSize DataWindow::sizeHint() const { return layoutSize_.isValid() ? layoutSize_ : QWidget::sizeHint(); }

void DataWindow::Use(DataServer* server) {
    if (server_) server_->UnregisterClient(this);
    server_ = server;
    if (server_) server_->RegisterClient(this);
    RefreshControls();
}

// A date in the German form (the form a write back reads).
QString boundText(const QVariant& v) {
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().isValid() ? v.toDate().toString(QStringLiteral("dd.MM.yyyy")) : QString();
    QString text = v.toString();
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char(' ')) --end;
    text.truncate(end);
    return text;
}

void DataWindow::RefreshControls() {
    if (!server_) return;
    for (QWidget* w : surface_->findChildren<QWidget*>()) {
        const int pos = w->objectName().isEmpty() ? 0 : server_->FieldPos(w->objectName());
        if (pos == 0) continue;
        const QVariant v = server_->FieldGet(pos);
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            bindEditLength(e, server_->FieldLength(pos), w->objectName());
            e->setText(boundText(v));
            e->setCursorPosition(0);
        } else if (auto* t = qobject_cast<QPlainTextEdit*>(w))
            t->setPlainText(v.toString());
        else if (auto* c = qobject_cast<QCheckBox*>(w))
            c->setChecked(v.toBool());
        else if (auto* b = qobject_cast<QComboBox*>(w)) {
            if (b->lineEdit()) bindEditLength(b->lineEdit(), server_->FieldLength(pos), w->objectName());
            b->setCurrentText(boundText(v));
            if (b->lineEdit()) b->lineEdit()->setCursorPosition(0);
        } else if (auto* l = qobject_cast<QLabel*>(w))
            l->setText(boundText(v));
    }
}

namespace {
const char* const kBoundFieldProperty = "kvBoundField";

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
    refused_ = nullptr;
    if (!server_ || readOnly_) return platform::Status::success();
    struct Bound {
        int pos;
        QVariant value;
        QWidget* control;
    };
    std::vector<Bound> values;
    for (QWidget* w : surface_->findChildren<QWidget*>()) {
        const int pos = w->objectName().isEmpty() ? 0 : server_->FieldPos(w->objectName());
        const QVariant v = pos == 0 ? QVariant() : controlValue(w);
        if (v.isValid()) values.push_back({pos, v, w});
    }
    // Every value is asked first: a refused one leaves the record as it was, not half written.
    for (const Bound& b : values)
        if (platform::Status fits = server_->FieldFits(b.pos, b.value); !fits.ok()) {
            refused_ = b.control;
            return platform::Status::failure(namedByCaption(fits.message(), server_->FieldName(b.pos), b.control));
        }
    for (const Bound& b : values)
        if (!server_->FieldPut(b.pos, b.value)) {
            refused_ = b.control;
            const QString field = server_->FieldName(b.pos);
            const QString why = server_->ErrorText();
            return platform::Status::failure(
                namedByCaption(why.isEmpty() ? QStringLiteral("Der Wert passt nicht in das Feld %1.").arg(field) : why,
                               field, b.control));
        }
    return platform::Status::success();
}

platform::Status DataWindow::FieldFits(const QString& field, const QVariant& value, const QWidget* control) const {
    const int pos = server_ && !field.isEmpty() ? server_->FieldPos(field) : 0;
    if (pos == 0) return platform::Status::success();
    const platform::Status fits = server_->FieldFits(pos, value);
    if (fits.ok()) return fits;
    return platform::Status::failure(RefusalAsShown(fits.message(), field, control));
}

QString DataWindow::RefusalAsShown(const QString& reason, const QString& field, const QWidget* control) const {
    return namedByCaption(reason, field, control ? control : FieldControl(field));
}

QWidget* DataWindow::FieldControl(const QString& field) const {
    if (field.isEmpty()) return nullptr;
    const QList<QWidget*> controls = surface_->findChildren<QWidget*>();
    for (QWidget* w : controls)
        if (w->objectName().compare(field, Qt::CaseInsensitive) == 0) return w;
    // An edit of another name bound to the field's width writes it.
    for (QWidget* w : controls)
        if (w->property(kBoundFieldProperty).toString().compare(field, Qt::CaseInsensitive) == 0) return w;
    return nullptr;
}

QString captionBeside(const QWidget* control) {
    // The edit of an editable combo box is captioned as the box.
    if (auto* combo = control ? qobject_cast<const QComboBox*>(control->parentWidget()) : nullptr;
        combo && combo->lineEdit() == control)
        control = combo;
    if (!control || !control->parentWidget()) return {};
    const QList<QLabel*> labels = control->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    const QLabel* beside = nullptr;
    for (const QLabel* l : labels)
        if (l->buddy() == control) beside = l;
    if (!beside) {
        // The layout puts a control's caption on its line, to its left: the nearest label that
        // ends before the control begins and shares its line, with no other control between
        // them. A label that captions another control is not this one's.
        const QRect at = control->geometry();
        const auto onTheLine = [&at](const QRect& g) { return g.bottom() >= at.top() && g.top() <= at.bottom(); };
        const QList<QWidget*> siblings = control->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        for (const QLabel* l : labels) {
            const QRect g = l->geometry();
            if (l->buddy() || g.right() >= at.left() || !onTheLine(g)) continue;
            if (beside && g.right() <= beside->geometry().right()) continue;
            const bool between = std::any_of(siblings.begin(), siblings.end(), [&](const QWidget* w) {
                const QRect o = w->geometry();
                return w != control && !qobject_cast<const QLabel*>(w) && o.left() > g.right() &&
                       o.right() < at.left() && onTheLine(o);
            });
            if (!between) beside = l;
        }
    }
    QString shown = beside ? beside->text() : QString();
    if (!beside) {
        // A control alone in its group box is captioned by the box's title.
        const QRect at = control->geometry();
        const QGroupBox* inner = nullptr;
        for (const QGroupBox* box : control->parentWidget()->findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly))
            if (box->geometry().contains(at) && (!inner || inner->geometry().contains(box->geometry()))) inner = box;
        if (!inner) return {};
        const auto inside = [&](const QWidget* w) {
            return w != control && w != inner && !qobject_cast<const QGroupBox*>(w) &&
                   !qobject_cast<const QLabel*>(w) && !qobject_cast<const QAbstractButton*>(w) && !w->isHidden() &&
                   inner->geometry().contains(w->geometry());
        };
        const QList<QWidget*> siblings = control->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        if (std::any_of(siblings.begin(), siblings.end(), inside)) return {};
        shown = inner->title();
    }
    // "&&" stands for an ampersand shown; a single '&' marks the mnemonic.
    QString text;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (shown.at(i) == u'&' && ++i >= shown.size()) break;
        text += shown.at(i);
    }
    text = text.simplified();
    while (text.endsWith(u':')) text.chop(1);
    return text.trimmed();
}

QString namedByCaption(const QString& reason, const QString& field, const QWidget* control) {
    const QString caption = field.isEmpty() ? QString() : captionBeside(control);
    if (caption.isEmpty()) return reason;
    // The reason names the field after the value it quotes: the last mention is the field's.
    const QRegularExpression mention(QStringLiteral("(feld\\s+)%1(?![\\w])").arg(QRegularExpression::escape(field)),
                                     QRegularExpression::CaseInsensitiveOption);
    QRegularExpressionMatch last;
    for (QRegularExpressionMatchIterator it = mention.globalMatch(reason); it.hasNext();) last = it.next();
    if (!last.hasMatch()) return reason;
    QString named = reason;
    named.replace(last.capturedStart(), last.capturedLength(), last.captured(1) + u'"' + caption + u'"');
    return named;
}

void DataWindow::TellRefused(const QString& reason) {
    QWidget* top = window();
    reportRefusedPut(top, top->windowTitle(), reason);
}

namespace {

const char* const kGuardedProperty = "kvEditLengthGuarded";

// The text an edit would hold with `inserted` put in place of its selection at its caret.
QString textWithInsert(const QLineEdit* edit, const QString& inserted) {
    QString text = edit->text();
    if (edit->hasSelectedText())
        text.replace(edit->selectionStart(), edit->selectedText().size(), inserted);
    else
        text.insert(edit->cursorPosition(), inserted);
    return text;
}

// Stands between a bound edit and what a paste, a drop or a middle-click brings into it: the
// edit itself would cut the text to its length and so store a part of it without a word.
class EditLengthGuard : public QObject {
public:
    explicit EditLengthGuard(QLineEdit* edit) : QObject(edit), edit_(edit) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        // An edit being destroyed (no longer a QLineEdit) still gets its focus-out: nothing to guard.
        if (watched != edit_ || !qobject_cast<QLineEdit*>(watched) || edit_->isReadOnly()) return false;
        switch (event->type()) {
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->matches(QKeySequence::Paste))
                return !admits(QGuiApplication::clipboard()->text(QClipboard::Clipboard), false);
            // A character typed into a full field is not taken: the edit beeps, as the system's
            // edits do at their limit, so the key is not lost without a sound.
            if (!key->text().isEmpty() && key->text().at(0).isPrint() && !edit_->hasSelectedText() &&
                edit_->text().size() >= edit_->maxLength() && !(key->modifiers() & Qt::ControlModifier))
                ModalSeam::instance().beep(MB_OK);
            return false;
        }
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton &&
                QGuiApplication::clipboard()->supportsSelection())
                return !admits(QGuiApplication::clipboard()->text(QClipboard::Selection), false);
            return false;
        case QEvent::Drop: {
            const QMimeData* data = static_cast<QDropEvent*>(event)->mimeData();
            if (data && data->hasText() && !admits(data->text(), true)) {
                event->ignore();
                return true;
            }
            return false;
        }
        case QEvent::ContextMenu: return contextMenu(static_cast<QContextMenuEvent*>(event));
        default: return false;
        }
    }

private:
    // Whether the edit takes the text whole; when not, the user is told and nothing changes.
    bool admits(const QString& inserted, bool appended) {
        const int length = edit_->maxLength();
        QString candidate = appended ? edit_->text() + inserted : textWithInsert(edit_, inserted);
        while (candidate.endsWith(u' ')) candidate.chop(1);  // padding the field drops anyway
        if (candidate.size() <= length) return true;
        const QString field = edit_->property(kBoundFieldProperty).toString();
        QPointer<DataWindow> window;
        for (QWidget* w = edit_->parentWidget(); w && !window; w = w->parentWidget())
            window = qobject_cast<DataWindow*>(w);
        QString reason;
        if (window) {
            const platform::Status fits = window->FieldFits(field, candidate, edit_);
            if (!fits.ok()) reason = fits.message();
        }
        if (reason.isEmpty())
            reason = field.isEmpty()
                         ? QStringLiteral("Der Text \"%1\" ist länger als %2 Zeichen.")
                               .arg(candidate.trimmed(), QString::number(length))
                         : namedByCaption(QStringLiteral("Der Text \"%1\" passt nicht in das Feld %2 (Länge %3).")
                                              .arg(candidate.trimmed(), field.toUpper(), QString::number(length)),
                                          field, edit_);
        QPointer<QLineEdit> edit(edit_);
        if (window)
            window->TellRefused(reason);
        else
            reportRefusedPut(edit_->window(), edit_->window()->windowTitle(), reason);
        returnToRefusedField(edit);
        return false;
    }

    // The edit's own menu, whose "Einfügen" asks first as Ctrl+V does.
    bool contextMenu(QContextMenuEvent* event) {
        if (edit_->contextMenuPolicy() != Qt::DefaultContextMenu) return false;
        QMenu* menu = edit_->createStandardContextMenu();
        // The menu's paste is known by its key, which stands behind the tab whatever the
        // language of its text.
        const QString pasteKey = QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
        QAction* paste = nullptr;
        for (QAction* a : menu->actions())
            if (a->objectName() == QLatin1String("edit-paste") || a->text().section(u'\t', 1) == pasteKey) paste = a;
        if (paste) {
            paste->setObjectName(QStringLiteral("edit-paste"));
            QObject::disconnect(paste, nullptr, edit_, nullptr);  // the edit's own paste, which would cut
            QPointer<QLineEdit> edit(edit_);
            connect(paste, &QAction::triggered, this, [this, edit] {
                if (edit && admits(QGuiApplication::clipboard()->text(QClipboard::Clipboard), false) && edit)
                    edit->paste();
            });
        }
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event->globalPos());
        return true;
    }

    QLineEdit* edit_;
};

}  // namespace

void bindEditLength(QWidget* control, int length, const QString& field) {
    auto* edit = qobject_cast<QLineEdit*>(control);
    if (!edit || length <= 0) return;
    if (!field.isEmpty()) edit->setProperty(kBoundFieldProperty, field);
    if (!edit->property(kGuardedProperty).toBool()) {
        edit->setProperty(kGuardedProperty, true);
        edit->installEventFilter(new EditLengthGuard(edit));
    }
    if (edit->maxLength() != length) edit->setMaxLength(length);
}

void reportRefusedPut(QWidget* owner, const QString& caption, const QString& reason, QWidget* field) {
    RefusalBox(field, owner, caption, reason + QStringLiteral("\nDie Eingabe wurde nicht übernommen."),
               MB_OK | MB_ICONEXCLAMATION);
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
    if (code == NOTIFYFILECHANGE && view_ == DataView::Browse) model_->reload(server_);
}

bool DataWindow::InvokeMember(const QString& name) {
    const QString upper = name.trimmed().toUpper();
    if (OwnMember(upper)) return true;
    auto& members = addedMembers();
    auto it = members.find(upper);
    if (it == members.end()) return false;
    it->second(*this);
    return true;
}

void DataWindow::AddMember(const QString& name, Member member) {
    addedMembers()[name.trimmed().toUpper()] = std::move(member);
}

bool DataWindow::HasAddedMember(const QString& name) { return addedMembers().count(name.trimmed().toUpper()) > 0; }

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
    case NOTIFYCLOSE: server_ = nullptr; break;
    default: break;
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
    if (isWindow()) screenshotWhenShown(this);
}

}  // namespace platform::gui
