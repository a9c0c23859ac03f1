// The simulator's window: caption as the CAD program's, the commands and LISP texts it
// received, its documents and every line of its answer log.
#pragma once

#include "tools/acadsim/sim_application.h"

#include <QMainWindow>

class QListWidget;
class QPlainTextEdit;

namespace acadsim {

class SimWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit SimWindow(SimApplication* app);
    // Follows the model (queued, so that a burst of changes redraws once).
    void scheduleRefresh();
    void appendLogLine(const QString& line);

private:
    void refresh();

    SimApplication* app_;
    QListWidget* commands_;
    QListWidget* documents_;
    QPlainTextEdit* log_;
    bool pending_ = false;
};

}  // namespace acadsim
