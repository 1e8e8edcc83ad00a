#pragma once

#include <cstdint>

// A dialog template described as data. The Win32 backend creates dialogs from the module's
// compiled resource of the same id; the headless backend builds its controls from this
// description; a test compares the two so that they cannot drift.
namespace platform {

enum class ControlKind {
    PushButton,  // "BUTTON", BS_PUSHBUTTON
    AutoCheckBox,// "BUTTON", BS_AUTOCHECKBOX (with BS_PUSHLIKE: drawn as a push button)
    ProgressBar, // "msctls_progress32"
    StaticText,  // "STATIC"
    ListBox,     // "LISTBOX"
    DropDownList,// "COMBOBOX", CBS_DROPDOWNLIST
    Edit,        // "EDIT"
};

// Window styles (the window system's values).
namespace style {
constexpr uint32_t Popup       = 0x80000000; // WS_POPUP
constexpr uint32_t Child       = 0x40000000; // WS_CHILD
constexpr uint32_t Visible     = 0x10000000; // WS_VISIBLE
constexpr uint32_t Disabled    = 0x08000000; // WS_DISABLED
constexpr uint32_t Caption     = 0x00C00000; // WS_CAPTION
constexpr uint32_t Border      = 0x00800000; // WS_BORDER
constexpr uint32_t VScroll     = 0x00200000; // WS_VSCROLL
constexpr uint32_t SysMenu     = 0x00080000; // WS_SYSMENU
constexpr uint32_t Group       = 0x00020000; // WS_GROUP
constexpr uint32_t TabStop     = 0x00010000; // WS_TABSTOP
constexpr uint32_t ModalFrame  = 0x00000080; // DS_MODALFRAME
constexpr uint32_t SetFont     = 0x00000040; // DS_SETFONT
// Buttons
constexpr uint32_t PushButton  = 0x00000000; // BS_PUSHBUTTON
constexpr uint32_t AutoCheckBox = 0x00000003; // BS_AUTOCHECKBOX
constexpr uint32_t PushLike    = 0x00001000; // BS_PUSHLIKE
// Progress bar
constexpr uint32_t PbsSmooth   = 0x00000001; // PBS_SMOOTH
// Static
constexpr uint32_t SsLeft      = 0x00000000; // SS_LEFT
// List box
constexpr uint32_t LbsNotify   = 0x00000001; // LBS_NOTIFY
constexpr uint32_t LbsSort     = 0x00000002; // LBS_SORT
constexpr uint32_t LbsNoIntegralHeight = 0x00000100; // LBS_NOINTEGRALHEIGHT
// Combo box
constexpr uint32_t CbsDropDownList = 0x00000003; // CBS_DROPDOWNLIST
constexpr uint32_t CbsSort     = 0x00000100; // CBS_SORT
// Edit
constexpr uint32_t EsRight     = 0x00000002; // ES_RIGHT
constexpr uint32_t EsAutoHScroll = 0x00000080; // ES_AUTOHSCROLL
constexpr uint32_t EsNumber    = 0x00002000; // ES_NUMBER
} // namespace style

struct ControlTemplate {
    int         Id;     // -1 for labels
    ControlKind Kind;
    const char* Text;
    int X, Y, Width, Height; // dialog units
    uint32_t    Style;  // the full style word, kind bits included (WS_CHILD and WS_VISIBLE too)
};

struct DialogTemplate {
    int         Id;
    int         Width, Height; // dialog units
    uint32_t    Style;
    const char* Caption;
    const char* FontName;
    int         FontPointSize;
    uint16_t    Language; // primary and sub-language, as LANGUAGE in a resource script
    const ControlTemplate* Controls;
    int         ControlCount;
};

} // namespace platform
