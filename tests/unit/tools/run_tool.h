// Runs a built tool program in a folder and collects its exit code and output.
#pragma once
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include "show_writer.h"
#include "test_files.h"

struct Outcome {
    int Exit = -1;
    std::string Out, Err;
};

// A shell word in single quotes.
inline std::string ShellQuote(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

inline std::string ReadText(const std::string& path)
{
    const std::vector<uint8_t> bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// The bytes of a show file made from `spec`; a spec the writer refuses fails the test.
inline std::vector<uint8_t> Built(const ShowSpec& spec)
{
    std::string error;
    std::vector<uint8_t> bytes = BuildShowFile(spec, &error);
    EXPECT_FALSE(bytes.empty()) << error;
    return bytes;
}

// Runs KV_TOOLS_DIR/<tool> with `folder` as its working folder; `environment` ("NAME=value ...",
// already quoted) goes before the command. Standard output and error land in files of `logs`.
inline Outcome RunTool(const std::string& folder, const ScratchFolder& logs, const std::string& tool,
                       const std::vector<std::string>& args, const std::string& environment = "")
{
    std::string command = "cd " + ShellQuote(folder) + " && " + environment + " " +
                          ShellQuote(std::string(KV_TOOLS_DIR) + "/" + tool);
    for (const std::string& arg : args)
        command += " " + ShellQuote(arg);
    const std::string out = logs.Path("out.txt"), err = logs.Path("err.txt");
    command += " >" + ShellQuote(out) + " 2>" + ShellQuote(err);
    const int status = std::system(command.c_str());
    Outcome outcome;
    outcome.Exit = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.Out = ReadText(out);
    outcome.Err = ReadText(err);
    return outcome;
}
