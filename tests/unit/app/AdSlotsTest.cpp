// The advertisement block of the catalogue: read, pictures fetched, shown in
// the home page's controls; and the handlers of the links, banners and logo.
#include <thread>

#include "remote/AdBlock.h"
#include "unit/app/RemoteTestKit.h"

namespace {

using remotetest::AdCatalogue;
using remotetest::AdFields;
using remotetest::StartUpTest;

// A 1 x 1 PNG.
const Bytes kPng = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
                    0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
                    0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78,
                    0xDA, 0x63, 0x64, 0x60, 0xF8, 0x5F, 0x0F, 0x00, 0x02, 0x87, 0x01, 0x80, 0xEB, 0x47,
                    0xBA, 0x92, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

struct AdSlotsTest : StartUpTest {
    Bytes Banner(int n) {
        const pack::PictureRef picture = window().pack.GetPicture(ui::AdBannerName(n));
        return picture ? picture->encoded : Bytes();
    }
    void Open(const std::vector<Text>& block) {
        PutCatalogue(AdCatalogue(block));
        ASSERT_TRUE(window().heroes.Open(program.File("sj.edb"), "205179"));
    }
    // The open catalogue's block shown by the window thread, then its
    // pictures one task each, as the refresh hands them on.
    bool Load() {
        AdBlock block;
        if (!ReadAdBlock(window().heroes, block) || !ui::ShowAdBlock(window(), block) || host->RunPosted() != 1)
            return false;
        int shown = 0;
        const bool fetched =
            FetchAdPictures(block, HttpTimeouts(), nullptr, [this, &shown](int banner, const Bytes& picture) {
                shown += ui::ShowAdPicture(window(), banner, picture) ? 1 : 0;
            });
        return fetched && shown == 4 && host->RunPosted() == 4;
    }
};

TEST_F(AdSlotsTest, TheBlockFillsLinksAndBanners) {
    if (!server.Ready()) GTEST_SKIP() << "no loopback server";
    // Banner 3's server cannot be reached; the others answer with their own bytes.
    Bytes second = kPng;
    second.push_back(2);
    server.Route("/b1.png", {{"bodyHex", Hex(remotetest::AsString(kPng))}});
    server.Route("/b2.png", {{"bodyHex", Hex(remotetest::AsString(second))}});
    server.Route("/b4.png", {{"bodyHex", Hex(remotetest::AsString(kPng))}});
    Open(AdFields("a",
                  {server.Url("/b1.png"), server.Url("/b2.png"), "http://127.0.0.1:0/b3.png", server.Url("/b4.png")}));
    window().pack.SetPicture(ui::AdBannerName(3), kPng);  // as the layout's own banner

    ASSERT_TRUE(Load());
    for (int n = 1; n <= 8; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(Slot(n), Gbk("a链接") + std::to_string(n));
        EXPECT_EQ(window().adSlotUrl[static_cast<std::size_t>(n - 1)].Get(),
                  "http://ad.example/a/" + std::to_string(n));
    }
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ(window().pictureAdUrl[static_cast<std::size_t>(n - 1)].Get(),
                  "http://banner.example/a/" + std::to_string(n));
    EXPECT_EQ(Banner(1), kPng);
    EXPECT_EQ(Banner(2), second);
    EXPECT_TRUE(Banner(3).empty());  // no picture, and not the layout's either
    EXPECT_EQ(Banner(4), kPng);
    // One after another, in banner order.
    const std::vector<SeenRequest> seen = server.Requests();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].target, server.Path("/b1.png"));
    EXPECT_EQ(seen[1].target, server.Path("/b2.png"));
    EXPECT_EQ(seen[2].target, server.Path("/b4.png"));
}

// Workers never change controls call by call: the block's texts are one task
// for the window thread and each picture another, and nothing shows before
// its task runs.
TEST_F(AdSlotsTest, TheBlockArrivesAsPostedTasks) {
    Open(AdFields("p"));
    AdBlock block;
    ASSERT_TRUE(ReadAdBlock(window().heroes, block));
    std::thread([this, &block] { EXPECT_TRUE(ui::ShowAdBlock(window(), block)); }).join();
    EXPECT_EQ(Slot(1), Gbk("[广告位出租]"));
    EXPECT_EQ(window().adSlotUrl[0].Get(), "");
    EXPECT_TRUE(Banner(2).empty());
    EXPECT_EQ(host->RunPosted(), 1);
    EXPECT_EQ(Slot(1), Gbk("p链接1"));
    EXPECT_EQ(Slot(8), Gbk("p链接8"));
    EXPECT_EQ(window().adSlotUrl[7].Get(), "http://ad.example/p/8");
    EXPECT_EQ(window().pictureAdUrl[3].Get(), "http://banner.example/p/4");
    EXPECT_TRUE(Banner(2).empty());
    std::thread([this] { EXPECT_TRUE(ui::ShowAdPicture(window(), 2, kPng)); }).join();
    EXPECT_TRUE(Banner(2).empty());
    EXPECT_EQ(host->RunPosted(), 1);
    EXPECT_EQ(Banner(2), kPng);

    // Without a window nothing takes it.
    host.reset();
    EXPECT_FALSE(ui::ShowAdBlock(window(), block));
}

