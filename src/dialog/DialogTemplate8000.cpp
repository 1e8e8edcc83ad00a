/*
 * Holds the control dialog's window and controls as constant data, with no code that runs.
 * DialogPlug::Create hands the template to CreateModeless, and DoDataExchange then binds controls
 * by the ids given here, so an id must stay the same in both places. The template refers to the
 * control table, which therefore has static storage.
 */
#include "dialog/DialogTemplate8000.h"

#include "resource.h"

namespace {
using platform::ControlKind;
namespace st = platform::style;

// The status list spells out Child without Visible instead of using this, so it starts hidden
// although its rectangle overlaps the title and the position bar.
constexpr uint32_t kChildVisible = st::Child | st::Visible;

// Numbers are x, y, width and height in dialog units; the type list ends at 160 + 64 = 224,
// leaving 7 of the 231 units as margin. The type list must stay unsorted because its item index is
// the file-type code. The channel list may sort, since "1" to "8" keep their order. Labels share
// one id, so none can be looked up by it.
const platform::ControlTemplate kControls[] = {
    {IDC_LOAD_FILE,    ControlKind::PushButton,   "Load File ...", 83, 7, 44, 16,  st::PushButton | kChildVisible | st::TabStop},
    {IDC_LOOP,         ControlKind::AutoCheckBox, "Loop",          136, 35, 29, 8, st::AutoCheckBox | kChildVisible | st::TabStop},
    {IDC_POSITION_BAR, ControlKind::ProgressBar,  "",              7, 63, 217, 9,  st::PbsSmooth | kChildVisible},
    {IDC_FILE_TITLE,   ControlKind::StaticText,   "",              8, 50, 216, 9,  st::SsLeft | kChildVisible | st::Group},
    {IDC_STATUS_LIST,  ControlKind::ListBox,      "",              0, 55, 68, 23,
     st::LbsSort | st::LbsNotify | st::LbsNoIntegralHeight | st::Child | st::Border | st::VScroll | st::TabStop},
    {IDC_REWIND,       ControlKind::PushButton,   "|<",            83, 30, 13, 12, st::PushButton | kChildVisible | st::TabStop},
    {IDC_TO_END,       ControlKind::PushButton,   ">|",            114, 30, 13, 12, st::PushButton | kChildVisible | st::TabStop},
    {IDC_PAUSE,        ControlKind::AutoCheckBox, "| |",           98, 30, 13, 12, st::AutoCheckBox | st::PushLike | kChildVisible | st::TabStop},
    {IDC_CHANNEL_LIST, ControlKind::DropDownList, "",              190, 20, 33, 168, st::CbsDropDownList | st::CbsSort | kChildVisible | st::VScroll | st::TabStop},
    {IDC_TYPE_LIST,    ControlKind::DropDownList, "",              160, 7, 64, 137, st::CbsDropDownList | kChildVisible | st::VScroll | st::TabStop},
    {IDC_LABEL,        ControlKind::StaticText,   "Type:",         136, 10, 20, 8, st::SsLeft | kChildVisible},
    {IDC_LABEL,        ControlKind::StaticText,   "Num. Channel:", 136, 23, 47, 11, st::SsLeft | kChildVisible},
    {IDC_PIN_KIND,     ControlKind::DropDownList, "",              7, 7, 65, 137,  st::CbsDropDownList | st::CbsSort | kChildVisible | st::VScroll | st::TabStop},
    {IDC_DATA_TYPE,    ControlKind::DropDownList, "",              7, 21, 65, 96,  st::CbsDropDownList | st::CbsSort | kChildVisible | st::VScroll | st::TabStop},
    {IDC_LENGTH,       ControlKind::Edit,         "",              35, 35, 37, 12,
     st::EsRight | st::EsAutoHScroll | st::EsNumber | kChildVisible | st::Border | st::TabStop},
    {IDC_LABEL,        ControlKind::StaticText,   "Length:",       7, 37, 23, 8,   st::SsLeft | kChildVisible},
    {IDC_ADJUST_BITS,  ControlKind::AutoCheckBox, "Adjust Bits",   177, 35, 45, 10, st::AutoCheckBox | kChildVisible | st::TabStop},
};
} // namespace

// Without the Visible style the window is created hidden. Dialog units derive from the font, so
// another face or size rescales the whole layout.
const platform::DialogTemplate kTessaronDialogTemplate = {
    IDD_TESSARON_DIALOG,
    231, 79,
    // A FONT line in the resource script sets DS_SETFONT; the description says so too.
    st::ModalFrame | st::SetFont | st::Popup | st::Caption | st::SysMenu,
    "Finestra di dialogo",
    "MS Sans Serif", 8,
    0x0410, // Italian (Italy)
    kControls,
    int(sizeof(kControls) / sizeof(kControls[0])),
};
