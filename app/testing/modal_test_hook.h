// A test hook for a Marovelion started by a test (built only with the tests).
//
// When the environment variable KORVALIN_MODAL_SCRIPT names a file, every modal interaction
// of the program is answered from a script instead of a person: each line of the file is one
// answer, in order ("button <code>" for a message box, "input <text>" for an input dialog,
// "file <Windows path>|<file type>" for a file dialog,
// "dialog <action> | <action> ..." for one of our own dialogs, acted out by driveWidget of
// widget_driver.h; "hold" for a message box that stays open, its event loop serving other
// calls, until the program ends its loops, and then answers IDCANCEL as a box closed without a
// choice; blank lines and lines starting with '#' are skipped); a request without an answer gets the
// cancel answer. When KORVALIN_MODAL_RECORD names a file, every request is appended to it as
// one line "<kind>\t<caption>\t<text>\t<style in hex>\t<owner 0/1>", with CR, LF and tab in
// the text written as \r, \n and \t; the lines are written after each automation call, when a
// held box opens and at the end of the program.
#pragma once

#include <memory>

namespace marovelion {

class ModalTestHook {
public:
    // Null when the variables are not set.
    static std::unique_ptr<ModalTestHook> fromEnvironment();
    ~ModalTestHook();
    // Appends the requests recorded since the last flush.
    void flush();

private:
    ModalTestHook();
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace marovelion
