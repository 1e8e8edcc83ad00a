// The number field and the position bar on their own: a bare dialog made from the same
// template holds them and records what they post to it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <utility>
#include <vector>

#include "dialog/DialogMessages.h"
#include "dialog/DialogTemplate8000.h"
#include "dialog/EditExt.h"
#include "dialog/ProgressFile.h"
#include "platform/App.h"
#include "ProcedureSpy.h"
#include "resource.h"
#include "support/DialogUser.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Posted = std::pair<uint32_t, platform::WParam>;
using Key = dialogtest::ProcedureSpy::Key;

// The number field, with a record of the key messages that come to it.
class RecordingField : public CEditExt {
public:
    std::vector<Key> Keys;

    platform::LResult WindowProc(uint32_t message, platform::WParam w, platform::LParam l) override
    {
        if (message == platform::msg::KeyDown || message == platform::msg::Char)
            Keys.emplace_back(message, w);
        return CEditExt::WindowProc(message, w, l);
    }
};

class ControlHarness : public platform::Dialog {
public:
    RecordingField Field;
    ProgressFile   Bar;
    std::vector<Posted> Posts;  // WM_EDIT_COMMIT and WM_SEEK_PERCENT, in arrival order
    std::vector<int> Commands;  // the OK and cancel commands
    dialogtest::ProcedureSpy BehindField; // what the field passes on to the edit control's own handling

    platform::LResult WindowProc(uint32_t message, platform::WParam w, platform::LParam l) override
    {
        if (message == WM_EDIT_COMMIT || message == WM_SEEK_PERCENT)
            Posts.push_back({message, w});
        return platform::Dialog::WindowProc(message, w, l);
    }

protected:
    void DoDataExchange() override
    {
        BehindField.Install(DlgItem(IDC_LENGTH));
        Field.SubclassDlgItem(IDC_LENGTH, *this);
        Bar.SubclassDlgItem(IDC_POSITION_BAR, *this);
    }
    // Recorded; the harness stays shown.
    void OnOK() override { Commands.push_back(platform::kIdOk); }
    void OnCancel() override { Commands.push_back(platform::kIdCancel); }
};

class Controls : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::ModuleStateGuard guard;
        ASSERT_TRUE(Harness.CreateModeless(kTessaronDialogTemplate, nullptr));
        platform::ShowWindow(Harness.Handle(), true);
        User = std::make_unique<refhost::DialogDriver>(testsupport::DialogUser(Harness.Handle()));
    }
    void TearDown() override { Harness.Destroy(); }

    // The length field as the control dialog sets it up.
    void LengthFieldSetup()
    {
        Harness.Field.SetMinValue(2);
        Harness.Field.SetMaxValue(999999);
        Harness.Field.SetText("16");
        Harness.Posts.clear();
    }
    std::string Shown()
    {
        char text[CEditExt::kTextSize] = {};
        Harness.Field.GetText(text, sizeof text);
        return text;
    }
    size_t Commits() const
    {
        size_t n = 0;
        for (const Posted& post : Harness.Posts)
            n += post.first == WM_EDIT_COMMIT;
        return n;
    }

    ControlHarness Harness;
    std::unique_ptr<refhost::DialogDriver> User;
};

struct Typed { const char* Text; const char* Shown; };

TEST_F(Controls, LengthFieldClampsTypedNumbers)
{
    const Typed cases[] = {{"5", "5"}, {"1", "2"}, {"1234567", "999999"}, {"", "2"}, {"abc", "2"}, {"999999", "999999"}};
    for (bool byEnter : {true, false}) {
        for (const Typed& c : cases) {
            SCOPED_TRACE(std::string(c.Text) + (byEnter ? " and Enter" : " and leave"));
            LengthFieldSetup();
            ASSERT_TRUE(byEnter ? User->TypeAndEnter(IDC_LENGTH, c.Text) : User->TypeAndLeave(IDC_LENGTH, c.Text));
            EXPECT_EQ(Shown(), c.Shown);
            EXPECT_STREQ(Harness.Field.CommittedText, c.Shown);
            EXPECT_THAT(Harness.Posts, ElementsAre(Posted{WM_EDIT_COMMIT, IDC_LENGTH}));
        }
    }
}

