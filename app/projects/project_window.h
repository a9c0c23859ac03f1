// The project window as the shell sees it, until the project window of the projects
// subsystem takes its place: the window opens the project table on the project's record,
// reports to the shell when it opens, closes and is destroyed, and shows the project's name.
#pragma once

#include "lib/my_data_window.h"

#include <memory>

class QLabel;
class MyServer;

namespace marovelion {

class MYSHELLWINDOW;

class WDTAPM_Gen : public MyDataWindow {
    Q_OBJECT
public:
    explicit WDTAPM_Gen(QWidget* owner);

protected:
    QLabel* oDCP_NAME;
    QLabel* oDCFT_PAGE;
};

class WDTAPM : public WDTAPM_Gen {
    Q_OBJECT
public:
    // `name` trimmed and upper-cased; `page` the page to show first, `file` a drawing.
    WDTAPM(MYSHELLWINDOW* shell, const QString& name, const QString& page, const QString& file);
    ~WDTAPM() override;

    MyServer& ProjectServer() const { return *server_; }
    const QString& Page() const { return page_; }
    void EndWindow();

protected:
    void Closing() override;

private:
    MYSHELLWINDOW* shell_;
    std::unique_ptr<MyServer> server_;
    QString page_;
    QString file_;
    bool reported_ = false;
};

}  // namespace marovelion
