// The CAD link's rules that need no AutoCAD: names, releases, LISP quoting, the retry rule,
// the support-path entries and the error handler's table.
#include "app/core/cad/acad_error.h"
#include "app/core/cad/acad_lisp.h"
#include "app/core/cad/acad_names.h"
#include "app/core/cad/acad_retry.h"
#include "app/core/cad/acad_support_path.h"
#include "platform/com/event_serving.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

using namespace marovelion;

namespace marovelion {
namespace {

// The two functions differ only for a text that holds both numbers: "15.14" gives release 15 when
// 15 is looked for first and release 14 when 14 is. A text with neither, such as "13.0" or an
// empty one, gives None.
TEST(AcadNames, ReleaseSelectionByVersionText) {
    struct Case {
        const char* version;
        AcadRelease fifteenFirst;
        AcadRelease fourteenFirst;
    };
    const Case cases[] = {
        {"15.05s (LMS Tech)", AcadRelease::R15, AcadRelease::R15},
        {"14.01", AcadRelease::R14, AcadRelease::R14},
        {"13.0", AcadRelease::None, AcadRelease::None},
        {"", AcadRelease::None, AcadRelease::None},
        {"15.14", AcadRelease::R15, AcadRelease::R14},  // both: the property routines take 14
    };
    for (const Case& c : cases) {
        EXPECT_EQ(acadReleaseFifteenFirst(c.version), c.fifteenFirst) << c.version;
        EXPECT_EQ(acadReleaseFourteenFirst(c.version), c.fourteenFirst) << c.version;
    }
}

TEST(AcadNames, ProgIdMapProductAndProfileMatch) {
    EXPECT_EQ(acadProgId(""), "AutoCAD.Application");
    EXPECT_EQ(acadProgId("15"), "AutoCAD.Application.15");
    EXPECT_TRUE(isMapProduct("AutoCAD Map 2000i"));
    EXPECT_TRUE(isMapProduct("Autodesk Land Desktop 3"));
    EXPECT_TRUE(isMapProduct("Land Development Desktop"));
    EXPECT_FALSE(isMapProduct("AutoCAD 2000"));
    // The whole name has to match. A key that merely begins with the profile's name, here with
    // "(alt)" behind it, is another profile; letter case makes no difference.
    EXPECT_FALSE(subKeyListHolds({"Standard", "Korvalin Marovelion 5 (alt)"}, "Korvalin Marovelion 5"));
    EXPECT_TRUE(subKeyListHolds({"Standard", "korvalin marovelion 5"}, "Korvalin Marovelion 5"));
    EXPECT_FALSE(subKeyListHolds({}, "Korvalin Marovelion 5"));
}

TEST(AcadNames, ArxNameNormalisation) {
    EXPECT_EQ(normalizedArxName("ventholm"), "VENTHOLM.ARX");
    EXPECT_EQ(normalizedArxName("x.arx"), "X.ARX");
    // The ending is added only when ".ARX" occurs nowhere in the name, so a name with something
    // behind it stays as it is.
    EXPECT_EQ(normalizedArxName("a.arx.bak"), "A.ARX.BAK");
    EXPECT_EQ(lastPathPart("C:\\P1\\Z\\PLAN.dwg"), "PLAN.dwg");
    EXPECT_EQ(lastPathPart("PLAN.dwg"), "PLAN.dwg");
}

TEST(AcadLisp, StringsAreQuotedAndEscaped) {
    EXPECT_EQ(*LispCall("arxload").string("objectdcl.arx").text(), "(arxload \"objectdcl.arx\") ");
    EXPECT_EQ(*LispCall("C:MENUINIT").text(), "(C:MENUINIT) ");
    EXPECT_EQ(*LispCall("F:STANDARD").text(), "(F:STANDARD) ");
    // A path with backslashes and a quote that would otherwise end the string early.
    EXPECT_EQ(*LispCall("kv-open").string("C:\\P\\a\") (command \"_QUIT").integer(3).text(),
              "(kv-open \"C:\\\\P\\\\a\\\") (command \\\"_QUIT\" 3) ");
}

TEST(AcadLisp, DataThatWouldChangeTheMeaningIsRefused) {
    EXPECT_FALSE(lispString("a\nb").ok());
    // The null character is added as a QChar because a C string literal would end at it and the
    // test would see only "a".
    EXPECT_FALSE(lispString(QString("a") + QChar(0) + "b").ok());
    // The function name is checked as strictly as the arguments, since a parenthesis in it could
    // close the expression and begin another.
    EXPECT_FALSE(LispCall("arxload) (command \"QUIT\"").text().ok());
    EXPECT_FALSE(LispCall("f").symbol("a b").text().ok());
    EXPECT_FALSE(LispCall("f").number(std::nan("")).text().ok());
    // A good first text does not hide a bad second one; one refused piece spoils the whole
    // expression.
    EXPECT_FALSE(LispCall("f").string("ok").string("x\r").text().ok());
    EXPECT_FALSE(lispSymbol("3d").ok());
    EXPECT_EQ(*commandArgument("C:\\MIT BLANK\\A.DWG"), "\"C:\\MIT BLANK\\A.DWG\"");
    EXPECT_EQ(*commandArgument("PLAN"), "PLAN");
    EXPECT_FALSE(commandArgument("A\" _QUIT").ok());
    EXPECT_FALSE(commandArgument("A\nB").ok());
}

// What raiseError does depends on the innermost handler. ACADERROR abandons the work, and guarded
// then returns the error's record; a handler that simply returns lets the work go on, and guarded
// returns nothing.
TEST(AcadErrorHandling, HandlersNestAndAbandonReachesTheInnermostRecoveryPoint) {
    int outerCalls = 0;
    ScopedErrorHandler outer([&](const ErrorRecord&) { ++outerCalls; });
    {
        ScopedErrorHandler inner(ACADERROR);
        bool after = false;
        auto record = guarded([&] {
            raiseError({"OLE Automation Client", 1, "weg", ""});
            after = true;
        });
        // A missing record must stop the test here, because the next line reads from it.
        ASSERT_TRUE(record.has_value());
        EXPECT_EQ(record->Description, "weg");
        EXPECT_FALSE(after);
    }
    // The outer handler is back and returns: the work goes on.
    bool after = false;
    EXPECT_FALSE(guarded([&] {
                     raiseError({"X", 1, "", ""});
                     after = true;
                 }).has_value());
    EXPECT_TRUE(after);
    // One call only: the error raised under the inner handler was not passed on to the outer one.
    EXPECT_EQ(outerCalls, 1);
    // With no recovery point open, abandoning returns instead of unwinding.
    ScopedErrorHandler abandon(ACADERROR);
    EXPECT_TRUE(raiseError({"X", 1, "", ""}));
}

// An exception must not cross Qt's event dispatch. While a nested loop runs inside guarded work,
// an error in one of its slots therefore cannot unwind to the outer recovery point; raiseError
// returns true instead and leaves it to the slot to stop.
TEST(AcadErrorHandling, AnErrorInASlotOfAModalLoopDoesNotUnwindThroughTheLoop) {
    ScopedErrorHandler abandon(ACADERROR);
    bool slotGoesOn = false, abandonedInSlot = false, innerRecovered = false, afterLoop = false;
    const auto outer = guarded([&] {
        // The nested loop a modal box runs while the guarded work waits for it.
        QEventLoop loop;
        // The timer fires only once loop.exec is running, so the slot really runs inside the
        // nested loop.
        QTimer::singleShot(0, &loop, [&] {
            abandonedInSlot = raiseError({"OLE Automation Client", 1, "im Dialog", ""});
            slotGoesOn = true;
            // A recovery point opened in the slot still catches what is raised inside it.
            innerRecovered = guarded([&] { raiseError({"X", 1, "innen", ""}); }).has_value();
            // This line is reached only because raiseError returned; without it the loop would
            // never end and the test would hang.
            loop.quit();
        });
        loop.exec();
        afterLoop = true;
    });
    // The abandoned slot leaves no record with the outer block, which ran to its end.
    EXPECT_FALSE(outer.has_value());
    EXPECT_TRUE(abandonedInSlot);
    EXPECT_TRUE(slotGoesOn);
    EXPECT_TRUE(innerRecovered);
    EXPECT_TRUE(afterLoop);
    // Back in the guarded block's own loop, abandoning unwinds to it again.
    bool after = false;
    EXPECT_TRUE(guarded([&] {
                    raiseError({"X", 1, "", ""});
                    after = true;
                }).has_value());
    EXPECT_FALSE(after);
}

// A call that waits for its answer serves the thread's events without a loop of its own: an
// error raised from a slot it runs returns there, the guarded work goes on, and nothing crosses
// Qt's event dispatch.
TEST(AcadErrorHandling, AnErrorInASlotServedWhileACallWaitsDoesNotUnwindThroughTheDispatch) {
    ScopedErrorHandler abandon(ACADERROR);
    bool abandonedInSlot = false, slotGoesOn = false, innerRecovered = false, afterServing = false;
    bool slotRan = false;
    const auto outer = guarded([&] {
        // There is no receiver object or loop here. The slot runs when serveEvents hands out the
        // thread's events inside the guarded work.
        QTimer::singleShot(0, [&] {
            slotRan = true;
            abandonedInSlot = raiseError({"OLE Automation Client", 1, "beim Warten", ""});
            slotGoesOn = true;
            innerRecovered = guarded([&] { raiseError({"X", 1, "innen", ""}); }).has_value();
        });
        while (!slotRan) platform::com::serveEvents(QEventLoop::WaitForMoreEvents);
        afterServing = true;
    });
    EXPECT_FALSE(outer.has_value());
    EXPECT_TRUE(abandonedInSlot);
    EXPECT_TRUE(slotGoesOn);
    EXPECT_TRUE(innerRecovered);
    EXPECT_TRUE(afterServing);
    // Serving has to be counted back down to zero. The block below then checks that abandoning
    // unwinds again once no events are being served.
    EXPECT_EQ(platform::com::eventServingDepth(), 0);
    bool after = false;
    EXPECT_TRUE(guarded([&] {
                    raiseError({"X", 1, "", ""});
                    after = true;
                }).has_value());
    EXPECT_FALSE(after);
}

TEST(AcadRetryRule, SixtySecondsExactlyRetriesAndMoreGivesUp) {
    // Readings: the failure checks after attempt 1..n.
    struct Case {
        QList<double> readings;
        int attempts;
    };
    // The start is 0, so each reading is the time passed. With 60.0, 60.0, 60.0001 the first two
    // failures are still within the limit and the third is just over it, which makes three
    // attempts.
    const Case cases[] = {
        {{59.9, 60.1}, 2}, {{60.0, 60.1}, 2}, {{60.0, 60.0, 60.0001}, 3}, {{60.1}, 1}, {{61.0}, 1},
    };
    for (const Case& c : cases) {
        ScriptedClock clock(c.readings);
        int attempts = 0;
        int outsideHandler = 0;
        // This handler would count an error that got past the rule. It returns, so without a
        // handler of the rule's own the attempts would also seem to succeed.
        ScopedErrorHandler outer([&](const ErrorRecord&) { ++outsideHandler; });
        const bool done = acadRetry(clock, 0.0, [&] {
            ++attempts;
            raiseError({"OLE Automation Client", 0, "belegt", ""});
        });
        EXPECT_FALSE(done);
        EXPECT_EQ(attempts, c.attempts) << c.readings.last();
        EXPECT_EQ(outsideHandler, 0);  // errors inside the rule never reach the outer handler
    }
}

TEST(AcadRetryRule, CompletesAfterFailuresAndGivesUpAtOnceWhenHopeless) {
    ScriptedClock clock({1, 2, 3});
    int attempts = 0;
    // The attempts at 1 and 2 seconds fail and the third one succeeds, so the third reading is not
    // needed.
    EXPECT_TRUE(acadRetry(clock, 0.0, [&] {
        if (++attempts < 3) raiseError({"OLE Automation Client", 0, "", ""});
    }));
    EXPECT_EQ(attempts, 3);

    attempts = 0;
    ScriptedClock still({0});
    // The last argument tells the rule that going on is hopeless. It ends after one attempt,
    // although hardly any time has passed on the clock.
    EXPECT_FALSE(acadRetry(
        still, 0.0,
        [&] {
            ++attempts;
            raiseError({"OLE Automation Client", 0, "", ""});
        },
        [] { return true; }));
    EXPECT_EQ(attempts, 1);
}

// The other folders are derived from the SYS folder by replacing its last part. The result is in
// upper case and without a closing backslash, whichever way the setting was written.
TEST(AcadSupportPath, EntriesMissingAndBoxText) {
    auto never = [](const QString&) { return false; };
    SupportPathEntries e = supportPathEntries("z:\\korvalin\\sys\\", "Korvalin Marovelion 5", never);
    EXPECT_EQ(e.sys, "Z:\\KORVALIN\\SYS");
    EXPECT_EQ(e.prg, "Z:\\KORVALIN\\PRG");
    EXPECT_EQ(e.usr, "Z:\\KORVALIN\\USR");
    EXPECT_EQ(e.dgm, "Z:\\KORVALIN\\DGM");
    // Two conditions decide about the DGM folder: the product name has to ask for it, and the
    // terrain-model module has to be there. Here the first holds and the second does not, so the
    // folder is not wanted.
    EXPECT_TRUE(e.dgmForProduct);
    EXPECT_FALSE(e.dgmWanted);

    // All five standing entries. Further folders in the path, such as AutoCAD's own, do not
    // matter, and nothing is reported as missing.
    const QString all = "Z:\\KORVALIN\\SYS;Z:\\KORVALIN\\PRG;Z:\\KORVALIN\\GFK;Z:\\KORVALIN\\USR;Z:\\KORVALIN\\MNU";
    EXPECT_EQ(missingSupportEntries(e, all + ";C:\\ACAD\\SUPPORT"), "");
    // Lower case does not count.
    EXPECT_EQ(missingSupportEntries(e, "z:\\korvalin\\sys;Z:\\KORVALIN\\PRG;Z:\\KORVALIN\\GFK"),
              "Z:\\KORVALIN\\SYS;Z:\\KORVALIN\\USR;Z:\\KORVALIN\\MNU");

    QString asked;
    SupportPathEntries withDgm =
        supportPathEntries("Z:\\KORVALIN\\SYS\\", "Korvalin Marovelion 5", [&](const QString& p) {
            asked = p;
            return true;
        });
    // The question is about the module file inside the folder, not about the folder itself.
    EXPECT_EQ(asked, "Z:\\KORVALIN\\DGM\\VENTHOLM.ARX");
    EXPECT_EQ(missingSupportEntries(withDgm, all), "Z:\\KORVALIN\\DGM");
    // The module is found, but this product name does not ask for it, so the entry is still left
    // out.
    EXPECT_FALSE(supportPathEntries("Z:\\K\\SYS\\", "AutoCAD Map", [](const QString&) { return true; }).dgmWanted);

    EXPECT_EQ(supportPathBoxText("A;B;"),
              "Der eingestellte AutoCAD-Supportpfad muß um den Eintrag\r\nA;\r\nB;\r\nerweitert werden!\r\n\r\n"
              "Ich nehme diese Änderung jetzt vor!");
}

}  // namespace
}  // namespace marovelion
