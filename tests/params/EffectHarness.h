#pragma once

// The parameter tests' effect: hosted in-process with its parameters registered.

#include "support/HostedEffect.h"

namespace paramtest {

using testsupport::MakePinFormat;

class Harness : public testsupport::HostedEffect {
public:
    // `shown`: the host shows the dialog, for tests that act as the user.
    explicit Harness(const refhost::Settings& settings = {}, bool shown = false) { Load(settings, shown, true); }
};

} // namespace paramtest
