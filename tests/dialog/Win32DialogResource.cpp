// Raw Win32 access to the dialog resource and the windows made from it (test support only).

#include "Win32DialogResource.h"

#include <windows.h>

#include <cstring>

namespace dialogtest {

namespace {

// A reader over the resource's bytes that never reads past their end.
class Reader {
public:
    Reader(const uint8_t* bytes, size_t size) : Bytes(bytes), Size(size) {}

    // A failed read leaves both the value and the offset as they were. The bytes are copied with
    // memcpy because nothing here guarantees that they are aligned for the type.
    bool Word(uint16_t& value)
    {
        if (Offset + 2 > Size)
            return false;
        std::memcpy(&value, Bytes + Offset, 2);
        Offset += 2;
        return true;
    }
    bool Dword(uint32_t& value)
    {
        if (Offset + 4 > Size)
            return false;
        std::memcpy(&value, Bytes + Offset, 4);
        Offset += 4;
        return true;
    }
    // Coordinates are signed 16-bit values, so 0xFFFF is read as -1 and not as 65535.
    bool Short(int& value)
    {
        uint16_t word;
        if (!Word(word))
            return false;
        value = int16_t(word);
        return true;
    }
    // A zero-terminated UTF-16 text of ASCII characters.
    bool Text(std::string& text)
    {
        text.clear();
        for (uint16_t c; Word(c);) {
            if (c == 0)
                return true;
            // A character beyond ASCII fails the whole text, as does running out of bytes before
            // the zero; the text then holds only what came before.
            if (c > 0x7F)
                return false;
            text.push_back(char(c));
        }
        return false;
    }
    // A text or an ordinal (0xFFFF followed by a number); 0 alone is "none".
    bool TextOrOrdinal(std::string& text, uint16_t& ordinal)
    {
        ordinal = 0;
        text.clear();
        uint16_t first;
        if (!Word(first))
            return false;
        if (first == 0)
            return true;
        if (first == 0xFFFF)
            return Word(ordinal);
        // The word just read was already the first character, so step back and let Text read it
        // again with the rest.
        Offset -= 2;
        return Text(text);
    }
    // Rounds up to a multiple of four counted from the start of the resource: 50 becomes 52, and
    // 52 stays. The result may lie past the end, which the next read then reports.
    void AlignDword() { Offset = (Offset + 3) & ~size_t(3); }
    bool Skip(size_t bytes)
    {
        if (Offset + bytes > Size)
            return false;
        Offset += bytes;
        return true;
    }

private:
    const uint8_t* Bytes;
    size_t Size;
    size_t Offset = 0;
};

// Templates name the system's own classes by atom. Any other atom keeps its number in decimal, so
// 0x86 gives "atom 134".
std::string PredefinedClass(uint16_t atom)
{
    switch (atom) {
    case 0x80: return "Button";
    case 0x81: return "Edit";
    case 0x82: return "Static";
    case 0x83: return "ListBox";
    case 0x84: return "ScrollBar";
    case 0x85: return "ComboBox";
    default:   return "atom " + std::to_string(atom);
    }
}

// Called once for each language; TRUE keeps the enumeration going, so the list ends up complete.
BOOL CALLBACK CollectLanguage(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR param)
{
    reinterpret_cast<std::vector<uint16_t>*>(param)->push_back(language);
    return TRUE;
}

// TRUE for WM_INITDIALOG lets the system set the default focus; FALSE leaves every other message
// to the dialog manager.
INT_PTR CALLBACK PlainDialogProc(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

PixelRect FromRect(const RECT& r) { return PixelRect{int(r.left), int(r.top), int(r.right), int(r.bottom)}; }

} // namespace

bool ReadDialogResource(void* module, int id, ResourceDialog& dialog, std::string& error)
{
    HMODULE handle = module ? HMODULE(module) : GetModuleHandleA(nullptr);
    // Start from empty, so that a reused object keeps no languages or controls from an earlier
    // read. After a failure it may hold the parts read so far.
    dialog = ResourceDialog{};
    EnumResourceLanguagesA(handle, MAKEINTRESOURCEA(5) /* RT_DIALOG */, MAKEINTRESOURCEA(id), CollectLanguage,
                           LONG_PTR(&dialog.Languages));
    if (dialog.Languages.empty()) {
        error = "no dialog resource " + std::to_string(id);
        return false;
    }
    // Only the first language enumerated is parsed; the others are merely listed.
    HRSRC info = FindResourceExA(handle, MAKEINTRESOURCEA(5), MAKEINTRESOURCEA(id), dialog.Languages.front());
    HGLOBAL loaded = info ? LoadResource(handle, info) : nullptr;
    const auto* bytes = loaded ? static_cast<const uint8_t*>(LockResource(loaded)) : nullptr;
    if (!bytes) {
        error = "dialog resource cannot be loaded";
        return false;
    }
    Reader in(bytes, SizeofResource(handle, info));

    uint16_t count = 0, ordinal = 0;
    std::string menu, className;
    // The reads follow the template's byte order, with the control count between the extended
    // style and the position, so they cannot be rearranged.
    if (!in.Dword(dialog.Style) || !in.Dword(dialog.ExStyle) || !in.Word(count) || !in.Short(dialog.X) ||
        !in.Short(dialog.Y) || !in.Short(dialog.Width) || !in.Short(dialog.Height)) {
        error = "dialog header cut short";
        return false;
    }
    // An extended template starts with the words 1 and 0xFFFF, which read as one little-endian
    // number give this value in place of a style.
    if (dialog.Style == 0xFFFF0001u) {
        error = "extended dialog templates are not expected here";
        return false;
    }
    // The menu and the window class are read only to get past them to the caption; neither is
    // kept.
    if (!in.TextOrOrdinal(menu, ordinal) || !in.TextOrOrdinal(className, ordinal) || !in.Text(dialog.Caption)) {
        error = "dialog texts cut short";
        return false;
    }
    // The point size and face name are in the bytes only when this style bit is set. Reading them
    // without it would swallow the start of the first control.
    if (dialog.Style & DS_SETFONT) {
        uint16_t points = 0;
        if (!in.Word(points) || !in.Text(dialog.FontName)) {
            error = "dialog font cut short";
            return false;
        }
        dialog.FontPointSize = points;
    }
    for (uint16_t i = 0; i < count; ++i) {
        ResourceControl control;
        uint16_t controlId = 0, classAtom = 0, textOrdinal = 0, extra = 0;
        // Every control starts on a four-byte boundary, while the text or creation data before it
        // can end off one.
        in.AlignDword();
        if (!in.Dword(control.Style) || !in.Dword(control.ExStyle) || !in.Short(control.X) || !in.Short(control.Y) ||
            !in.Short(control.Width) || !in.Short(control.Height) || !in.Word(controlId) ||
            !in.TextOrOrdinal(control.ClassName, classAtom) || !in.TextOrOrdinal(control.Text, textOrdinal) ||
            !in.Word(extra) || !in.Skip(extra)) {
            error = "control " + std::to_string(i) + " cut short";
            return false;
        }
        // Sign extension turns the id 0xFFFF into -1, the usual id of static controls;
        // ReadLiveDialog converts ids the same way, so the two can be compared.
        control.Id = int16_t(controlId);
        if (classAtom)
            control.ClassName = PredefinedClass(classAtom);
        dialog.Controls.push_back(control);
    }
    return true;
}

std::string WindowClassName(void* window)
{
    // Zeroed, so a failed call gives an empty name; a name over 63 characters is cut.
    char name[64] = {};
    GetClassNameA(HWND(window), name, sizeof name);
    return name;
}

bool ReadLiveDialog(void* module, int id, const ResourceDialog& resource, LiveDialog& live, std::string& error)
{
    HMODULE handle = module ? HMODULE(module) : GetModuleHandleA(nullptr);
    // Creates a modeless dialog, so the call returns with the window still there to be read, and
    // no message loop is needed.
    HWND dialog = CreateDialogParamA(handle, MAKEINTRESOURCEA(id), nullptr, PlainDialogProc, 0);
    if (!dialog) {
        error = "CreateDialogParamA failed: " + std::to_string(GetLastError());
        return false;
    }
    live = LiveDialog{};
    live.Style = uint32_t(GetWindowLongA(dialog, GWL_STYLE));
    char text[256] = {};
    GetWindowTextA(dialog, text, sizeof text);
    live.Caption = text;
    // A null answer means the dialog uses the system font, and FontFace stays empty. The font is
    // only borrowed, so it is not deleted here.
    if (HFONT font = HFONT(SendMessageA(dialog, WM_GETFONT, 0, 0))) {
        LOGFONTA description{};
        GetObjectA(font, sizeof description, &description);
        live.FontFace = description.lfFaceName;
    }
    RECT client{};
    GetClientRect(dialog, &client);
    live.ClientWidth = client.right - client.left;
    live.ClientHeight = client.bottom - client.top;
    RECT mapped{0, 0, resource.Width, resource.Height};
    // The conversion from dialog units depends on the dialog's font, which is why it needs the
    // live window.
    MapDialogRect(dialog, &mapped);
    live.ClientFromTemplate = FromRect(mapped);

    size_t index = 0;
    // Children are paired with the template's controls purely by position, which relies on the
    // windows standing in the order the template lists them.
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT), ++index) {
        LiveControl control;
        control.Id = int16_t(uint16_t(GetDlgCtrlID(child)));
        control.ClassName = WindowClassName(child);
        GetWindowTextA(child, text, sizeof text);
        control.Text = text;
        control.Style = uint32_t(GetWindowLongA(child, GWL_STYLE));
        control.ExStyle = uint32_t(GetWindowLongA(child, GWL_EXSTYLE));
        // Reads the control's own style bit; IsWindowVisible would also depend on whether the
        // dialog is shown.
        control.Visible = (control.Style & WS_VISIBLE) != 0;
        RECT placed{};
        GetWindowRect(child, &placed);
        // The rectangle is converted from screen to client coordinates as two points, its top left
        // and bottom right corners.
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&placed), 2);
        control.Placed = FromRect(placed);
        if (index < resource.Controls.size()) {
            const ResourceControl& tpl = resource.Controls[index];
            // The system maps the place and the size apart, as CreateWindow takes them.
            RECT place{tpl.X, tpl.Y, tpl.Width, tpl.Height};
            MapDialogRect(dialog, &place);
            // Here right and bottom hold the mapped width and height, so they are added to the
            // corner. Rounding makes this differ from mapping the far edge: at 6 pixels per 4
            // units, x 1 and width 1 give 2 + 2 = 4, but 2 units mapped at once give 3.
            control.FromTemplate = PixelRect{int(place.left), int(place.top), int(place.left + place.right),
                                             int(place.top + place.bottom)};
        }
        if (control.ClassName == "ComboBox") {
            RECT dropped{};
            SendMessageA(child, CB_GETDROPPEDCONTROLRECT, 0, LPARAM(&dropped));
            MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&dropped), 2);
            control.Dropped = FromRect(dropped);
        }
        live.Controls.push_back(control);
    }
    // Takes the child windows with it, so everything must have been copied out by now.
    DestroyWindow(dialog);
    return true;
}

} // namespace dialogtest
