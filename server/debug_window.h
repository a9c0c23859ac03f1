// The debug window of a KVFSServ that a user started: a minimized top-level window titled
// "_MarovActiveXServer Debug Window" at (0, 0), 500 wide and of no height. Closing it ends the
// server's message loop, so a user ends the server by closing it.
#pragma once

#include <QWidget>

namespace marovelion {

class DebugWindow : public QWidget {
    Q_OBJECT
public:
    DebugWindow();

protected:
    void closeEvent(QCloseEvent* event) override;
};

}  // namespace marovelion
