/*
 * Divides a file of known length into segments and records which connection owns each and how far
 * it has got. A connection obtains a segment by CheckOut, Continue, SplitLargest or TakeOver, then
 * alternates Claim before writing with Advance after it until the segment is finished or given
 * back. Ownership can move while a connection works, so Claim and Advance test it on each call.
 * One mutex guards all segments; they are appended but never removed, so an index stays valid.
 */
#include "net/DownloadPlan.h"

#include <algorithm>

#include "net/DownloadTask.h"

DownloadPlan::DownloadPlan(std::int64_t total, int parts) : total_(total < 0 ? 0 : total) {
    // An empty file has no segments, so Complete is true at once and CheckOut finds nothing.
    if (total_ == 0) return;
    std::int64_t count = std::max(1, parts);
    // Fewer parts are made when the file is too short to give each of them kMinPart bytes, but
    // never less than one.
    count = std::max<std::int64_t>(1, std::min(count, total_ / kMinPart));
    const std::int64_t size = total_ / count;
    for (std::int64_t i = 0; i < count; ++i) {
        Segment segment;
        segment.start = i * size;
        // The end is exclusive and the last part takes the remainder: 1003 bytes in 4 parts give
        // 0-250, 250-500, 500-750 and 750-1003.
        segment.end = i + 1 == count ? total_ : (i + 1) * size;
        segments_.push_back(segment);
    }
}

int DownloadPlan::SegmentCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(segments_.size());
}

std::int64_t DownloadPlan::DoneBytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::int64_t done = 0;
    for (const Segment& s : segments_) done += s.done;
    return done;
}

bool DownloadPlan::Complete() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::all_of(segments_.begin(), segments_.end(), [](const Segment& s) { return s.Finished(); });
}

// Takes no lock: the caller must hold mutex_, which cannot be locked twice by one thread. The same
// goes for Owns.
bool DownloadPlan::AnyOwned() const {
    return std::any_of(segments_.begin(), segments_.end(), [](const Segment& s) { return s.owner != 0; });
}

bool DownloadPlan::Owns(int index, int owner) const {
    return index >= 0 && index < static_cast<int>(segments_.size()) && owner != 0 && segments_[index].owner == owner;
}

int DownloadPlan::CheckOut(int owner, std::uint64_t nowMs) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (owner == 0 || (rangesRefused_ && AnyOwned())) return kNoSegment;
    // By position, so that once ranges are refused the single stream resumes
    // at the first gap.
    int best = kNoSegment;
    for (int i = 0; i < static_cast<int>(segments_.size()); ++i) {
        const Segment& s = segments_[i];
        if (s.owner != 0 || s.Finished()) continue;
        // Positions are compared because index order is not file order: SplitLargest appends the
        // back half of a segment at the end of the list.
        if (best == kNoSegment || s.start + s.done < segments_[best].start + segments_[best].done) best = i;
    }
    if (best != kNoSegment) {
        segments_[best].owner = owner;
        // Starts the idle time at the hand-out; with an old value TakeOver could take the segment
        // away before its first byte.
        segments_[best].lastProgressMs = nowMs;
    }
    return best;
}

std::int64_t DownloadPlan::Position(int index) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (index < 0 || index >= static_cast<int>(segments_.size())) return -1;
    return segments_[index].start + segments_[index].done;
}

std::int64_t DownloadPlan::End(int index) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (index < 0 || index >= static_cast<int>(segments_.size())) return -1;
    return segments_[index].end;
}

int DownloadPlan::Owner(int index) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (index < 0 || index >= static_cast<int>(segments_.size())) return 0;
    return segments_[index].owner;
}

// Reserves nothing, only says how much may be written now: with 900 of 1000 bytes done, a wish for
// 400 yields 100. 0 also tells a connection that it lost the segment.
std::int64_t DownloadPlan::Claim(int index, int owner, std::int64_t want) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!Owns(index, owner) || want <= 0) return 0;
    const Segment& s = segments_[index];
    return std::min(want, s.end - (s.start + s.done));
}

