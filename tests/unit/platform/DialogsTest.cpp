#include <gtest/gtest.h>

#include "platform/Dialogs.h"

namespace {

// The testing mode's pre-selection wins over the folder in use, so that a
// test's choice does not depend on what the registry held.
TEST(FolderBrowserStart, TestingSelectionComesBeforeTheCallersFolder) {
    EXPECT_EQ(platform::FolderBrowserStart("C:\\Game"), "C:\\Game");
    platform::SetFolderBrowserSelection("D:\\Picked");
    EXPECT_EQ(platform::FolderBrowserStart("C:\\Game"), "D:\\Picked");
    EXPECT_EQ(platform::FolderBrowserStart(""), "D:\\Picked");
    platform::SetFolderBrowserSelection("");
    EXPECT_EQ(platform::FolderBrowserStart(""), "");
}

}  // namespace
