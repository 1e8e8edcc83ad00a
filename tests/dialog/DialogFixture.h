#pragma once

// An effect linked into the test, hosted by the reference host, with its dialog shown so that
// a user can act on it; helpers to read the controls and what the host was told.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/PlugIn.h"
#include "resource.h"
#include "support/InProcessModule.h"
#include "support/UserActions.h"

namespace dialogtest {

class DialogFixture : public ::testing::Test {
protected:
    void Load(int32_t sampleFormat = HOST_SAMPLES_16BIT, int32_t blockLength = 256)
    {
        User.reset();
        Host.reset();
        Module = InProcessModule();
        refhost::Settings settings;
        settings.SampleFormat = sampleFormat;
        settings.BlockLength = blockLength;
        Host = refhost::Instance::Create(*Module, settings);
        ASSERT_TRUE(Host);
        platform::ShowWindow(Host->DialogWindow(), true);
        User = std::make_unique<testsupport::UserActions>(Host->DialogWindow());
    }

    void TearDown() override
    {
        if (Host) {
            if (Host->Running())
                Host->Stop();
            EXPECT_THAT(Host->Violations(), ::testing::IsEmpty());
            EXPECT_EQ(Host->TotalLockDepth(), 0);
        }
        User.reset();
        Host.reset();
        Module.reset();
    }

    PlugIn& Effect() { return AsPlugIn(*Host); }
    DialogPlug& Dialog() { return Effect().Dialog; }
    testsupport::UserActions& Act() { return *User; }

    // ---- Controls ----
    platform::WindowHandle Control(int id) { return platform::GetDlgItem(Host->DialogWindow(), id); }
    bool Enabled(int id) { return platform::IsWindowEnabled(Control(id)); }
    int Checked(int id) { return int(platform::SendMessage(Control(id), platform::msg::BmGetCheck)); }
    int Selected(int id) { return int(platform::SendMessage(Control(id), platform::msg::CbGetCurSel)); }
    std::string Text(int id)
    {
        char text[2048] = {};
        platform::GetWindowText(Control(id), text, sizeof text);
        return text;
    }
    std::vector<std::string> Items(int id)
    {
        std::vector<std::string> items;
        const int count = int(platform::SendMessage(Control(id), platform::msg::CbGetCount));
        for (int i = 0; i < count; ++i) {
            char text[256] = {};
            platform::SendMessage(Control(id), platform::msg::CbGetLbText, platform::WParam(i), platform::LParam(text));
            items.push_back(text);
        }
        return items;
    }
    std::vector<std::string> StatusLines()
    {
        std::vector<std::string> lines;
        const platform::ListBox& list = Dialog().StatusList;
        for (int i = 0; i < list.GetCount(); ++i) {
            char text[256] = {};
            list.GetItemText(i, text);
            lines.push_back(text);
        }
        return lines;
    }
    int BarPosition() { return Dialog().PositionBar.GetPos(); }

    // ---- What the host was told since the last ClearTrace ----
    std::vector<int32_t> Changed()
    {
        std::vector<int32_t> ids;
        for (const refhost::TraceEntry& e : Host->TraceOf(HOST_PARAM_CHANGED))
            ids.push_back(e.Index);
        return ids;
    }
    std::vector<std::pair<int32_t, int>> States()
    {
        std::vector<std::pair<int32_t, int>> states;
        for (const refhost::TraceEntry& e : Host->TraceOf(HOST_PARAM_STATE))
            if (e.Param)
                states.emplace_back(e.Param->Id, int(e.Param->Enabled));
        return states;
    }
    // Opcodes of the trace, leaving out the questions the plug-in asks freely.
    std::vector<int32_t> Actions()
    {
        std::vector<int32_t> opcodes;
        for (const refhost::TraceEntry& e : Host->Trace()) {
            switch (e.Opcode) {
            case HOST_NUM_OUTPUTS: case HOST_GET_PIN_FORMAT: case HOST_GET_BLOCK_LENGTH:
            case HOST_GET_SAMPLE_FORMAT: case HOST_IS_RUNNING: case HOST_NUM_INPUTS:
                break;
            default:
                opcodes.push_back(e.Opcode);
            }
        }
        return opcodes;
    }
    // Every host call with `opcode` came while the plug-in held the lock / did not hold it.
    bool AllUnderLock(int32_t opcode)
    {
        for (const refhost::TraceEntry& e : Host->TraceOf(opcode))
            if (e.LockDepth < 1)
                return false;
        return true;
    }
    bool NoneUnderLock(int32_t opcode)
    {
        for (const refhost::TraceEntry& e : Host->TraceOf(opcode))
            if (e.LockDepth != 0)
                return false;
        return true;
    }

    std::unique_ptr<refhost::Module> Module;
    std::unique_ptr<refhost::Instance> Host;
    std::unique_ptr<testsupport::UserActions> User;
};

} // namespace dialogtest
