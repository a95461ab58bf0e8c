// The real window while the maker's server accepts the start-up's request and
// never answers: it paints and handles a click at once, and start-up completes
// once the request has timed out.
#include <windows.h>

#include <gdiplus.h>

#include <gtest/gtest.h>

#include "net/Http.h"
#include "support/HttpTestServer.h"
#include "support/TempFolder.h"
#include "unit/app/RemoteTestKit.h"
#include "win32/StartUpWindow.h"

namespace {

TEST(StartUpWindow, PaintsAndAnswersWhileTheMakersServerHangs) {
    TestServer server;
    if (!server.Ready()) GTEST_SKIP() << "no loopback server";
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR gdiplus = 0;
    ASSERT_EQ(Gdiplus::GdiplusStartup(&gdiplus, &input, nullptr), Gdiplus::Ok);
    TempFolder program;
    ASSERT_TRUE(WriteCatalogueFile(program.File("sj.edb"), remotetest::AdCatalogue(remotetest::AdFields("s"))));
    // Long enough that the window's answers cannot be mistaken for the end
    // of the request, short enough for a test.
    const HttpTimeouts timeouts{10000, 8000};
    const ProgramPlace place = {program.Path(), "127.0.0.1:" + std::to_string(server.SilentPort()), "", "205179"};

    const startup::Times times = startup::Run(place, timeouts, 60000);
    EXPECT_GE(times.paintMs, 0);
    EXPECT_GE(times.clickMs, 0);
    EXPECT_TRUE(times.clickedWhileWaiting);
    EXPECT_EQ(times.outcome, CatalogueOutcome::Opened);
    EXPECT_EQ(times.firstSlot, Gbk("s链接1"));
    EXPECT_EQ(times.firstSlotColour, ui::kAdRestColour);  // the press was handled
    Gdiplus::GdiplusShutdown(gdiplus);
}

}  // namespace
