// The dialog the system builds from the compiled resource is the one the headless backend
// builds from the description in code: same template bytes, same live windows.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "Win32DialogResource.h"
#include "dialog/DialogTemplate8000.h"
#include "platform/DialogTemplate.h"
#include "resource.h"

namespace dialogtest {
namespace {

namespace st = platform::style;

std::string ClassOf(platform::ControlKind kind)
{
    switch (kind) {
    case platform::ControlKind::PushButton:
    case platform::ControlKind::AutoCheckBox: return "Button";
    case platform::ControlKind::ProgressBar:  return "msctls_progress32";
    case platform::ControlKind::StaticText:   return "Static";
    case platform::ControlKind::ListBox:      return "ListBox";
    case platform::ControlKind::DropDownList: return "ComboBox";
    case platform::ControlKind::Edit:         return "Edit";
    }
    return "?";
}

// The kind as the style word of its class says it.
bool StyleMatchesKind(platform::ControlKind kind, uint32_t style)
{
    switch (kind) {
    case platform::ControlKind::PushButton:   return (style & 0xF) == st::PushButton;
    case platform::ControlKind::AutoCheckBox: return (style & 0xF) == st::AutoCheckBox;
    case platform::ControlKind::DropDownList: return (style & 0x3) == st::CbsDropDownList;
    default:                                  return true;
    }
}

constexpr uint32_t kClipSiblings = 0x04000000; // WS_CLIPSIBLINGS
constexpr uint32_t k3DLook = 0x00000004;       // DS_3DLOOK
constexpr uint32_t kClientEdge = 0x00000200;   // WS_EX_CLIENTEDGE

// Style bits the system rewrites when it creates a dialog's controls: the border of edit fields
// and list boxes becomes the sunken client edge, and a scroll bar is shown only where the list
// needs one (a drop-down list's belongs to its opened list).
uint32_t SystemManagedStyle(platform::ControlKind kind)
{
    switch (kind) {
    case platform::ControlKind::Edit:         return st::Border;
    case platform::ControlKind::ListBox:      return st::Border | st::VScroll;
    case platform::ControlKind::DropDownList: return st::VScroll;
    default:                                  return 0;
    }
}

bool CaseInsensitiveEqual(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

TEST(TemplateAgreement, ResourceBytesMatchTheDescription)
{
    const platform::DialogTemplate& tpl = kTessaronDialogTemplate;
    ResourceDialog resource;
    std::string error;
    ASSERT_TRUE(ReadDialogResource(nullptr, tpl.Id, resource, error)) << error;

    EXPECT_THAT(resource.Languages, ::testing::ElementsAre(tpl.Language));
    EXPECT_EQ(resource.Style, tpl.Style);
    EXPECT_EQ(resource.ExStyle, 0u);
    EXPECT_EQ(resource.X, 0);
    EXPECT_EQ(resource.Y, 0);
    EXPECT_EQ(resource.Width, tpl.Width);
    EXPECT_EQ(resource.Height, tpl.Height);
    EXPECT_EQ(resource.Caption, tpl.Caption);
    EXPECT_EQ(resource.FontName, tpl.FontName);
    EXPECT_EQ(resource.FontPointSize, tpl.FontPointSize);

    ASSERT_EQ(resource.Controls.size(), size_t(tpl.ControlCount));
    for (int i = 0; i < tpl.ControlCount; ++i) {
        const platform::ControlTemplate& want = tpl.Controls[i];
        const ResourceControl& got = resource.Controls[i];
        SCOPED_TRACE(testing::Message() << "control " << i << " (id " << want.Id << ")");
        EXPECT_EQ(got.Id, want.Id);
        EXPECT_TRUE(CaseInsensitiveEqual(got.ClassName, ClassOf(want.Kind))) << got.ClassName;
        EXPECT_EQ(got.Text, want.Text);
        EXPECT_EQ(got.X, want.X);
        EXPECT_EQ(got.Y, want.Y);
        EXPECT_EQ(got.Width, want.Width);
        EXPECT_EQ(got.Height, want.Height);
        EXPECT_EQ(got.Style, want.Style);
        EXPECT_EQ(got.ExStyle, 0u);
        EXPECT_TRUE(StyleMatchesKind(want.Kind, want.Style));
    }
}

TEST(TemplateAgreement, LiveWindowsMatchTheDescription)
{
    const platform::DialogTemplate& tpl = kTessaronDialogTemplate;
    ResourceDialog resource;
    LiveDialog live;
    std::string error;
    ASSERT_TRUE(ReadDialogResource(nullptr, tpl.Id, resource, error)) << error;
    ASSERT_TRUE(ReadLiveDialog(nullptr, tpl.Id, resource, live, error)) << error;

    EXPECT_EQ(live.Caption, tpl.Caption);
    EXPECT_EQ(live.FontFace, tpl.FontName);
    // The system adds the sibling clipping of every top-level window and the 3-D look of
    // every dialog; nothing else differs.
    EXPECT_EQ(live.Style & ~(kClipSiblings | k3DLook), tpl.Style);
    EXPECT_EQ(live.ClientWidth, live.ClientFromTemplate.Right);
    EXPECT_EQ(live.ClientHeight, live.ClientFromTemplate.Bottom);

    ASSERT_EQ(live.Controls.size(), size_t(tpl.ControlCount));
    for (int i = 0; i < tpl.ControlCount; ++i) {
        const platform::ControlTemplate& want = tpl.Controls[i];
        const LiveControl& got = live.Controls[i];
        SCOPED_TRACE(testing::Message() << "control " << i << " (id " << want.Id << ")");
        EXPECT_EQ(got.Id, want.Id);
        EXPECT_TRUE(CaseInsensitiveEqual(got.ClassName, ClassOf(want.Kind))) << got.ClassName;
        if (want.Kind != platform::ControlKind::DropDownList) {
            EXPECT_EQ(got.Text, want.Text);
        }
        const uint32_t managed = SystemManagedStyle(want.Kind);
        EXPECT_EQ(got.Style & ~managed, want.Style & ~managed);
        EXPECT_EQ((got.ExStyle & kClientEdge) != 0, (want.Style & st::Border) != 0 && (managed & st::Border) != 0);
        EXPECT_EQ(got.Visible, (want.Style & st::Visible) != 0);
        EXPECT_EQ(got.Placed.Left, got.FromTemplate.Left);
        EXPECT_EQ(got.Placed.Top, got.FromTemplate.Top);
        EXPECT_EQ(got.Placed.Right, got.FromTemplate.Right);
        // A drop-down list's template height includes its opened list, which the system
        // sizes itself; the closed box is as high as one line.
        if (want.Kind == platform::ControlKind::DropDownList) {
            EXPECT_GT(got.Dropped.Bottom, got.Placed.Bottom);
        } else {
            EXPECT_EQ(got.Placed.Bottom, got.FromTemplate.Bottom);
        }
    }
}

} // namespace
} // namespace dialogtest
