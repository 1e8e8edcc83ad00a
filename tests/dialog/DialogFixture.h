#pragma once

// The dialog tests' effect: hosted in-process with its dialog shown so that a user can act on it,
// and not yet registered (the registration is what some tests look at).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/PlugIn.h"
#include "resource.h"
#include "support/HostedEffect.h"

namespace dialogtest {

class DialogFixture : public ::testing::Test, public testsupport::HostedEffect {
protected:
    void Load(int32_t sampleFormat = HOST_SAMPLES_16BIT, int32_t blockLength = 256)
    {
        refhost::Settings settings;
        settings.SampleFormat = sampleFormat;
        settings.BlockLength = blockLength;
        HostedEffect::Load(settings, true, false);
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
};

} // namespace dialogtest
