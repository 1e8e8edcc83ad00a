// Template 8000 as the dialog's table gives it, against the description in code that the
// headless backend builds from and that the win32 test holds the compiled resource to.

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "dialog/DialogTemplate8000.h"
#include "platform/DialogTemplate.h"

namespace dialogtest {
namespace {

// Template 8000 as the dialog's table gives it, held here as data in the table's own words and
// with the window system's own numbers, apart from the description in code: a slip made in the
// description and the resource script alike still differs from this.
TEST(TemplateAgreement, TheDescriptionIsTheDialogsTable)
{
    const std::map<std::string, uint32_t> settings = {
        {"tab stop", 0x00010000},           {"smooth", 0x00000001},         {"starts a group", 0x00020000},
        {"sorted list", 0x00000002},        {"notifies", 0x00000001},       {"border", 0x00800000},
        {"vertical scroll bar", 0x00200000}, {"no integral height", 0x00000100},
        {"sorted combo", 0x00000100},       {"digits only", 0x00002000},    {"right-aligned", 0x00000002},
        {"scrolls horizontally", 0x00000080}, {"drawn as a push button", 0x00001000},
    };
    using platform::ControlKind;
    const std::map<std::string, ControlKind> controlKinds = {
        {"push button", ControlKind::PushButton}, {"automatic check box", ControlKind::AutoCheckBox},
        {"progress bar", ControlKind::ProgressBar}, {"static text", ControlKind::StaticText},
        {"list box", ControlKind::ListBox}, {"drop-down list", ControlKind::DropDownList},
        {"edit field", ControlKind::Edit},
    };
    const std::map<std::string, uint32_t> kinds = {
        {"push button", 0x0}, {"automatic check box", 0x3}, {"progress bar", 0x0}, {"static text", 0x0},
        {"list box", 0x0},    {"drop-down list", 0x3},      {"edit field", 0x0},
    };
    const struct {
        int Id;
        const char* Kind;
        const char* Text;
        int X, Y, Width, Height;
        bool Hidden;
        std::vector<std::string> Settings;
    } table[] = {
        {8000, "push button", "Load File ...", 83, 7, 44, 16, false, {"tab stop"}},
        {8002, "automatic check box", "Loop", 136, 35, 29, 8, false, {"tab stop"}},
        {8003, "progress bar", "", 7, 63, 217, 9, false, {"smooth"}},
        {8004, "static text", "", 8, 50, 216, 9, false, {"starts a group"}},
        {8005, "list box", "", 0, 55, 68, 23, true,
         {"sorted list", "notifies", "border", "vertical scroll bar", "no integral height", "tab stop"}},
        {8006, "push button", "|<", 83, 30, 13, 12, false, {"tab stop"}},
        {8007, "push button", ">|", 114, 30, 13, 12, false, {"tab stop"}},
        {8010, "automatic check box", "| |", 98, 30, 13, 12, false, {"drawn as a push button", "tab stop"}},
        {7004, "drop-down list", "", 190, 20, 33, 168, false, {"sorted combo", "vertical scroll bar", "tab stop"}},
        {7008, "drop-down list", "", 160, 7, 64, 137, false, {"vertical scroll bar", "tab stop"}},
        {-1, "static text", "Type:", 136, 10, 20, 8, false, {}},
        {-1, "static text", "Num. Channel:", 136, 23, 47, 11, false, {}},
        {4002, "drop-down list", "", 7, 7, 65, 137, false, {"sorted combo", "vertical scroll bar", "tab stop"}},
        {4003, "drop-down list", "", 7, 21, 65, 96, false, {"sorted combo", "vertical scroll bar", "tab stop"}},
        {4004, "edit field", "", 35, 35, 37, 12, false,
         {"border", "digits only", "right-aligned", "scrolls horizontally", "tab stop"}},
        {-1, "static text", "Length:", 7, 37, 23, 8, false, {}},
        {8012, "automatic check box", "Adjust Bits", 177, 35, 45, 10, false, {"tab stop"}},
    };
    const platform::DialogTemplate& tpl = kTessaronDialogTemplate;
    EXPECT_EQ(tpl.Id, 8000);
    EXPECT_EQ(tpl.Width, 231);
    EXPECT_EQ(tpl.Height, 79);
    EXPECT_STREQ(tpl.Caption, "Finestra di dialogo");
    EXPECT_STREQ(tpl.FontName, "MS Sans Serif");
    EXPECT_EQ(tpl.FontPointSize, 8);
    EXPECT_EQ(tpl.Language, 0x0410) << "Italian";
    // A pop-up window with caption, system menu and modal frame, not visible when created (the
    // font line of the template sets its flag).
    EXPECT_EQ(tpl.Style, 0x80000000u | 0x00C00000u | 0x00080000u | 0x00000080u | 0x00000040u);
    ASSERT_EQ(tpl.ControlCount, int(std::size(table))) << "17 controls";
    for (int i = 0; i < tpl.ControlCount; ++i) {
        const auto& row = table[i];
        const platform::ControlTemplate& line = tpl.Controls[i];
        SCOPED_TRACE("control " + std::to_string(i) + " (" + std::to_string(row.Id) + ")");
        EXPECT_EQ(line.Id, row.Id) << "template order is tab order";
        EXPECT_STREQ(line.Text, row.Text);
        EXPECT_EQ(line.X, row.X);
        EXPECT_EQ(line.Y, row.Y);
        EXPECT_EQ(line.Width, row.Width);
        EXPECT_EQ(line.Height, row.Height);
        uint32_t style = 0x40000000u | kinds.at(row.Kind) | (row.Hidden ? 0u : 0x10000000u);
        for (const std::string& setting : row.Settings)
            style |= settings.at(setting);
        EXPECT_EQ(line.Style, style);
        EXPECT_EQ(line.Kind, controlKinds.at(row.Kind));
    }
}

} // namespace
} // namespace dialogtest