TEST_F(Controls, NothingIsTakenOverWithoutAnEdit)
{
    LengthFieldSetup();
    ASSERT_TRUE(User->PressEnterIn(IDC_LENGTH));
    ASSERT_TRUE(User->FocusAndLeave(IDC_LENGTH));
    EXPECT_THAT(Harness.Posts, IsEmpty());

    // One edit, then leaving the field twice: one take-over.
    ASSERT_TRUE(User->TypeAndLeave(IDC_LENGTH, "77"));
    ASSERT_TRUE(User->FocusAndLeave(IDC_LENGTH));
    EXPECT_EQ(Commits(), 1u);
    // Typing back what is already taken over is no edit either.
    ASSERT_TRUE(User->TypeAndEnter(IDC_LENGTH, "77"));
    EXPECT_EQ(Commits(), 1u);
    // A value written by the program is taken as committed.
    Harness.Field.SetText("abc");
    ASSERT_TRUE(User->PressEnterIn(IDC_LENGTH));
    EXPECT_EQ(Shown(), "abc");
    EXPECT_EQ(Commits(), 1u);
}

// Hosts run the dialog through the dialog manager. The field asks it for Enter: the key press
// and the character the loop makes of it come to the field, which takes the value over, and
// neither goes on to the edit control's own handling nor becomes the dialog's OK command.
TEST_F(Controls, EnterUnderTheDialogManagerIsTheFieldsAlone)
{
    using platform::msg::Char;
    using platform::msg::KeyDown;
    LengthFieldSetup();
    ASSERT_TRUE(User->TypeAndEnter(IDC_LENGTH, "40"));
    EXPECT_THAT(Harness.Posts, ElementsAre(Posted{WM_EDIT_COMMIT, IDC_LENGTH}));
    EXPECT_EQ(Shown(), "40");
    EXPECT_THAT(Harness.Commands, IsEmpty());
    EXPECT_THAT(Harness.Field.Keys, ElementsAre(Key{KeyDown, platform::kKeyReturn}, Key{Char, platform::kKeyReturn}));
    EXPECT_THAT(Harness.BehindField.Keys, IsEmpty());
}

// Only Enter is asked for: Escape in the field stays the dialog's cancel command, and Tab moves
// the focus on, so that the value is taken over as the field loses it. Neither key reaches it.
TEST_F(Controls, EscapeAndTabInTheFieldKeepTheirMeaningInTheDialog)
{
    LengthFieldSetup();
    ASSERT_TRUE(User->TypeAndPress(IDC_LENGTH, "1", platform::kKeyEscape));
    EXPECT_THAT(Harness.Commands, ElementsAre(platform::kIdCancel));
    EXPECT_THAT(Harness.Posts, IsEmpty());

    ASSERT_TRUE(User->PressKeyIn(IDC_LENGTH, platform::kKeyTab));
    EXPECT_NE(platform::GetFocus(), Harness.Field.Handle());
    EXPECT_NE(platform::GetFocus(), nullptr);
    EXPECT_THAT(Harness.Posts, ElementsAre(Posted{WM_EDIT_COMMIT, IDC_LENGTH}));
    EXPECT_EQ(Shown(), "2");
    EXPECT_THAT(Harness.Commands, ElementsAre(platform::kIdCancel));
    EXPECT_THAT(Harness.Field.Keys, IsEmpty());
}

struct Normalised { double Min, Max; bool KeepDecimals; const char* Text; const char* Shown; };

TEST_F(Controls, TakenOverValuesAreNormalised)
{
    const Normalised cases[] = {
        // Every finite number passes the initial range; decimals follow the typed text.
        {-DBL_MAX, DBL_MAX, true, "3.14159", "3.14159"}, {-DBL_MAX, DBL_MAX, true, "2.", "2"},
        {-DBL_MAX, DBL_MAX, true, "007", "7"},           {-DBL_MAX, DBL_MAX, true, "1e3", "1000"},
        {-DBL_MAX, DBL_MAX, true, "-0.50", "-0.50"},     {-DBL_MAX, DBL_MAX, true, "  12", "12"},
        {-DBL_MAX, DBL_MAX, true, ".5", "0.5"},          {-DBL_MAX, DBL_MAX, true, "1e", "1"},
        {-DBL_MAX, DBL_MAX, true, "2.5x", "2.50"},
        // Only decimal numbers count: words and hexadecimal texts read as no number.
        {-DBL_MAX, DBL_MAX, true, "nan", "0"},           {-DBL_MAX, DBL_MAX, true, "inf", "0"},
        {-DBL_MAX, DBL_MAX, true, "0x1A", "0"},
        // The clamped value keeps the typed decimals; without KeepDecimals it is a whole number.
        {0, 10, true, "12.50", "10.00"},                 {0, 10, false, "12.50", "10"},
        {0, 10, false, "3.7", "4"},                      {0, 10, true, "-1.5", "0.0"},
        // Beyond the double range the clamp still holds.
        {0, 1000, true, "1e999", "1000"},                {-5, 5, true, "-1e999", "-5"},
    };
    for (const Normalised& c : cases) {
        SCOPED_TRACE(c.Text);
        Harness.Field.SetMinValue(c.Min);
        Harness.Field.SetMaxValue(c.Max);
        Harness.Field.KeepDecimals = c.KeepDecimals;
        Harness.Field.SetText("16");
        Harness.Posts.clear();
        ASSERT_TRUE(User->TypeAndEnter(IDC_LENGTH, c.Text));
        EXPECT_EQ(Shown(), c.Shown);
        EXPECT_EQ(Commits(), 1u);
    }
}

