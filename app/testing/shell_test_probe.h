// What a test that drives the program Marovelion from outside can read of its shell (built
// into the program only together with the tests, see main.cpp).
//
// AddShellTestProbe enters four members into the application object:
//   KVTESTSHELLSTATE (get): one line per fact, fields separated by tabs:
//     "shell\t0" when there is no shell; else
//     "caption\t<title>", "visible\t<0/1>", "geometry\t<x>\t<y>\t<width>\t<height>",
//     "status\t<item name>\t<text>" for every named status-bar item in order,
//     "message\t<status-bar message>",
//     "datei\t<id>\t<caption>\t<command>\t<enabled 0/1>" for every item of the "&Datei" popup
//     in order ("datei\tsep" for a separator),
//     "item\t<command>\t<enabled 0/1>" for every command item of the menu,
//     "window\t<class>\t<title>\t<visible 0/1>" for every other top-level window.
//   KVTESTSETGEOMETRY (x, y, width, height): places the shell's frame.
//   KVTESTDRIVE (window class, actions): acts out the actions (lines, see widget_driver.h) on
//     the visible top-level window of that class, the shell for an empty class; TRUE when
//     every action found its control.
//   KVTESTSCREENSHOT (name): saves a screenshot of the shell (KORVALIN_SCREENSHOT_DIR) and
//     answers the file written, empty when screenshots are off.
// Texts have CR, LF and tab written as \r, \n and \t.
#pragma once

namespace platform::com {
class AutomationObject;
}

namespace marovelion {

void AddShellTestProbe(platform::com::AutomationObject& application);

}  // namespace marovelion
