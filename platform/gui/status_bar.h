// The status bar: a message, the menu items' status texts and a progress bar.
#pragma once

#include <QStatusBar>

class QProgressBar;

namespace platform::gui {

class StatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit StatusBar(QWidget* owner);

    void SetMessage(const QString& text) { showMessage(text); }
    QString Message() const { return currentMessage(); }

    // The progress bar, hidden until a range is set.
    QProgressBar* Progress() const { return progress_; }
    void SetProgressRange(int minimum, int maximum);
    void SetProgress(int value);
    void HideProgress();

private:
    QProgressBar* progress_;
};

}  // namespace platform::gui
