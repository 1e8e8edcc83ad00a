#pragma once

// Exports that construct the effect straight from tessaron_core, linked into the test
// executable, so that a test can host an effect with refhost::Module::InProcess and still look
// at its PlugIn members:
//
//     auto module = InProcessModule();
//     auto host = refhost::Instance::Create(*module);
//     PlugIn& plugIn = AsPlugIn(*host);
//
// CMake: add `tessaron_inprocess` to the test's LIBS (it brings tessaron_core and
// tessaron_refhost). On win32 the dialog comes from the executable's own resources, so add
// ${TESSARON_TEST_RESOURCES} to the test's SOURCES.

#include <memory>

#include "host/Effect.h"
#include "ReferenceHost.h"

class PlugIn;

KaEffect* TESSARON_STDCALL InProcessLoadEffect(HostCallback host, uint32_t loadArg2, uint32_t loadArg3);
void      TESSARON_STDCALL InProcessGetInfo(char* name, int32_t* value, EffectInfo* info);
int32_t   TESSARON_STDCALL InProcessUnLoad(KaEffect* effect);

// A module made of the three functions above.
std::unique_ptr<refhost::Module> InProcessModule();

// The effect of an instance hosted from InProcessModule().
PlugIn& AsPlugIn(refhost::Instance& host);
