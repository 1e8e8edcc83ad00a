/*
 * Describes the test dialog as constant data and hands it out by reference. A table of controls
 * feeds the dialog's template, which points to the table and takes its count from it, so a row
 * added there needs no other change here. Nothing is created here: that is left to whoever takes
 * the template.
 */
#include "TestTemplate.h"

namespace platformtest {

namespace {
using platform::ControlKind;
namespace st = platform::style;
constexpr uint32_t kShown = st::Child | st::Visible;

// A drop-down list's height includes its opened list: the sorted combo spans 4 to 84, over the
// list box at 20, yet closed it shows only its top line. The hidden label alone goes without
// kShown, as it must lack Visible.
const platform::ControlTemplate kControls[] = {
    {kSortedCombo,    ControlKind::DropDownList, "",        4, 4, 60, 80,   st::CbsDropDownList | st::CbsSort | kShown | st::VScroll | st::TabStop},
    {kPlainCombo,     ControlKind::DropDownList, "",        70, 4, 60, 80,  st::CbsDropDownList | kShown | st::VScroll | st::TabStop},
    {kSortedList,     ControlKind::ListBox,      "",        4, 20, 60, 30,  st::LbsSort | st::LbsNotify | kShown | st::Border | st::VScroll | st::TabStop},
    {kCheckBox,       ControlKind::AutoCheckBox, "Check",   70, 20, 40, 10, st::AutoCheckBox | kShown | st::TabStop},
    {kButton,         ControlKind::PushButton,   "Press",   70, 32, 40, 14, st::PushButton | kShown | st::TabStop},
    {kEdit,           ControlKind::Edit,         "start",   4, 54, 60, 12,  st::EsAutoHScroll | kShown | st::Border | st::TabStop},
    {kNumberEdit,     ControlKind::Edit,         "",        70, 54, 40, 12, st::EsRight | st::EsAutoHScroll | st::EsNumber | kShown | st::Border | st::TabStop},
    {kProgress,       ControlKind::ProgressBar,  "",        4, 70, 200, 9,  st::PbsSmooth | kShown},
    {kLabel,          ControlKind::StaticText,   "Label",   4, 82, 40, 8,   st::SsLeft | kShown},
    {kDisabledButton, ControlKind::PushButton,   "Off",     120, 32, 30, 14, st::PushButton | kShown | st::Disabled | st::TabStop},
    {kHiddenLabel,    ControlKind::StaticText,   "Hidden",  120, 82, 40, 8, st::SsLeft | st::Child},
};

// The controls must fit in 210 by 94: the progress bar ends at 4 + 200 = 204, the labels at 82 + 8
// = 90.
const platform::DialogTemplate kTemplate = {
    7001, 210, 94,
    st::ModalFrame | st::SetFont | st::Popup | st::Caption | st::SysMenu,
    "Platform test", "MS Sans Serif", 8, 0x0409,
    kControls, int(sizeof(kControls) / sizeof(kControls[0])),
};
} // namespace

const platform::DialogTemplate& TestDialogTemplate()
{
    return kTemplate;
}

} // namespace platformtest
