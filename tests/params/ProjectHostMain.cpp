// A small host program for the project tests: it saves a project with one sample, or loads one
// and reports what the effect restored. Its own directory is the host directory, so a test can
// copy it elsewhere, move it with its samples, and load the project again.
//
//     params-project-host save <project> <sample.i16> <report>
//     params-project-host load <project> <report>
//     params-project-host hostdir <report>

#include <cstdio>
#include <fstream>
#include <string>

#include "ReferenceHost.h"
#include "host/PlugIn.h"
#include "support/InProcessModule.h"

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "hostdir" && argc == 3) {
        // The host directory as the settings see it: at most 260 characters asked for.
        char directory[261] = {};
        PlugIn::GetHostDirectory(directory, sizeof directory);
        std::ofstream report(argv[2], std::ios::trunc);
        report << "HostDirectory=" << directory << "\n";
        return 0;
    }
    if (!((command == "save" && argc == 5) || (command == "load" && argc == 4))) {
        std::fprintf(stderr, "usage: params-project-host save <project> <sample> <report> | load <project> <report>"
                             " | hostdir <report>\n");
        return 2;
    }
    auto module = InProcessModule();
    auto host = refhost::Instance::Create(*module);
    if (!host)
        return 3;
    host->RegisterParameters();
    PlugIn& effect = AsPlugIn(*host);
    std::string error;
    bool done;
    if (command == "save") {
        host->SetInt(6, Integer16);
        host->SetInt(7, 1);
        host->SetText(0, argv[3]);
        host->SetByte(1, 1);
        done = host->SaveProjectFile(argv[2], &error);
    } else {
        done = host->LoadProjectFile(argv[2], &error);
    }
    std::ofstream report(argv[argc - 1], std::ios::trunc);
    report << "Done=" << (done ? 1 : 0) << "\n"
           << "Error=" << error << "\n"
           << "FilePath=" << effect.FilePath << "\n"
           << "SelType=" << effect.SelType << "\n"
           << "ChannelPins=" << host->PinCount() - 1 << "\n"
           << "Loop=" << int(effect.Loop) << "\n"
           << "Violations=" << host->Violations().size() << "\n";
    host->Unload();
    return done ? 0 : 1;
}
