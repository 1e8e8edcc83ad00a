// The validator against modules that each break one rule: every one fails, in the check that
// owns the rule, with the rule named; the module that breaks nothing passes, and so does the
// product at the highest strictness.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "ReferenceHost.h"
#include "Validate.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

std::string BesideTheTests(const std::string& rule)
{
    const std::string product = refhost::Module::DefaultPath();
    const std::string folder = product.substr(0, product.find_last_of("/\\") + 1);
#if defined(_WIN32)
    return folder + "validate_broken_" + rule + ".dll";
#else
    return folder + "libvalidate_broken_" + rule + ".so";
#endif
}

struct Outcome {
    int Status = -1;
    std::string Text;
};

Outcome Validate(const std::string& module, int strictness, int timeoutMs = 0, bool json = false)
{
    refhost::validate::Options options;
    options.ModulePath = module;
    options.Strictness = strictness;
    options.Seed = 20240611;
    options.Quiet = true;
    options.Json = json;
    options.OperationTimeoutMs = timeoutMs;
    std::ostringstream out, err;
    Outcome outcome;
    outcome.Status = refhost::validate::Run(options, out, err);
    outcome.Text = out.str();
    return outcome;
}

struct Broken {
    const char* Rule;    // the module's BREAK_ definition
    const char* Check;   // the check that owns the rule
    const char* Finding; // what its reason says
    int TimeoutMs = 0;
};

const Broken kBroken[] = {
    {"write_past_count", "process", "Process wrote 1 element past Count on pin 0"},
    {"lock_held_on_return", "parameter-fuzz", "HOST_LOCK still held (depth 1) when SetParameter returned"},
    {"unbalanced_unlock", "process", "HOST_UNLOCK without a matching HOST_LOCK"},
    {"wrong_effect", "table", "HOST_IS_RUNNING from an effect other than this instance's"},
    {"stray_effect", "table", "a callback carried an effect pointer that is no effect LoadEffect returned (1 such callbacks, the last HOST_IS_RUNNING)"},
    {"unterminated_text", "registration", "on label without a terminator in its 280 bytes"},
    {"list_out_of_range", "registration", "list entry 2 (\"Hard\") stands for 3, out of range for a list of 3"},
    {"settings_drift", "settings", "the settings do not survive a restore into a fresh instance: chunk 2 differs"},
    {"crash_on_damage", "damaged-settings", "the module crashed"},
#if !defined(_WIN32)
    {"allocate_in_process", "allocation", "Process allocated"},
#else
    {"wrong_pops", "table", "slot 17 (Reserved3) removed 16 bytes of arguments, not its 12"},
#endif
    {"hang", "table", "hung: slot 18 (SaveSettings) did not return within 2", 2000},
};

class BrokenModules : public ::testing::TestWithParam<Broken> {};

TEST_P(BrokenModules, FailWithTheRuleNamedInItsCheck)
{
    const Broken& broken = GetParam();
    const Outcome outcome = Validate(BesideTheTests(broken.Rule), 1, broken.TimeoutMs);
    EXPECT_EQ(outcome.Status, 1) << outcome.Text;
    // The check's line: "FAIL  <check> (<ms> ms): <reason>".
    const size_t line = outcome.Text.find(std::string("FAIL  ") + broken.Check + " (");
    ASSERT_NE(line, std::string::npos) << outcome.Text;
    const std::string reason = outcome.Text.substr(line, outcome.Text.find('\n', line) - line);
    EXPECT_THAT(reason, HasSubstr(broken.Finding)) << outcome.Text;
}

INSTANTIATE_TEST_SUITE_P(Rules, BrokenModules, ::testing::ValuesIn(kBroken),
                         [](const ::testing::TestParamInfo<Broken>& info) { return std::string(info.param.Rule); });

TEST(Validator, AModuleThatBreaksNothingPassesAndTheReportReplaysItsSeed)
{
    const Outcome text = Validate(BesideTheTests("none"), 3);
    EXPECT_EQ(text.Status, 0) << text.Text;
    EXPECT_THAT(text.Text, HasSubstr("--seed 20240611"));
    EXPECT_THAT(text.Text, Not(HasSubstr("FAIL")));

    const Outcome json = Validate(BesideTheTests("none"), 1, 0, true);
    EXPECT_EQ(json.Status, 0) << json.Text;
    EXPECT_THAT(json.Text, HasSubstr("\"seed\":20240611,\"passed\":true,\"checks\":[{\"name\":\"load\",\"passed\":true"));
    EXPECT_THAT(json.Text, HasSubstr("\"block_cost\":{\"pin\":"));
    // Only its pin changes hold the host's lock: the longest hold is reported with where it came.
    EXPECT_THAT(json.Text, HasSubstr("\"lock_hold\":{\"longest_ns\":"));
    EXPECT_THAT(json.Text, HasSubstr("\"operation\":\"PinFormatChanged\""));
    // The module has no dialog: that check cannot run, and says so.
    EXPECT_THAT(json.Text, HasSubstr("{\"name\":\"dialog-fuzz\",\"passed\":true,\"skipped\":true,\"reason\":\"the module has no dialog window\""));
}

TEST(Validator, AModuleThatCannotBeLoadedFailsEveryCheckWithTheLoadersReason)
{
    const Outcome outcome = Validate(BesideTheTests("no_such_rule"), 1);
    EXPECT_EQ(outcome.Status, 1);
    EXPECT_THAT(outcome.Text, HasSubstr("FAIL  load"));
    EXPECT_THAT(outcome.Text, HasSubstr("the module does not load"));
}

TEST(Validator, TheProductPassesAtTheHighestStrictness)
{
    const Outcome outcome = Validate(refhost::Module::DefaultPath(), 10);
    EXPECT_EQ(outcome.Status, 0) << outcome.Text;
}

} // namespace

int main(int argc, char** argv)
{
    if (const int status = refhost::validate::RunChildIfAsked(argc, argv); status >= 0)
        return status;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
