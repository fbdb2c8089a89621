#pragma once

// Runs another program for a test, from an argument vector and never through a shell, as the
// wizard itself starts programs. A test that needs a shell's pipes or loops names the shell:
// {"sh", "-c", script}.

#include <string>
#include <utility>
#include <vector>

namespace fl::test {

struct RunResult {
    // The exit status, or -1 when the program could not be started or a signal ended it.
    int status = -1;
    // What it wrote to its standard output, and to its standard error unless that is dropped.
    std::string output;
};

struct RunOptions {
    RunOptions(std::string inFolder = {}, std::vector<std::string> withEnvironment = {}, bool withErrorOutput = true)
        : folder(std::move(inFolder))
        , environment(std::move(withEnvironment))
        , errorOutputToo(withErrorOutput)
    {
    }

    // The working directory; empty: this process's.
    std::string folder;
    // NAME=value pairs set for the program on top of this process's environment.
    std::vector<std::string> environment;
    // Off: the error output goes nowhere, for programs whose output is data.
    bool errorOutputToo = true;
};

// Starts argv[0] (looked up on PATH when it holds no '/') with argv and waits until it ends. Its
// input is empty.
RunResult runProgram(const std::vector<std::string>& argv, const RunOptions& options = {});

} // namespace fl::test
