// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in program for tests that start one: it follows the steps written beside it (in its
// own path + ".steps"), one a line, so that the same stand-in serves every system. A step may
// start with "?WORD " (only when some argument is WORD) or "!WORD " (only when none is).
//   args FILE        every argument, each followed by a NUL
//   lines FILE       every argument, each followed by a line break
//   pid FILE         this process's id
//   env NAME FILE    the variable's value, or "unset", and a line break
//   touch FILE       creates an empty file
//   wait-for FILE    waits until FILE exists, at most 12 s
//   copy-output FILE copies FILE to the path of every -sOutputFile= argument
//   echo-input       answers every line of standard input with "got LINE", then prints "tail"
//   print TEXT       prints TEXT and a line break (buffered: it goes out with what follows)
//   print-x N        prints N letters x and a line break, buffered the same way
//   note-last FILE   adds the file name of the last argument and a line break to FILE
//   note-pid FILE    adds this process's id and a line break to FILE
//   sleep SECONDS
//   run-gs           runs the real Ghostscript with these arguments and ends with its exit code
//   relay-gs [NAME [ONCE]]
//                    as run-gs, with this program's standard input and output passed on to it
//                    and back. With NAME, Ghostscript is killed when $TMPDIR/NAME appears (the
//                    file is then removed); with ONCE too, only when the file ONCE is not there
//                    yet (it is made then): later, $TMPDIR/go-on is made instead.
//   relay-helper PROGRAM MODE
//                    runs PROGRAM (a fork helper) with these arguments, standard input passed on
//                    as it comes, its first line (the ready line) passed back as it is and every
//                    later one as MODE says: garble (each given as "what?"), mute (none passed
//                    back), cut (the first one's id and the code 1 without a line break, and
//                    this program ends there) or pass (each passed back as it is)
//   work-folder PREFIX FILE
//                    makes a private working folder as the program makes one, named with PREFIX,
//                    puts a file in it and writes its path and a line break to FILE; it lasts until
//                    this program ends
//   run FILE         runs the program FILE and ends with its exit code
//   exit CODE        ends here with this code (without one: 0)
#include "platform/CommandLine.h"
#include "platform/Files.h"
#include "platform/Names.h"
#include "platform/Process.h"
#include "platform/WorkFolder.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <windows.h>
#define VELLORA_GETPID _getpid
#define VELLORA_READ _read
#else
#include <unistd.h>
#define VELLORA_GETPID getpid
#define VELLORA_READ read
#endif

