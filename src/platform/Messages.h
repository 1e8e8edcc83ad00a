#pragma once

#include <cstdint>

// Window messages, notification codes and styles the plug-in and its tests use, with the values
// of the real window system. Named without the system's macros so that this header never
// clashes with <windows.h>.
namespace platform {

using WParam  = uintptr_t;
using LParam  = intptr_t;
using LResult = intptr_t;

namespace msg {
constexpr uint32_t Create        = 0x0001;
constexpr uint32_t Destroy       = 0x0002;
constexpr uint32_t SetFocus      = 0x0007;
constexpr uint32_t KillFocus     = 0x0008;
constexpr uint32_t SetText       = 0x000C;
constexpr uint32_t GetText       = 0x000D;
constexpr uint32_t GetTextLength = 0x000E;
constexpr uint32_t Enable        = 0x000A;
constexpr uint32_t Close         = 0x0010;
constexpr uint32_t ShowWindow    = 0x0018;
constexpr uint32_t NcDestroy     = 0x0082;
constexpr uint32_t GetDlgCode    = 0x0087;
constexpr uint32_t KeyDown       = 0x0100;
constexpr uint32_t Char          = 0x0102;
constexpr uint32_t InitDialog    = 0x0110;
constexpr uint32_t Command       = 0x0111;
constexpr uint32_t LButtonDown   = 0x0201;
constexpr uint32_t LButtonUp     = 0x0202;
constexpr uint32_t MouseWheel    = 0x020A;
constexpr uint32_t App           = 0x8000;

// Edit
constexpr uint32_t EmGetSel      = 0x00B0;
constexpr uint32_t EmSetSel      = 0x00B1;
constexpr uint32_t EmLimitText   = 0x00C5;
constexpr uint32_t EmGetLimitText = 0x00D5;
// Button
constexpr uint32_t BmGetCheck    = 0x00F0;
constexpr uint32_t BmSetCheck    = 0x00F1;
constexpr uint32_t BmClick       = 0x00F5;
// Combo box
constexpr uint32_t CbAddString    = 0x0143;
constexpr uint32_t CbDeleteString = 0x0144;
constexpr uint32_t CbGetCount     = 0x0146;
constexpr uint32_t CbGetCurSel    = 0x0147;
constexpr uint32_t CbGetLbText    = 0x0148;
constexpr uint32_t CbGetLbTextLen = 0x0149;
constexpr uint32_t CbInsertString = 0x014A;
constexpr uint32_t CbResetContent = 0x014B;
constexpr uint32_t CbFindString   = 0x014C;
constexpr uint32_t CbSetCurSel    = 0x014E;
constexpr uint32_t CbGetItemData  = 0x0150;
constexpr uint32_t CbSetItemData  = 0x0151;
// List box
constexpr uint32_t LbAddString    = 0x0180;
constexpr uint32_t LbInsertString = 0x0181;
constexpr uint32_t LbDeleteString = 0x0182;
constexpr uint32_t LbResetContent = 0x0184;
constexpr uint32_t LbSetCurSel    = 0x0186;
constexpr uint32_t LbGetCurSel    = 0x0188;
constexpr uint32_t LbGetText      = 0x0189;
constexpr uint32_t LbGetTextLen   = 0x018A;
constexpr uint32_t LbGetCount     = 0x018B;
constexpr uint32_t LbGetItemData  = 0x0199;
constexpr uint32_t LbSetItemData  = 0x019A;
// Progress bar
constexpr uint32_t PbmSetRange    = 0x0401;
constexpr uint32_t PbmSetPos      = 0x0402;
constexpr uint32_t PbmSetRange32  = 0x0406;
constexpr uint32_t PbmGetRange    = 0x0407;
constexpr uint32_t PbmGetPos      = 0x0408;
} // namespace msg

// Notification codes in the high word of a command's wParam.
namespace notify {
constexpr int ButtonClicked  = 0; // BN_CLICKED
constexpr int SelChange      = 1; // CBN_SELCHANGE and LBN_SELCHANGE
constexpr int ComboSetFocus  = 3; // CBN_SETFOCUS
constexpr int ComboKillFocus = 4; // CBN_KILLFOCUS
constexpr int ListSetFocus   = 4; // LBN_SETFOCUS (list boxes that notify)
constexpr int ListKillFocus  = 5; // LBN_KILLFOCUS
constexpr int EditSetFocus   = 0x0100; // EN_SETFOCUS
constexpr int EditKillFocus  = 0x0200; // EN_KILLFOCUS
constexpr int EditChange     = 0x0300; // EN_CHANGE
constexpr int EditUpdate     = 0x0400; // EN_UPDATE
constexpr int EditMaxText    = 0x0501; // EN_MAXTEXT
} // namespace notify

// What a control answers to WM_GETDLGCODE: the keys it handles itself, and what it is to the
// dialog manager.
namespace dlgc {
constexpr LResult WantArrows      = 0x0001; // DLGC_WANTARROWS
constexpr LResult WantTab         = 0x0002; // DLGC_WANTTAB
constexpr LResult WantMessage     = 0x0004; // DLGC_WANTMESSAGE (DLGC_WANTALLKEYS): this key is the control's
constexpr LResult HasSetSel       = 0x0008; // DLGC_HASSETSEL: takes EM_SETSEL
constexpr LResult DefPushButton   = 0x0010; // DLGC_DEFPUSHBUTTON
constexpr LResult UndefPushButton = 0x0020; // DLGC_UNDEFPUSHBUTTON
constexpr LResult WantChars       = 0x0080; // DLGC_WANTCHARS
constexpr LResult Static          = 0x0100; // DLGC_STATIC
constexpr LResult Button          = 0x2000; // DLGC_BUTTON
} // namespace dlgc

// Results of the list controls.
constexpr int kListError = -1; // CB_ERR / LB_ERR: also "no selection"

// Command ids of the dialog's own buttons.
constexpr int kIdOk     = 1;
constexpr int kIdCancel = 2;

// Keys whose character (WM_CHAR) is their key code.
constexpr int kKeyBack   = 8;  // VK_BACK
constexpr int kKeyTab    = 9;  // VK_TAB
constexpr int kKeyReturn = 13; // VK_RETURN
constexpr int kKeyEscape = 27; // VK_ESCAPE

constexpr WParam MakeCommandWParam(int id, int code)
{
    return (WParam(uint16_t(code)) << 16) | WParam(uint16_t(id));
}
constexpr LParam MakePointLParam(int x, int y)
{
    return LParam(uint32_t(uint16_t(int16_t(x))) | (uint32_t(uint16_t(int16_t(y))) << 16));
}

} // namespace platform
