/* Ids of the control dialog's template and its controls; shared by the resource script and
   the code, so plain defines only. */
#pragma once

#define IDD_TESSARON_DIALOG 8000

#define IDC_LOAD_FILE     8000
#define IDC_LOOP          8002
#define IDC_POSITION_BAR  8003
#define IDC_FILE_TITLE    8004
#define IDC_STATUS_LIST   8005
#define IDC_REWIND        8006
#define IDC_TO_END        8007
#define IDC_PAUSE         8010
#define IDC_ADJUST_BITS   8012
#define IDC_CHANNEL_LIST  7004
#define IDC_TYPE_LIST     7008
#define IDC_PIN_KIND      4002
#define IDC_DATA_TYPE     4003
#define IDC_LENGTH        4004
#define IDC_LABEL         (-1)
