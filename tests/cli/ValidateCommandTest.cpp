// tessaron-host validate, run as a user runs it: the executable itself, which the validator starts
// again for its checks. It passes the plug-in and names the rule a broken module breaks.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "HelperProcess.h"
#include "support/ScratchDir.h"

using ::testing::HasSubstr;

namespace {

#ifdef _WIN32
const std::string kHost = "tessaron-host.exe";
const std::string kBroken = "validate_broken_write_past_count.dll";
#else
const std::string kHost = "tessaron-host";
const std::string kBroken = "libvalidate_broken_write_past_count.so";
#endif

TEST(ValidateCommand, PassesThePlugInAndNamesTheRuleABrokenModuleBreaks)
{
    {
        outputtest::HelperProcess host(kHost, {"--json", "validate", "--strictness", "1", "--only", "load", "--only", "process"});
        const std::string out = host.Read(size_t(1) << 20);
        EXPECT_EQ(host.Wait(), 0) << out;
        EXPECT_THAT(out, HasSubstr("\"passed\":true"));
        EXPECT_THAT(out, HasSubstr("\"name\":\"process\""));
    }
    {
        outputtest::HelperProcess host(kHost, {"validate", testsupport::HostDirectory() + "/" + kBroken, "--strictness", "1",
                                               "--only", "process", "-q"});
        const std::string out = host.Read(size_t(1) << 20);
        EXPECT_EQ(host.Wait(), 3) << out;
        EXPECT_THAT(out, HasSubstr("FAIL  process"));
        EXPECT_THAT(out, HasSubstr("wrote 1 element past Count on pin 0"));
    }
}

} // namespace