namespace {

std::filesystem::path FsPath(const std::string& utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

void Put(const std::string& file, const std::string& bytes)
{
    std::ofstream out(FsPath(file), std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string Read(const std::string& file)
{
    std::ifstream in(FsPath(file), std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// A variable of the environment in UTF-8, as the program that started this one set it.
bool Variable(const std::string& name, std::string& value)
{
#ifdef _WIN32
    wchar_t wide[32767];
    std::wstring wideName(name.begin(), name.end());   // the tests' names are ASCII
    const DWORD n = GetEnvironmentVariableW(wideName.c_str(), wide, 32767);
    if (n == 0 || n >= 32767)
        return false;
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
    value.assign(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(n), value.data(), size, nullptr, nullptr);
    return true;
#else
    const char* text = std::getenv(name.c_str());
    if (text)
        value = text;
    return text != nullptr;
#endif
}

bool Applies(std::string& step, const std::vector<std::string>& args)
{
    if (step.empty() || (step[0] != '?' && step[0] != '!'))
        return true;
    const size_t blank = step.find(' ');
    const std::string word = step.substr(1, blank - 1);
    bool present = false;
    for (const auto& a : args)
        present = present || a == word;
    const bool wanted = step[0] == '?';
    step = blank == std::string::npos ? std::string() : step.substr(blank + 1);
    return present == wanted;
}

void Add(const std::string& file, const std::string& bytes)
{
    std::ofstream out(FsPath(file), std::ios::binary | std::ios::app);
    out << bytes;
}

std::vector<std::string> GsWords(const std::vector<std::string>& args)
{
#ifdef _WIN32
    std::vector<std::string> words = {"gswin32c.exe"};
#else
    std::vector<std::string> words = {"/usr/bin/gs"};
#endif
    words.insert(words.end(), args.begin(), args.end());
    return words;
}

// Whether the watched file has appeared and Ghostscript is to die for it.
bool KillNow(const std::string& watched, const std::string& once)
{
    if (watched.empty() || !platform::PathExists(watched))
        return false;
    if (once.empty()) {
        std::filesystem::remove(FsPath(watched));
        return true;
    }
    if (platform::PathExists(once)) {
        const std::string folder = platform::ExtractFilePath(watched);
        Put(folder + "go-on", "");
        return false;
    }
    Put(once, "");
    return true;
}

// The relayed program's input, touched under this lock only.
std::mutex input;

// Standard input passed on to child as it comes (each read takes what is there); the thread may
// still wait on it at the end.
void PassInputOn(platform::Process& child)
{
    std::thread([&child] {
        char buffer[4096];
        for (int n; (n = VELLORA_READ(0, buffer, sizeof buffer)) > 0;) {
            const std::lock_guard<std::mutex> hold(input);
            if (!child.WriteInput(std::string(buffer, static_cast<size_t>(n))))
                break;
        }
        const std::lock_guard<std::mutex> hold(input);
        child.CloseInput();
    }).detach();
}

int RelayGs(const std::vector<std::string>& args, const std::string& rest)
{
    std::string tmp, name = rest.substr(0, rest.find(' ')), once;
    if (rest.find(' ') != std::string::npos)
        once = rest.substr(rest.find(' ') + 1);
    const std::string watched = !name.empty() && Variable("TMPDIR", tmp) ? tmp + platform::PathDelim + name : "";
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    platform::Process gs;
    platform::LaunchOptions options;
    options.arguments = GsWords(args);
    options.pipeInput = options.pipeOutput = true;
    if (!gs.Start(options))
        return 127;
    PassInputOn(gs);
    bool watching = !watched.empty();
    for (std::string line;;) {
        const platform::Process::ReadStatus status = gs.ReadLine(line, 20);
        if (status == platform::Process::ReadStatus::Closed)
            break;
        if (status == platform::Process::ReadStatus::Line) {
            std::fwrite(line.data(), 1, line.size(), stdout);
            std::fputc('\n', stdout);
            std::fflush(stdout);
        }
        if (watching && platform::PathExists(watched)) {
            watching = false;
            if (KillNow(watched, once)) {
                const std::lock_guard<std::mutex> hold(input);
                gs.End(0);
            }
        }
    }
    const std::lock_guard<std::mutex> hold(input);
    const int code = gs.Wait();
    std::fflush(stdout);
    std::_Exit(code);
}

int RelayHelper(const std::vector<std::string>& args, const std::string& rest)
{
    const size_t blank = rest.rfind(' ');
    const std::string program = rest.substr(0, blank), mode = rest.substr(blank + 1);
    platform::Process helper;
    platform::LaunchOptions options;
    options.arguments = {program};
    options.arguments.insert(options.arguments.end(), args.begin(), args.end());
    options.pipeInput = options.pipeOutput = true;
    if (!helper.Start(options))
        return 127;
    PassInputOn(helper);
    bool ready = false;
    for (std::string line;;) {
        const platform::Process::ReadStatus status = helper.ReadLine(line, 20);
        if (status == platform::Process::ReadStatus::Closed)
            break;
        if (status != platform::Process::ReadStatus::Line)
            continue;
        if (!ready || mode == "garble" || mode == "pass")
            std::fputs(((ready ? std::string("what?") : line) + "\n").c_str(), stdout);
        if (ready && mode == "cut") {
            std::fputs((line.substr(0, line.find(' ')) + " 1").c_str(), stdout);
            std::fflush(stdout);
            std::_Exit(0);
        }
        std::fflush(stdout);
        ready = true;
    }
    const std::lock_guard<std::mutex> hold(input);
    const int code = helper.Wait();
    std::_Exit(code);
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args = platform::CommandLineWords(argc, argv);
    args.erase(args.begin());
    std::istringstream steps(Read(platform::ExecutablePath() + ".steps"));
    std::unique_ptr<platform::WorkFolder> workFolder;
    for (std::string step; std::getline(steps, step);) {
        if (!Applies(step, args))
            continue;
        const size_t blank = step.find(' ');
        const std::string verb = step.substr(0, blank);
        const std::string rest = blank == std::string::npos ? std::string() : step.substr(blank + 1);
        if (verb == "args" || verb == "lines") {
            std::string text;
            for (const auto& a : args)
                text += a + (verb == "args" ? '\0' : '\n');
            Put(rest, text);
        } else if (verb == "pid") {
            Put(rest, std::to_string(VELLORA_GETPID()) + "\n");
        } else if (verb == "env") {
            const size_t gap = rest.find(' ');
            std::string value;
            Put(rest.substr(gap + 1), (Variable(rest.substr(0, gap), value) ? value : std::string("unset")) + "\n");
        } else if (verb == "touch") {
            Put(rest, "");
        } else if (verb == "wait-for") {
            for (int i = 0; i < 600 && !platform::PathExists(rest); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } else if (verb == "copy-output") {
            for (const auto& a : args)
                if (a.rfind("-sOutputFile=", 0) == 0)
                    Put(a.substr(13), Read(rest));
        } else if (verb == "echo-input") {
            for (std::string line; std::getline(std::cin, line);)
                std::cout << "got " << line << std::endl;
            std::cout << "tail" << std::flush;
        } else if (verb == "print") {
            std::cout << rest << '\n';   // written out with what follows, at the latest at the end
        } else if (verb == "print-x") {
            std::cout << std::string(static_cast<size_t>(std::atol(rest.c_str())), 'x') << '\n';
        } else if (verb == "note-last") {
            Add(rest, (args.empty() ? std::string() : platform::ExtractFileName(args.back())) + "\n");
        } else if (verb == "note-pid") {
            Add(rest, std::to_string(VELLORA_GETPID()) + "\n");
        } else if (verb == "sleep") {
            std::this_thread::sleep_for(std::chrono::seconds(std::atoi(rest.c_str())));
        } else if (verb == "run-gs") {
            return platform::RunProcess(GsWords(args));
        } else if (verb == "relay-gs") {
            return RelayGs(args, rest);
        } else if (verb == "relay-helper") {
            return RelayHelper(args, rest);
        } else if (verb == "work-folder") {
            const size_t gap = rest.find(' ');
            workFolder = std::make_unique<platform::WorkFolder>(rest.substr(0, gap));
            Put(workFolder->Path() + platform::PathDelim + "fig.eps", "%!PS\n");
            Put(rest.substr(gap + 1), workFolder->Path() + "\n");
        } else if (verb == "run") {
            return platform::RunProcess({rest});
        } else if (verb == "exit") {
            return std::atoi(rest.c_str());
        }
    }
    return 0;
}
