// The numeric edit control: takes a typed number over on Enter or focus loss.

#include "dialog/EditExt.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dialog/DialogMessages.h"

namespace {

// Copies at most kTextSize - 1 characters, cutting longer texts there.
void CopyCut(char (&target)[CEditExt::kTextSize], const char* text)
{
    size_t length = 0;
    while (length < CEditExt::kTextSize - 1 && text[length])
        ++length;
    std::memmove(target, text, length);
    target[length] = 0;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The number a text begins with, read as decimal: blanks, a sign, digits with an optional
// point and fraction, an optional exponent; 0 when the text does not begin with a number.
// Only that form is handed to the conversion, so words such as "nan" or "inf" and hexadecimal
// texts read as no number on every target alike.
double LeadingDecimal(const char* text)
{
    const char* p = text;
    while (IsBlank(*p))
        ++p;
    const char* start = p;
    if (*p == '+' || *p == '-')
        ++p;
    const char* mantissa = p;
    while (IsDigit(*p))
        ++p;
    bool digits = p != mantissa;
    if (*p == '.') {
        ++p;
        const char* fraction = p;
        while (IsDigit(*p))
            ++p;
        digits = digits || p != fraction;
    }
    if (!digits)
        return 0.0;
    if (*p == 'e' || *p == 'E') {
        const char* exponent = p + 1;
        if (*exponent == '+' || *exponent == '-')
            ++exponent;
        if (IsDigit(*exponent)) {
            p = exponent;
            while (IsDigit(*p))
                ++p;
        }
    }
    char number[CEditExt::kTextSize];
    const size_t length = size_t(p - start);
    std::memcpy(number, start, length);
    number[length] = 0;
    // Beyond the double range the conversion answers an infinity, which the clamp then catches.
    return std::strtod(number, nullptr);
}

} // namespace

// Any thread: the window's own thread does the work.
void CEditExt::SetText(const char* text)
{
    if (!Handle()) {
        CopyCut(CommittedText, text ? text : "");
        return;
    }
    Send(kSetCommittedText, 0, platform::LParam(text ? text : ""));
}

// Window thread: Enter or focus loss.
void CEditExt::CommitValue()
{
    char shown[kTextSize] = {};
    GetText(shown, kTextSize);
    if (std::strcmp(shown, CommittedText) == 0)
        return;
    CopyCut(CommittedText, shown);

    // A typed point keeps its decimals when the value is written back.
    const char* point = std::strchr(CommittedText, '.');
    const int decimals = point ? int(std::strlen(CommittedText) - size_t(point - CommittedText) - 1) : 0;

    double value = LeadingDecimal(CommittedText);
    if (value > MaxValue)
        value = MaxValue;
    if (value < MinValue)
        value = MinValue;

    if (point && KeepDecimals) {
        char format[32];
        std::snprintf(format, sizeof format, "%%1.%df", decimals);
        std::snprintf(CommittedText, kTextSize, format, value);
    } else {
        std::snprintf(CommittedText, kTextSize, "%1.f", value);
    }

    // The control may show the text otherwise than it was given; keep what it shows.
    platform::Edit::SetText(CommittedText);
    GetText(CommittedText, kTextSize);

    platform::PostMessage(Parent(), WM_EDIT_COMMIT, platform::WParam(ControlId()), 0);
}

// Window thread. Enter is ours before the edit control's own handling sees it.
platform::LResult CEditExt::WindowProc(uint32_t message, platform::WParam w, platform::LParam l)
{
    switch (message) {
    case platform::msg::GetDlgCode: {
        // Hosts run the dialog through the dialog manager, which makes Enter the dialog's OK
        // command unless the focused control asks for it. Only Enter is asked for, so that Tab
        // and Escape keep their meaning in the dialog.
        const platform::LResult code = Default(message, w, l);
        return platform::DialogCodeQueryIsFor(l, platform::kKeyReturn) ? code | platform::dlgc::WantMessage : code;
    }
    case platform::msg::KeyDown:
        if (w == platform::WParam(platform::kKeyReturn)) {
            CommitValue();
            return 0;
        }
        break;
    case platform::msg::Char:
        if (w == platform::WParam(platform::kKeyReturn))
            return 0;
        break;
    case platform::msg::KillFocus: {
        const platform::LResult result = Default(message, w, l);
        CommitValue();
        return result;
    }
    case kSetCommittedText:
        CopyCut(CommittedText, reinterpret_cast<const char*>(l));
        platform::Edit::SetText(CommittedText);
        return 0;
    case platform::msg::Create: {
        // Only a control created through this class; a dialog that attaches one sets its own limit.
        const platform::LResult result = Default(message, w, l);
        if (result == -1)
            return -1;
        LimitText(kTextSize);
        return result;
    }
    default:
        break;
    }
    return Default(message, w, l);
}
