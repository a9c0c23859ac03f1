// The switches that mark a local server as started by the automation runtime.
#include "platform/com/local_server.h"

#include <gtest/gtest.h>

using namespace platform::com;

namespace {

TEST(AutomationSwitch, SlashOrDashAndEitherNameInAnyCaseAndNothingElse) {
    struct Case {
        const char* argument;
        bool isSwitch;
    };
    // The false cases cover a missing, doubled or wrong prefix, a shortened or lengthened name,
    // other switches, and blanks, which count as part of the argument because nothing is trimmed.
    const Case cases[] = {
        {"/Automation", true},
        {"-Automation", true},
        {"/automation", true},
        {"-AUTOMATION", true},
        {"/Embedding", true},
        {"-Embedding", true},
        {"/EMBEDDING", true},
        {"-eMbEdDiNg", true},
        {"Automation", false},
        {"Embedding", false},
        {"--Automation", false},
        {"//Automation", false},
        {"\\Automation", false},
        {"/Automat", false},
        {"/Automations", false},
        {"/Embed", false},
        {"/Automation=1", false},
        {" /Automation", false},
        {"/Automation ", false},
        {"/Auto mation", false},
        {"/", false},
        {"-", false},
        {"", false},
        {"/Regserver", false},
        {"/Unregserver", false},
        {"-Automatisierung", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isAutomationSwitch(QString::fromLatin1(c.argument)), c.isSwitch) << '"' << c.argument << '"';
}

TEST(AutomationSwitch, AnyArgumentAfterTheProgramMakesTheServerOneForAutomation) {
    struct Case {
        QStringList arguments;
        bool forAutomation;
    };
    // The switch may stand anywhere after entry 0. The last case is a single argument, a file name
    // with a blank in it: it begins with Z, so its /AUTOMATION does not count.
    const Case cases[] = {
        {{"srv", "--progid", "X.Y", "/Automation"}, true},
        {{"srv", "-EMBEDDING", "--progid", "X.Y"}, true},
        {{"srv", "--progid", "X.Y"}, false},
        {{"/Automation"}, false},  // the program itself
        {{"srv", "Z:\\DATEN\\PLAN /AUTOMATION.DWG"}, false},
    };
    for (const Case& c : cases) {
        // Passing the arguments in keeps the test program's own command line out of it. Nothing is
        // registered, so no bus name is claimed and no time-out starts, and each server is gone
        // before the next round builds its own.
        LocalServer server(c.arguments);
        EXPECT_EQ(server.startedForAutomation(), c.forAutomation) << c.arguments.join(u' ').toStdString();
        EXPECT_EQ(server.interactive(), !c.forAutomation) << c.arguments.join(u' ').toStdString();
    }
}

}  // namespace
