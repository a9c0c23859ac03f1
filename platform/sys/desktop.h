// The desktop services the system uses: the warning beep and the clipboard's text.
//
// Both work without a GUI: without a QGuiApplication the beep goes to the terminal (when
// standard error is one) and the clipboard is a text kept in this process, so code that
// copies and pastes behaves the same in tools and tests. With a GUI the system clipboard is
// used.
#pragma once

#include <QString>

namespace platform::sys {

void beep();

QString clipboardText();
void setClipboardText(const QString& text);

}  // namespace platform::sys
