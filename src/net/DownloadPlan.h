// The ledger of one download: which byte ranges of the file are written, and
// which connection owns each range that is still open. It knows nothing of
// sockets or files, so its rules are tested without a network.
//
// A segment runs from `start` to `end` (exclusive); `done` bytes from its start
// are written. A connection checks a segment out, writes at its position and
// reports each write with Advance, and gives the segment back when its
// transfer fails. A connection whose stream reaches the end of its segment may
// flow on into the idle segment that continues exactly there. A connection
// with nothing to do may split the largest open segment or take over one whose
// owner has made no progress for a while; the old owner learns it from Advance.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

class DownloadPlan {
public:
    static constexpr std::int64_t kMinPart = 64 * 1024;
    static constexpr int kNoSegment = -1;

    // `parts` segments of equal size (the last takes the rest), fewer when a
    // part would be smaller than kMinPart; none for an empty file.
    DownloadPlan(std::int64_t total, int parts);

    std::int64_t Total() const { return total_; }
    int SegmentCount() const;
    std::int64_t DoneBytes() const;
    bool Complete() const;

    // An idle, unfinished segment, now owned by `owner` (not 0).
    // Once ranges are refused only one connection may hold a segment.
    int CheckOut(int owner, std::uint64_t nowMs = 0);
    // Where the segment's next byte goes, and its current end.
    std::int64_t Position(int index) const;
    std::int64_t End(int index) const;
    int Owner(int index) const;
    // Bytes the owner may write now at Position (at most `want`); 0 when the
    // segment is no longer its own or is finished.
    std::int64_t Claim(int index, int owner, std::int64_t want) const;
    // Records bytes written at Position. False when `owner` lost the segment.
    bool Advance(int index, int owner, std::int64_t bytes, std::uint64_t nowMs = 0);
    void GiveBack(int index, int owner);
    // Gives back whatever `owner` still holds.
    void GiveBackAll(int owner);
    // The idle, unfinished segment whose position is exactly `position`; once
    // ranges are refused, also one that another connection holds.
    int Continue(int owner, std::int64_t position, std::uint64_t nowMs = 0);
    // Cuts the open segment with the most bytes left in two and hands the back
    // half to `owner`, when that half would be at least `minSize` bytes. The
    // cut lies at least kConnectionBufferSize past the old owner's position so a
    // write in flight never crosses it.
    int SplitLargest(int owner, std::int64_t minSize, std::uint64_t nowMs = 0);
    // A segment whose owner made no progress since `nowMs - idleMs`.
    int TakeOver(int owner, std::uint64_t nowMs, std::uint64_t idleMs);

    // The server answered a ranged request with the whole file.
    void RefuseRanges();
    bool RangesRefused() const;

private:
    struct Segment {
        std::int64_t start = 0;
        std::int64_t end = 0;
        std::int64_t done = 0;
        int owner = 0;
        std::uint64_t lastProgressMs = 0;
        bool Finished() const { return start + done >= end; }
    };
    bool AnyOwned() const;
    bool Owns(int index, int owner) const;

    std::int64_t total_;
    std::vector<Segment> segments_;
    bool rangesRefused_ = false;
    mutable std::mutex mutex_;
};