TEST_F(AdSlotsTest, AClosedCatalogueOrAStopGivesNoBlock) {
    if (!server.Ready()) GTEST_SKIP() << "no loopback server";
    AdBlock block;
    EXPECT_FALSE(ReadAdBlock(window().heroes, block));  // closed

    server.Route("/b.png", {{"bodyHex", Hex(remotetest::AsString(kPng))}});
    Open(AdFields("s", {server.Url("/b.png"), server.Url("/b.png"), server.Url("/b.png")}));
    ASSERT_TRUE(ReadAdBlock(window().heroes, block));
    int asked = 0;
    // Stopping after the first picture: no further request is made.
    EXPECT_FALSE(FetchAdPictures(block, HttpTimeouts(), [&asked] { return ++asked > 1; }));
    EXPECT_EQ(block.pictures[0], kPng);
    EXPECT_TRUE(block.pictures[1].empty());
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST(AdBlockVersion, IsRecordedInXIni) {
    TempFolder folder;
    ASSERT_TRUE(platform::WriteIniText(folder.File("x.ini"), "gg", "g", "2"));
    RecordHeroDataVersion(folder.Path(), 6);
    EXPECT_EQ(platform::ReadIniText(folder.File("x.ini"), "gg", "g"), "6");
}

TEST_F(AdSlotsTest, LinksTurnBlueUnderThePointerAndRedWhenLeftOrPressed) {
    std::vector<Text> block = AdFields("c");
    block[1].clear();  // field 36: link 1 has no target
    Open(block);
    ASSERT_TRUE(Load());
    const Text one = ui::AdSlotName(1), three = ui::AdSlotName(3), four = ui::AdSlotName(4);

    window().pack.RaiseMouseEnter(one);
    EXPECT_EQ(window().pack.TextColour(one), 0xff0000u);
    host->Click(one);
    EXPECT_EQ(window().pack.TextColour(one), 255u);
    EXPECT_EQ(opened, std::vector<Text>{""});  // the empty target, handed on unchanged

    // From link 3 straight onto link 4.
    window().pack.RaiseMouseEnter(three);
    window().pack.RaiseMouseLeave(three);
    window().pack.RaiseMouseEnter(four);
    EXPECT_EQ(window().pack.TextColour(three), 255u);
    EXPECT_EQ(window().pack.TextColour(four), 0xff0000u);
    // A link opens when the button goes down, before it comes up.
    window().pack.RaiseLeftDown(four);
    EXPECT_EQ(window().pack.TextColour(four), 255u);
    EXPECT_EQ(opened.back(), "http://ad.example/c/4");
    EXPECT_EQ(opened.size(), 2u);
}

TEST_F(AdSlotsTest, BannersAndLogoOpenTheirPagesWhenReleased) {
    // Before the block has loaded every banner target is empty.
    window().pack.RaiseLeftUp(ui::AdBannerName(2));
    EXPECT_EQ(opened, std::vector<Text>{""});
    window().pack.RaiseLeftUp(ui::LogoName());  // no maker's host: no page to open
    EXPECT_EQ(opened.size(), 1u);

    Open(AdFields("d"));
    ASSERT_TRUE(Load());
    window().pack.RaiseLeftDown(ui::AdBannerName(1));
    EXPECT_EQ(opened.size(), 1u);  // not on the press
    for (int n = 1; n <= 4; ++n) window().pack.RaiseLeftUp(ui::AdBannerName(n));
    UseServices("maker.example:81");
    window().pack.RaiseLeftUp(ui::LogoName());
    EXPECT_EQ(opened,
              (std::vector<Text>{"", "http://banner.example/d/1", "http://banner.example/d/2",
                                 "http://banner.example/d/3", "http://banner.example/d/4", "maker.example:81/lol"}));
}

TEST(AdPages, TheMakersPagesLieOnItsHost) {
    EXPECT_EQ(ui::ProductPageAddress("maker.example"), "maker.example/lol");
    EXPECT_EQ(ui::StatisticsPageAddress("maker.example"), "http://maker.example/tongji/");
    EXPECT_EQ(ui::ProductPageAddress(""), "");
    EXPECT_EQ(ui::StatisticsPageAddress(""), "");
}

}  // namespace
