// On Windows a dialog comes from the module's resource of its template id; code linked into an
// executable finds the resource in the executable, which carries it for this test.

#include <gtest/gtest.h>

#include "platform/App.h"
#include "platform/Window.h"
#include "resource.h"

namespace platformtest {
namespace {

using namespace platform;

TEST(ResourceDialog, CreatedFromTheModulesResourceWithAWorkingProgressBar)
{
    // Only the id is taken from the description: the resource holds the rest.
    const DialogTemplate byId = {IDD_TESSARON_DIALOG, 0, 0, 0, nullptr, nullptr, 0, 0, nullptr, 0};
    ModuleStateGuard guard;
    Dialog dialog;
    ASSERT_TRUE(dialog.CreateModeless(byId, nullptr));
    EXPECT_NE(dialog.DlgItem(IDC_LOAD_FILE), nullptr);
    EXPECT_NE(dialog.DlgItem(IDC_LENGTH), nullptr);

    ProgressBar bar;
    ASSERT_TRUE(bar.AttachDlgItem(IDC_POSITION_BAR, dialog));
    bar.SetRange(0, 100);
    bar.SetPos(150);
    EXPECT_EQ(bar.GetPos(), 100) << "the progress class is registered and clamps";

    const DialogTemplate missing = {4711, 0, 0, 0, nullptr, nullptr, 0, 0, nullptr, 0};
    Dialog none;
    EXPECT_FALSE(none.CreateModeless(missing, nullptr));
    EXPECT_EQ(none.Handle(), nullptr);
}

} // namespace
} // namespace platformtest
