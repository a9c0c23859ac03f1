#include "platform/gui/kept_sender.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace platform::gui {
namespace {

// How the user makes the combo box emit: Qt's own code of the combo box runs after the signal.
struct Drive {
    const char* name;
    std::function<void(QComboBox*)> act;
};

const Drive kDrives[] = {
    {"key down", [](QComboBox* c) { QTest::keyClick(c, Qt::Key_Down); }},
    {"choose in the open list",
     [](QComboBox* c) {
         c->showPopup();
         QAbstractItemView* view = c->view();
         QTest::keyClick(view, Qt::Key_Down);
         QTest::keyClick(view, Qt::Key_Return);
     }},
};

enum class Signal { Activated, CurrentIndexChanged };

// A window with a combo box inside a frame of its own, as the windows place their controls.
struct Window {
    QPointer<QDialog> dialog = new QDialog;
    QPointer<QComboBox> combo;
    Window() {
        auto* frame = new QWidget(dialog);
        auto* layout = new QVBoxLayout(dialog);
        layout->addWidget(frame);
        combo = new QComboBox(frame);
        combo->addItems({"eins", "zwei", "drei"});
        dialog->show();
        combo->setFocus();
        QApplication::setActiveWindow(dialog);
    }
    ~Window() { delete dialog.data(); }
};

void connectHandler(Window& w, Signal signal, const std::function<void()>& handler) {
    if (signal == Signal::Activated)
        QObject::connect(w.combo, &QComboBox::activated, w.combo, handler);
    else
        QObject::connect(w.combo, &QComboBox::currentIndexChanged, w.combo, handler);
}

// The window goes from inside the handler (as a box's loop serves its close): the combo box
// outlives its signal, Qt's code after the signal runs on it, and it goes afterwards.
TEST(KeptSender, AComboBoxWhoseWindowGoesInsideItsSignalOutlivesTheSignalAndGoesAfter) {
    for (const Drive& drive : kDrives) {
        for (const Signal signal : {Signal::Activated, Signal::CurrentIndexChanged}) {
            SCOPED_TRACE(std::string(drive.name) + (signal == Signal::Activated ? ", activated" : ", index changed"));
            Window w;
            QComboBox* combo = w.combo;
            int calls = 0;
            bool aliveAfterTheWindow = false;
            bool taken = false;
            connectHandler(w, signal, [&] {
                const KeptSender keep(combo);
                ++calls;
                delete w.dialog.data();
                aliveAfterTheWindow = !QPointer<QComboBox>(combo).isNull();
                taken = keep.taken();
            });
            const QPointer<QComboBox> seen(combo);
            drive.act(combo);
            EXPECT_EQ(calls, 1);
            EXPECT_TRUE(w.dialog.isNull());
            EXPECT_TRUE(aliveAfterTheWindow) << "the combo box went with its window inside its own signal";
            EXPECT_TRUE(taken);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(seen.isNull()) << "the combo box outlived its window";
        }
    }
}

// The window's deletion deferred (a close of a frame that deletes itself on close), or the
// control's own (a window's close lets its anchored controls go), and the deferred deletions
// served inside the signal, as a box's loop serves them: the combo box outlives its signal and
// goes afterwards.
TEST(KeptSender, AComboBoxWhoseDeletionIsDeferredInsideItsSignalOutlivesTheSignalAndGoesAfter) {
    const struct {
        const char* name;
        std::function<void(Window&)> deferred;
    } cases[] = {
        {"the window's", [](Window& w) { w.dialog->deleteLater(); }},
        {"the combo box's own", [](Window& w) { w.combo->deleteLater(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        QComboBox* combo = w.combo;
        bool aliveInTheSignal = false;
        QObject::connect(combo, &QComboBox::activated, combo, [&] {
            const KeptSender keep(combo);
            c.deferred(w);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            aliveInTheSignal = !QPointer<QComboBox>(combo).isNull();
        });
        const QPointer<QComboBox> seen(combo);
        QTest::keyClick(combo, Qt::Key_Down);
        EXPECT_TRUE(aliveInTheSignal) << "the combo box went inside its own signal";
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(seen.isNull()) << "the combo box outlived its signal";
    }
}

// A window that stays keeps its combo box where it was: nothing is taken out or deleted.
TEST(KeptSender, AComboBoxWhoseWindowStaysIsLeftAsItWas) {
    for (const Drive& drive : kDrives) {
        SCOPED_TRACE(drive.name);
        Window w;
        QWidget* frame = w.combo->parentWidget();
        bool taken = true;
        connectHandler(w, Signal::Activated, [&] {
            const KeptSender keep(w.combo);
            taken = keep.taken();
        });
        drive.act(w.combo);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(taken);
        ASSERT_FALSE(w.combo.isNull());
        EXPECT_EQ(w.combo->parentWidget(), frame);
        EXPECT_EQ(w.combo->currentIndex(), 1);
    }
}

// The handler's box emits the signal again (a nested handler) and the window goes in the inner
// one: the combo box stays until the outer handler is done too.
TEST(KeptSender, AComboBoxTakenOutInANestedSignalGoesAfterTheOutermost) {
    Window w;
    QComboBox* combo = w.combo;
    bool aliveAfterTheInner = false;
    int depth = 0;
    QObject::connect(combo, &QComboBox::activated, combo, [&] {
        const KeptSender keep(combo);
        if (++depth == 1) {
            QTest::keyClick(combo, Qt::Key_Down);
            aliveAfterTheInner = !QPointer<QComboBox>(combo).isNull();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            aliveAfterTheInner = aliveAfterTheInner && !QPointer<QComboBox>(combo).isNull();
        } else {
            delete w.dialog.data();
        }
    });
    const QPointer<QComboBox> seen(combo);
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(depth, 2);
    EXPECT_TRUE(aliveAfterTheInner) << "the inner handler's end let the combo box go inside the outer signal";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(seen.isNull());
}

}  // namespace
}  // namespace platform::gui
