#include "lib/my_data_window.h"

#include "lib/my_dialog_window.h"
#include "lib/my_list_view.h"
#include "platform/gui/window_util.h"

#include <QLineEdit>
#include <QResizeEvent>
#include <QTimer>

MyDataWindow::MyDataWindow(QWidget* owner, const QString& resourceName, int controlId, const QFont& font)
    : DataWindow(owner, resourceName, controlId, font) {
    anchors_.clear();
    anchors_.setReference(size());
}

MyDataWindow& MyDataWindow::Center() {
    CenterWindowOn(this, Owner(), true);
    return *this;
}

void MyDataWindow::setLayoutSize(int widthUnits, int heightUnits) {
    DataWindow::setLayoutSize(widthUnits, heightUnits);
    anchors_.setReference(size());
}

void MyDataWindow::Show(int showState) {
    platform::gui::applyShowState(this, showState);
    QWidget* first = nullptr;
    for (QObject* o : Surface()->children())
        if (auto* w = qobject_cast<QWidget*>(o)) {
            first = w;
            break;
        }
    if (auto* edit = qobject_cast<QLineEdit*>(first)) {
        // Posted, so that it comes after the selection that taking the focus makes.
        QPointer<QLineEdit> guard(edit);
        QTimer::singleShot(0, edit, [guard] {
            if (guard) {
                guard->deselect();
                guard->setCursorPosition(0);
            }
        });
    }
}

MyDataWindow::~MyDataWindow() {
    for (const QPointer<QWidget>& w : disabled_)
        if (w) w->setEnabled(true);
}

MyDataWindow& MyDataWindow::SetModal(bool modal) {
    disabled_.clear();
    for (QWidget* w : platform::gui::windowsOfLevel(this)) {
        w->setEnabled(!modal);
        if (modal && w != this && w != platform::gui::levelWidget(this)) disabled_.emplace_back(w);
    }
    if (QWidget* level = platform::gui::levelWidget(this)) level->setEnabled(true);
    setEnabled(true);
    modal_ = true;
    return *this;
}

MyDataWindow& MyDataWindow::SetNonResize(bool on) {
    QWidget* frame = platform::gui::levelWidget(this);
    if (on) {
        frame->setFixedSize(frame->size());
        frame->setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    } else {
        frame->setMinimumSize(0, 0);
        frame->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        frame->setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    }
    return *this;
}

void MyDataWindow::ListViewColumnClick(platform::gui::ListView* view, const QString& columnName) {
    DataWindow::ListViewColumnClick(view, columnName);
    auto* lv = dynamic_cast<MyListView*>(view);
    if (!lv) return;
    symLVClicked_ = columnName.toUpper();
    lv->SortItems();
    int style = lv->Style();
    QString marker;
    if (style & platform::gui::LVS_SORTASCENDING) {
        style &= ~platform::gui::LVS_SORTASCENDING;
        style |= platform::gui::LVS_SORTDESCENDING;
        marker = QStringLiteral(" <");
    } else {
        style &= ~platform::gui::LVS_SORTDESCENDING;
        style |= platform::gui::LVS_SORTASCENDING;
        marker = QStringLiteral(" >");
    }
    lv->SetStyle(style);
    lv->RestoreCaption();
    const int column = lv->ColumnIndex(columnName);
    if (column > 0) lv->SetCaption(column, lv->Caption(column) + marker);
}

MyDataWindow& MyDataWindow::SetAnchorsFollowSize(bool on) {
    anchorsFollow_ = on;
    return *this;
}

void MyDataWindow::resizeEvent(QResizeEvent* event) {
    DataWindow::resizeEvent(event);
    if (!anchorsFollow_) return;
    const QWidget* frame = platform::gui::levelWidget(this);
    anchors_.resize(event->size(), frame && frame->isMinimized(), this);
}

void MyDataWindow::RegisterDynControl(QWidget* control, const QString& axis) { anchors_.add(control, axis); }

void MyDataWindow::Closing() {
    if (modal_) SetModal(false);
    anchors_.destroyControls();
}

MyExplorer& MyExplorer::Center() {
    CenterWindowOn(this, Owner(), false);
    return *this;
}
