// What the long table checks at start report while they run: the structure check of the data
// dictionary and the update of the object databases. The progress dialog implements it; a
// null pointer (the default) reports nothing.
//
// Totals are whole numbers; updateUpper(n) / updateLower(n) set the bars to n * 100 / total
// (a total of 0 leaves a bar unchanged) after letting the window system repaint. A run that
// waits for another workstation's says so with waiting(text) and calls keepAlive() between
// its attempts, so that the windows repaint and the program's events are served meanwhile.
#pragma once

#include <QString>

namespace marovelion {

class UpdateProgress {
public:
    virtual ~UpdateProgress() = default;
    virtual void show() {}
    virtual void close() {}
    virtual void setUpperTotal(int) {}
    virtual void setLowerTotal(int) {}
    virtual void setUpperText(const QString&) {}  // "Ich bearbeite das Profil: " + text
    virtual void setLowerText(const QString&) {}  // "Ich bearbeite das Objekt: " + text
    virtual bool updateUpper(int) { return true; }
    virtual bool updateLower(int) { return true; }
    // The text of the shell's status bar.
    virtual void statusText(const QString&) {}
    virtual void waiting(const QString&) {}
    virtual void keepAlive() {}
};

}  // namespace marovelion