TEST_F(Controls, ProgramTextIsCutAtTheBufferSize)
{
    const std::string longText(3000, '7');
    Harness.Field.SetText(longText.c_str());
    EXPECT_EQ(std::string(Harness.Field.CommittedText), longText.substr(0, CEditExt::kTextSize - 1));
}

// The share of the bar's width left of the press, truncated.
TEST_F(Controls, BarPressPostsThePercentLeftOfIt)
{
    const platform::Rect client = Harness.Bar.ClientRect();
    const int width = client.Right - client.Left;
    ASSERT_GE(width, 150);
    Harness.Bar.SetRange(0, 100);
    Harness.Bar.SetPos(30);
    const struct { int X; platform::WParam Percent; } cases[] = {
        {0, 0}, {1, 0}, {width / 2, platform::WParam(width / 2 * 100 / width)}, {width - 1, 99},
        {width / 4, platform::WParam(width / 4 * 100 / width)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.X);
        Harness.Posts.clear();
        ASSERT_TRUE(User->PressMouse(IDC_POSITION_BAR, c.X));
        EXPECT_THAT(Harness.Posts, ElementsAre(Posted{WM_SEEK_PERCENT, c.Percent}));
        // The bar moves only when its parent answers the request.
        EXPECT_EQ(Harness.Bar.GetPos(), 30);
    }
}

// A dialog of one position bar, as wide as asked, recording what the bar posts.
class BarDialog : public platform::Dialog {
public:
    ProgressFile Bar;
    std::vector<Posted> Posts;

    platform::LResult WindowProc(uint32_t message, platform::WParam w, platform::LParam l) override
    {
        if (message == WM_SEEK_PERCENT)
            Posts.push_back({message, w});
        return platform::Dialog::WindowProc(message, w, l);
    }

protected:
    void DoDataExchange() override { Bar.SubclassDlgItem(IDC_POSITION_BAR, *this); }
};

// The percentage is the floating-point quotient, truncated: where it and the integer one differ
// (a 200-pixel bar pressed at x = 58 gives 28, as 0.29 is a little less in binary), the bar posts
// the floating-point one. Such a bar width is looked for, as dialog units become pixels by the font.
TEST(BarPercent, TheFloatingPointQuotientIsTruncated)
{
    namespace st = platform::style;
    for (int units = 100; units <= 260; ++units) {
        const platform::ControlTemplate bar[] = {
            {IDC_POSITION_BAR, platform::ControlKind::ProgressBar, "", 0, 0, units, 9, st::PbsSmooth | st::Child | st::Visible}};
        const platform::DialogTemplate tpl = {9000, units + 10, 20, st::Popup | st::SetFont, "", "MS Sans Serif", 8, 0x0410, bar, 1};
        BarDialog dialog;
        platform::ModuleStateGuard guard;
        ASSERT_TRUE(dialog.CreateModelessFromDescription(tpl, nullptr));
        const platform::Rect client = dialog.Bar.ClientRect();
        const int width = client.Right - client.Left;
        int differs = -1;
        for (int x = 1; x < width && differs < 0; ++x)
            if (int(double(x) / double(width) * 100.0) != x * 100 / width)
                differs = x;
        if (differs < 0) {
            dialog.Destroy();
            continue;
        }
        platform::ShowWindow(dialog.Handle(), true);
        refhost::DialogDriver user = testsupport::DialogUser(dialog.Handle());
        ASSERT_TRUE(user.PressMouse(IDC_POSITION_BAR, differs));
        EXPECT_THAT(dialog.Posts, ElementsAre(Posted{WM_SEEK_PERCENT, platform::WParam(int(double(differs) / width * 100.0))}))
            << "a bar of " << width << " pixels pressed at " << differs;
        EXPECT_NE(dialog.Posts.at(0).second, platform::WParam(differs * 100 / width));
        dialog.Destroy();
        return;
    }
    FAIL() << "no bar width where the two divisions differ";
}

} // namespace
