#pragma once

// The output tests' helper process (OutputHelper.cpp), started with its standard output on a pipe
// the test reads or on a file the test opened, on both builds.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Spawn.h"

namespace outputtest {

class HelperProcess {
public:
    // Standard output on a pipe.
    explicit HelperProcess(const std::vector<std::string>& args);
    // Another program built beside the tests (its file name, ".exe" included on win32), standard
    // output on a pipe, and standard error too when `errorsToPipe`.
    HelperProcess(const std::string& program, const std::vector<std::string>& args, bool errorsToPipe = false);
    // Standard output on `path`, opened for writing at its end (for appending when `append`).
    HelperProcess(const std::vector<std::string>& args, const std::string& path, bool append);
    // Another program, standard output on a pipe and standard error into the file `errorPath`
    // (made anew), for what the program says.
    struct ErrorTo {
        std::string Path;
    };
    HelperProcess(const std::string& program, const std::vector<std::string>& args, const ErrorTo& error);
    ~HelperProcess(); // ends a helper still running
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    bool Started() const { return Child != nullptr; }
    // From the pipe: `count` bytes (fewer at its end), or everything up to its end.
    std::string Read(size_t count);
    std::vector<uint8_t> ReadToEnd();
    // Closes our end of the pipe: the helper's next write finds no reader.
    void CloseReadEnd();
    // Writes through the helper's standard output file, after the helper's own bytes.
    bool WriteToOutputFile(const std::string& text);

    // Waits for the end: the exit code, or (natively) 1000 + the signal that ended it.
    int Wait();
    bool Running();
    // Natively: sends `number`.
    void Signal(int number);

private:
    void Start(const std::vector<std::string>& args, refhost::spawn::Stream output);

    std::string Program;       // the file name beside the tests
    std::string ErrorPath;     // "" = standard error as the test's
    bool ErrorsToPipe = false; // standard error into the output's pipe

    std::unique_ptr<refhost::spawn::Process> Child;       // null when it could not be started
    refhost::spawn::Handle OutputFile = refhost::spawn::kNoHandle; // the file on its standard output
};

} // namespace outputtest
