#pragma once

// The system's headers for the Win32 backend, with the character-set macros that share names
// with the framework's functions taken away: the backend calls the ...A functions by name.

#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
#include <mmsystem.h>

#undef SendMessage
#undef PostMessage
#undef GetWindowText
#undef SetWindowText
#undef MessageBox
#undef GetOpenFileName
#undef GetFileTitle
#undef CreateDialog
