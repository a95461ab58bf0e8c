// The Win32 owners beyond the handle template: a GDI selection that puts the
// previous object back, and a COM pointer that lets go of each reference once.
#include <windows.h>

#include <gtest/gtest.h>

#include <utility>

#include "platform/win32/Handle.h"

using namespace platform::win32;

namespace {

TEST(Win32Handle, SelectedObjectPutsThePreviousObjectBack) {
    const UniqueMemoryDc dc(CreateCompatibleDC(nullptr));
    ASSERT_TRUE(dc);
    UniqueBitmap bitmap(CreateCompatibleBitmap(dc.Get(), 4, 4));
    ASSERT_TRUE(bitmap);
    const HGDIOBJ original = GetCurrentObject(dc.Get(), OBJ_BITMAP);
    {
        SelectedObject selected(dc.Get(), bitmap.Get());
        EXPECT_EQ(GetCurrentObject(dc.Get(), OBJ_BITMAP), bitmap.Get());
        SelectedObject moved(std::move(selected));  // one restore, by the new owner
        EXPECT_EQ(GetCurrentObject(dc.Get(), OBJ_BITMAP), bitmap.Get());
    }
    EXPECT_EQ(GetCurrentObject(dc.Get(), OBJ_BITMAP), original);
    // No longer selected, so it can be deleted.
    EXPECT_NE(DeleteObject(bitmap.Release()), 0);
}

struct Counted : IUnknown {
    ULONG references = 1;
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        if (iid != IID_IUnknown) return E_NOINTERFACE;
        *out = this;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++references; }
    STDMETHODIMP_(ULONG) Release() override { return --references; }
};

TEST(Win32Handle, ComPtrReleasesEachReferenceOnce) {
    Counted object;
    {
        auto first = ComPtr<IUnknown>::Adopt(&object);
        ComPtr<IUnknown> second;
        ASSERT_EQ(first.As(IID_IUnknown, second), S_OK);
        EXPECT_EQ(object.references, 2u);
        ComPtr<IUnknown> third(std::move(first));
        EXPECT_FALSE(first);
        third = std::move(second);  // the reference `third` held goes
        EXPECT_EQ(object.references, 1u);
        ComPtr<IUnknown>& self = third;
        third = std::move(self);
        EXPECT_EQ(object.references, 1u);
    }
    EXPECT_EQ(object.references, 0u);
}

}  // namespace
