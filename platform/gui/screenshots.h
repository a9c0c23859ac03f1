// Screenshots of the windows the GUI tests open.
//
// When KORVALIN_SCREENSHOT_DIR is set, every window of ours saves a PNG of itself there the
// first time it is shown (modal dialogs: once their event loop runs), so that a person can
// look at what the tests saw. Without the variable nothing is written.
#pragma once

#include <QString>

class QWidget;

namespace platform::gui {

// The directory, or empty when screenshots are off.
QString screenshotDir();

// Saves a PNG of the window now; answers the file written, empty when off or failed.
// Names: <program>-<pid>-<nn>-<name or window class>.png.
QString saveScreenshot(QWidget* window, const QString& name = {});

// Saves a screenshot once per window, after pending events (layout, painting) have run.
void screenshotWhenShown(QWidget* window);

}  // namespace platform::gui
