// The one owner of every operating-system handle: each handle is closed
// exactly once, whatever moves, releases and resets happen to it.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/UniqueHandle.h"

namespace {

std::vector<int> closed;
void CloseFake(int handle) {
    closed.push_back(handle);
}
using Fake = platform::UniqueHandle<int, CloseFake, -1>;

std::vector<void*> closedPointers;
void ClosePointer(void* handle) {
    closedPointers.push_back(handle);
}

TEST(UniqueHandle, ClosesEachHandleOnceThroughMovesResetsAndReleases) {
    closed.clear();
    {
        Fake a(3);
        Fake b(std::move(a));
        EXPECT_FALSE(a);
        EXPECT_EQ(a.Get(), -1);
        EXPECT_EQ(b.Get(), 3);
        Fake c(4);
        c = std::move(b);  // 4 closes; 3 moves over
        EXPECT_EQ(closed, std::vector<int>{4});
        Fake& self = c;
        c = std::move(self);  // nothing closes
        EXPECT_EQ(c.Get(), 3);
        c.Reset(5);  // 3 closes
        EXPECT_EQ(c.Release(), 5);
        EXPECT_FALSE(c);
        c.Reset();     // nothing held: nothing closes
        Fake zero(0);  // 0 is a handle when -1 is the invalid one
        EXPECT_TRUE(zero);
    }
    EXPECT_EQ(closed, (std::vector<int>{4, 3, 0}));
}

TEST(UniqueHandle, PointerKindsTakeTheirInvalidValue) {
    closedPointers.clear();
    using NullInvalid = platform::UniqueHandle<void*, ClosePointer>;
    using MinusOneInvalid = platform::UniqueHandle<void*, ClosePointer, -1>;
    int object = 0;
    {
        NullInvalid none;
        MinusOneInvalid fileLike;
        EXPECT_EQ(none.Get(), nullptr);
        EXPECT_EQ(reinterpret_cast<std::intptr_t>(fileLike.Get()), -1);
        NullInvalid held(&object);
        EXPECT_TRUE(held);
    }
    EXPECT_EQ(closedPointers, std::vector<void*>{&object});
}

}  // namespace
