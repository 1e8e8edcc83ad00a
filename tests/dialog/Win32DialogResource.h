#pragma once

// Raw Win32 views of the control dialog for the win32 tests: the compiled dialog resource as
// its bytes describe it, and the live windows the system creates from it. Kept apart from
// <windows.h> so that test files can include it next to the plug-in's headers.

#include <cstdint>
#include <string>
#include <vector>

namespace dialogtest {

struct ResourceControl {
    int         Id = 0;
    std::string ClassName;  // "Button", "Edit", "Static", "ListBox", "ComboBox" or the class text
    std::string Text;
    int X = 0, Y = 0, Width = 0, Height = 0; // dialog units
    uint32_t    Style = 0;
    uint32_t    ExStyle = 0;
};

struct ResourceDialog {
    uint32_t    Style = 0;
    uint32_t    ExStyle = 0;
    int X = 0, Y = 0, Width = 0, Height = 0;
    std::string Caption;
    std::string FontName;
    int         FontPointSize = 0;
    std::vector<uint16_t> Languages; // every language the module has this dialog in
    std::vector<ResourceControl> Controls;
};

// Parses dialog `id` of `module` (a module handle; null: the executable). False, with a reason
// in `error`, when it is missing or its bytes do not hold up.
bool ReadDialogResource(void* module, int id, ResourceDialog& dialog, std::string& error);

struct PixelRect { int Left = 0, Top = 0, Right = 0, Bottom = 0; };

struct LiveControl {
    int         Id = 0;
    std::string ClassName;
    std::string Text;
    uint32_t    Style = 0;
    uint32_t    ExStyle = 0;
    bool        Visible = false;      // its own visible style
    PixelRect   Placed;               // window rectangle in the dialog's client coordinates
    PixelRect   FromTemplate;         // the template's place and size, each mapped with MapDialogRect
    PixelRect   Dropped;              // combo boxes: the dropped-down rectangle, same coordinates
};

struct LiveDialog {
    uint32_t    Style = 0;
    std::string Caption;
    std::string FontFace;             // face name of the font the dialog uses
    int         ClientWidth = 0, ClientHeight = 0;
    PixelRect   ClientFromTemplate;   // (0, 0, width, height) of the template, mapped
    std::vector<LiveControl> Controls; // in the order of the child windows, which is the tab order
};

// Creates dialog `id` of `module` with a plain dialog procedure (not the plug-in's), reads it
// and destroys it again. Needs a display.
bool ReadLiveDialog(void* module, int id, const ResourceDialog& resource, LiveDialog& live, std::string& error);

// Window class name of a window (GetClassNameA).
std::string WindowClassName(void* window);

} // namespace dialogtest