// False means the segment now belongs to someone else and nothing was counted. The sum is capped
// at the segment's length, so DoneBytes cannot exceed the file.
bool DownloadPlan::Advance(int index, int owner, std::int64_t bytes, std::uint64_t nowMs) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!Owns(index, owner)) return false;
    Segment& s = segments_[index];
    s.done = std::min(s.done + std::max<std::int64_t>(bytes, 0), s.end - s.start);
    s.lastProgressMs = nowMs;
    return true;
}

// Ignored when the segment has already passed to another owner. The done count stays, so the next
// owner resumes at that position.
void DownloadPlan::GiveBack(int index, int owner) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (Owns(index, owner)) segments_[index].owner = 0;
}

void DownloadPlan::GiveBackAll(int owner) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (owner == 0) return;
    for (Segment& s : segments_)
        if (s.owner == owner) s.owner = 0;
}

// Lets a stream that reached the end of its segment flow into the next without a new request: at
// position 250 it takes 250-500, provided nothing of that part is done yet.
int DownloadPlan::Continue(int owner, std::int64_t position, std::uint64_t nowMs) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (owner == 0) return kNoSegment;
    for (int i = 0; i < static_cast<int>(segments_.size()); ++i) {
        Segment& s = segments_[i];
        if (s.Finished() || s.start + s.done != position) continue;
        // Once ranges are refused the stream that flows is the one that works;
        // whoever else holds the segment is still waiting for a refusal.
        if (s.owner != 0 && !rangesRefused_) continue;
        s.owner = owner;
        s.lastProgressMs = nowMs;
        return i;
    }
    return kNoSegment;
}

// Gives an idle connection the back half of the owned segment with the most left. With 200000 of
// 1000000 bytes done the cut falls at 600000, if that leaves the front at least
// kConnectionBufferSize.
int DownloadPlan::SplitLargest(int owner, std::int64_t minSize, std::uint64_t nowMs) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (owner == 0 || rangesRefused_) return kNoSegment;
    int largest = kNoSegment;
    std::int64_t most = 0;
    for (int i = 0; i < static_cast<int>(segments_.size()); ++i) {
        const Segment& s = segments_[i];
        const std::int64_t left = s.end - (s.start + s.done);
        if (s.owner != 0 && left > most) {
            largest = i;
            most = left;
        }
    }
    if (largest == kNoSegment) return kNoSegment;
    const std::int64_t position = segments_[largest].start + segments_[largest].done;
    // The front keeps at least one buffer, so a claim of up to that size made before the split
    // still ends below the cut.
    const std::int64_t cut = std::max(position + most / 2, position + kConnectionBufferSize);
    if (segments_[largest].end - cut < std::max<std::int64_t>(minSize, 1)) return kNoSegment;
    Segment back;
    back.start = cut;
    back.end = segments_[largest].end;
    back.owner = owner;
    back.lastProgressMs = nowMs;
    // Shortened only after its old end was copied to the new segment; both change under one lock,
    // so no byte is left out or owned twice.
    segments_[largest].end = cut;
    segments_.push_back(back);
    return static_cast<int>(segments_.size()) - 1;
}

int DownloadPlan::TakeOver(int owner, std::uint64_t nowMs, std::uint64_t idleMs) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (owner == 0) return kNoSegment;
    for (int i = 0; i < static_cast<int>(segments_.size()); ++i) {
        Segment& s = segments_[i];
        if (s.owner == 0 || s.owner == owner || s.Finished()) continue;
        // The first test guards the unsigned subtraction: a now of 1000 against progress at 1005
        // would wrap to a huge idle time.
        if (nowMs < s.lastProgressMs || nowMs - s.lastProgressMs < idleMs) continue;
        s.owner = owner;
        s.lastProgressMs = nowMs;
        return i;
    }
    return kNoSegment;
}

// Nothing here clears the flag. From then on CheckOut serves one owner at a time, SplitLargest
// stops, and Continue may take a segment from its holder.
void DownloadPlan::RefuseRanges() {
    std::lock_guard<std::mutex> lock(mutex_);
    rangesRefused_ = true;
}

bool DownloadPlan::RangesRefused() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return rangesRefused_;
}
