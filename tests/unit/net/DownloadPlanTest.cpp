#include "net/DownloadPlan.h"

#include <gtest/gtest.h>

#include "net/DownloadTask.h"

namespace {

constexpr std::int64_t kMiB = 1024 * 1024;

// Writes the whole of a checked-out segment the way a connection does.
void WriteAll(DownloadPlan& plan, int index, int owner) {
    while (const std::int64_t n = plan.Claim(index, owner, 10000)) ASSERT_TRUE(plan.Advance(index, owner, n));
}

TEST(DownloadPlan, SplitsIntoContiguousPartsThatCoverTheFile) {
    struct Case {
        std::int64_t total;
        int parts;
        int expected;
    };
    for (const Case& c : {Case{kMiB, 5, 5}, Case{kMiB + 3, 5, 5}, Case{100 * 1024, 5, 1}, Case{200 * 1024, 5, 3},
                          Case{10, 1, 1}, Case{0, 5, 0}, Case{kMiB, 0, 1}}) {
        DownloadPlan plan(c.total, c.parts);
        ASSERT_EQ(plan.SegmentCount(), c.expected) << c.total << "/" << c.parts;
        std::int64_t expectedStart = 0;
        for (int i = 0; i < plan.SegmentCount(); ++i) {
            EXPECT_EQ(plan.Position(i), expectedStart);
            EXPECT_GT(plan.End(i), expectedStart);
            expectedStart = plan.End(i);
        }
        EXPECT_EQ(expectedStart, c.total);
        EXPECT_EQ(plan.Complete(), c.total == 0);
    }
}

TEST(DownloadPlan, CheckOutWriteGiveBackAndComplete) {
    DownloadPlan plan(kMiB, 2);
    const int a = plan.CheckOut(1);
    const int b = plan.CheckOut(2);
    ASSERT_EQ(a, 0);
    ASSERT_EQ(b, 1);
    EXPECT_EQ(plan.CheckOut(3), DownloadPlan::kNoSegment);  // everything is owned

    // Claims never reach past the segment, and only its owner may write.
    EXPECT_EQ(plan.Claim(a, 1, kMiB), kMiB / 2);
    EXPECT_EQ(plan.Claim(a, 2, 100), 0);
    EXPECT_FALSE(plan.Advance(a, 2, 100));
    ASSERT_TRUE(plan.Advance(a, 1, 1000));
    EXPECT_EQ(plan.Position(a), 1000);
    EXPECT_EQ(plan.DoneBytes(), 1000);

    // A failed connection gives its segment back; the next one resumes there.
    plan.GiveBack(a, 1);
    EXPECT_EQ(plan.CheckOut(3), a);
    EXPECT_EQ(plan.Position(a), 1000);
    WriteAll(plan, a, 3);
    EXPECT_FALSE(plan.Complete());
    WriteAll(plan, b, 2);
    EXPECT_TRUE(plan.Complete());
    EXPECT_EQ(plan.DoneBytes(), kMiB);
    plan.GiveBackAll(2);
    plan.GiveBackAll(3);
    EXPECT_EQ(plan.CheckOut(4), DownloadPlan::kNoSegment);  // finished segments are not handed out
}

TEST(DownloadPlan, StreamFlowsOnOnlyIntoTheIdleSegmentAtItsPosition) {
    DownloadPlan plan(kMiB, 4);
    const int first = plan.CheckOut(1);
    const int third = 2;
    ASSERT_EQ(plan.CheckOut(2), 1);  // the second segment is busy
    WriteAll(plan, first, 1);
    EXPECT_EQ(plan.Continue(1, plan.End(first)), DownloadPlan::kNoSegment);  // owned by 2
    EXPECT_EQ(plan.Continue(1, plan.End(first) + 1), DownloadPlan::kNoSegment);
    EXPECT_EQ(plan.Continue(1, plan.Position(third)), third);
    EXPECT_EQ(plan.Owner(third), 1);
}

TEST(DownloadPlan, SplitHandsTheBackHalfOfTheLargestOpenSegment) {
    DownloadPlan plan(4 * kMiB, 2);
    ASSERT_EQ(plan.CheckOut(1), 0);
    ASSERT_EQ(plan.CheckOut(2), 1);
    ASSERT_TRUE(plan.Advance(0, 1, kMiB));  // segment 0: 1 MiB left, segment 1: 2 MiB left
    const int back = plan.SplitLargest(3, 256 * 1024);
    ASSERT_EQ(back, 2);
    EXPECT_EQ(plan.Position(back), 3 * kMiB);
    EXPECT_EQ(plan.End(back), 4 * kMiB);
    EXPECT_EQ(plan.End(1), 3 * kMiB);  // the old owner now stops at the cut
    EXPECT_EQ(plan.Claim(1, 2, 4 * kMiB), kMiB);

    // Nothing is cut into pieces smaller than asked, nor closer to the owner's
    // position than one receive buffer.
    DownloadPlan small(100 * 1024, 1);
    ASSERT_EQ(small.CheckOut(1), 0);
    EXPECT_EQ(small.SplitLargest(2, 60 * 1024), DownloadPlan::kNoSegment);
    const int tail = small.SplitLargest(2, 1);
    ASSERT_NE(tail, DownloadPlan::kNoSegment);
    EXPECT_EQ(small.Position(tail), 50 * 1024);
    ASSERT_TRUE(small.Advance(0, 1, 50 * 1024 - 100));
    ASSERT_TRUE(small.Advance(tail, 2, 50 * 1024 - 100));
    EXPECT_EQ(small.SplitLargest(3, 1), DownloadPlan::kNoSegment);  // 100 bytes left each: below the buffer
}

TEST(DownloadPlan, IdleOwnerIsTakenOverAndLearnsItOnItsNextWrite) {
    DownloadPlan plan(kMiB, 1);
    ASSERT_EQ(plan.CheckOut(1, 1000), 0);
    ASSERT_TRUE(plan.Advance(0, 1, 500, 2000));
    EXPECT_EQ(plan.TakeOver(2, 2500, 1000), DownloadPlan::kNoSegment);  // progress 500 ms ago
    EXPECT_EQ(plan.TakeOver(2, 3000, 1000), 0);
    EXPECT_FALSE(plan.Advance(0, 1, 100, 3001));
    EXPECT_EQ(plan.Position(0), 500);  // the lost owner's bytes are not counted
    EXPECT_TRUE(plan.Advance(0, 2, 100, 3002));
}

TEST(DownloadPlan, RefusedRangesLeaveOneStream) {
    DownloadPlan plan(kMiB, 4);
    ASSERT_EQ(plan.CheckOut(1), 0);
    ASSERT_EQ(plan.CheckOut(2), 1);
    plan.RefuseRanges();
    plan.GiveBack(1, 2);
    EXPECT_EQ(plan.CheckOut(3), DownloadPlan::kNoSegment);  // 1 still streams
    EXPECT_EQ(plan.SplitLargest(3, 1), DownloadPlan::kNoSegment);
    ASSERT_TRUE(plan.Advance(0, 1, 1000));
    plan.GiveBackAll(1);
    // The next stream starts at the first gap, whatever segment holds it.
    const int next = plan.CheckOut(3);
    EXPECT_EQ(next, 0);
    EXPECT_EQ(plan.Position(next), 1000);

    // The stream flows on even into a segment that a refused connection
    // still holds; that one learns it on its next write.
    ASSERT_EQ(plan.CheckOut(4), DownloadPlan::kNoSegment);
    DownloadPlan refused(kMiB, 2);
    ASSERT_EQ(refused.CheckOut(1), 0);
    ASSERT_EQ(refused.CheckOut(2), 1);
    EXPECT_EQ(refused.Continue(1, refused.End(0)), DownloadPlan::kNoSegment);
    refused.RefuseRanges();
    EXPECT_EQ(refused.Continue(1, refused.End(0)), 1);
    EXPECT_FALSE(refused.Advance(1, 2, 10));
}

}  // namespace
