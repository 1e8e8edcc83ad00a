// Shows the plug-in's dialog the way a host shows it, in a state worth a picture, for
// scripts/screenshot-dialog: loads Tessaron.dll through its exports, chooses a raw file type,
// two channels and vector pins as a user would, sets a file through its parameter and lets the
// position bar show a play position. Writes the dialog's screen rectangle to the file named by
// its first argument, then keeps pumping the dialog until the file named by its second argument
// appears (or 30 seconds pass).

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ReferenceHost.h"
#include "dialog/DialogMessages.h"
#include "resource.h"
#include "support/DialogUser.h"

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: dialog_show <ready-file> <done-file>\n");
        return 2;
    }
    std::string error;
    auto module = refhost::Module::Load(refhost::Module::DefaultPath(), &error);
    if (!module) {
        std::fprintf(stderr, "dialog_show: %s\n", error.c_str());
        return 1;
    }
    auto host = refhost::Instance::Create(*module, {}, &error);
    if (!host) {
        std::fprintf(stderr, "dialog_show: %s\n", error.c_str());
        return 1;
    }
    host->RegisterParameters();
    HWND dialog = HWND(host->DialogWindow());
    SetWindowPos(dialog, nullptr, 24, 24, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ShowWindow(dialog, SW_SHOW);

    // A short stereo file of 16-bit samples to name in the title field.
    const std::filesystem::path sample = std::filesystem::temp_directory_path() / "drums-loop.i16";
    {
        std::vector<int16_t> samples(2 * 4096, 1000);
        std::FILE* file = std::fopen(sample.string().c_str(), "wb");
        if (file) {
            std::fwrite(samples.data(), sizeof(int16_t), samples.size(), file);
            std::fclose(file);
        }
    }
    refhost::DialogDriver user = testsupport::DialogUser(dialog);
    user.ChooseItem(IDC_TYPE_LIST, 2);    // Integer16
    user.ChooseItem(IDC_CHANNEL_LIST, 1); // 2 channels
    host->SetText(0, sample.string());
    user.ChooseItem(IDC_PIN_KIND, 1);     // Vector
    user.ChooseItem(IDC_DATA_TYPE, 3);    // Float 32bit
    user.TypeAndEnter(IDC_LENGTH, "64");
    user.Click(IDC_LOOP);
    PostMessageA(dialog, WM_SET_PROGRESS, 40, 0);
    host->PumpUI();
    RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);

    RECT r{};
    GetWindowRect(dialog, &r);
    if (std::FILE* ready = std::fopen(argv[1], "w")) {
        std::fprintf(ready, "%ldx%ld+%ld+%ld\n", r.right - r.left, r.bottom - r.top, r.left, r.top);
        std::fclose(ready);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!std::filesystem::exists(argv[2]) && std::chrono::steady_clock::now() < deadline) {
        host->PumpUI();
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    host->Unload();
    std::filesystem::remove(sample);
    return 0;
}
