// SPDX-License-Identifier: GPL-3.0-or-later
// The machine the tests run on, seen from a Windows test program: under Wine, the Linux machine
// whose programs (pdfinfo, mount) the checks use, reached through Wine's own bridge.
#include "tests/support/Servers.h"
#include "tests/support/TempDir.h"

#include "platform/Files.h"
#include "platform/Process.h"

#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace testutil {

namespace {

std::wstring Wide(const std::string& utf8)
{
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}

std::string Utf8(const std::wstring& wide)
{
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), n, nullptr, nullptr);
    return text;
}

constexpr int kShellLimitSeconds = 300;
constexpr int kShellStarts = 3;
constexpr int kShellStartSeconds = 10;

}  // namespace

bool UnderWine()
{
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

std::string HostPath(const std::string& path)
{
    using UnixName = char*(CDECL*)(const wchar_t*);
    const auto unixName = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!unixName)
        return path;
    char* name = unixName(Wide(path).c_str());
    if (!name)
        return path;
    const std::string result = name;
    HeapFree(GetProcessHeap(), 0, name);
    return result;
}

std::string Shell(const std::string& command, int* exitCode)
{
    if (exitCode)
        *exitCode = -1;
    if (!UnderWine())
        return {};
    // A Linux program started from here runs on its own: Wine's wait returns at once and its
    // output does not reach a pipe. So the command writes its output and, last, its exit code
    // into files, and those are waited for.
    TempDir dir;
    const std::string out = HostPath(dir / "out"), status = HostPath(dir / "status");
    const std::string started = HostPath(dir / "started");
    WriteFile(dir / "run.sh", "PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin\n: > " +
                                  ShellWord(started) + "\ncd /\n( " + command + "\n) > " + ShellWord(out) +
                                  "\necho $? > " + ShellWord(status + ".new") + "\nmv " + ShellWord(status + ".new") +
                                  " " + ShellWord(status) + "\n");
    // Now and then Wine does not start a program when many start at once: the script notes its
    // start, and is started again when it has not within a few seconds.
    for (int attempt = 0; attempt < kShellStarts && !platform::PathExists(dir / "started"); ++attempt) {
        platform::RunProcess({"Z:\\bin\\sh", HostPath(dir / "run.sh")});
        const auto launched = std::chrono::steady_clock::now();
        while (!platform::PathExists(dir / "started") &&
               std::chrono::steady_clock::now() - launched < std::chrono::seconds(kShellStartSeconds))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const auto start = std::chrono::steady_clock::now();
    while (!platform::PathExists(dir / "status")) {
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(kShellLimitSeconds))
            throw std::runtime_error("the Linux side did not finish: " + command);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (exitCode)
        *exitCode = std::atoi(ReadFile(dir / "status").c_str());
    return ReadFile(dir / "out");
}

void SetEnvironment(const std::string& name, const char* value)
{
    // Through the C runtime, which keeps the system's environment in step, so that Qt (which
    // reads the runtime's copy) and started programs (the system's) both see it. An empty
    // value removes a variable here.
    _wputenv_s(Wide(name).c_str(), value ? Wide(value).c_str() : L"");
}

bool HeldOpen(const std::string& path)
{
    // An open without sharing fails while any other handle is open, whatever it shares.
    const HANDLE h = CreateFileW(Wide(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                 nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        return false;
    }
    return GetLastError() == ERROR_SHARING_VIOLATION;
}

bool ProcessAlive(int pid)
{
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (!process)
        return false;
    const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
}

void KillProcess(int pid)
{
    const HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid));
    if (process) {
        TerminateProcess(process, 9);
        CloseHandle(process);
    }
}

namespace {
DWORD_PTR g_processorsBefore = 0;
}  // namespace

bool KeepToProcessors(int count)
{
    DWORD_PTR now = 0, system = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &now, &system))
        return false;
    DWORD_PTR kept = 0;
    int taken = 0;
    for (DWORD_PTR bit = 1; bit != 0 && taken < count; bit <<= 1) {
        if (now & bit) {
            kept |= bit;
            ++taken;
        }
    }
    if (taken < count || !SetProcessAffinityMask(GetCurrentProcess(), kept))
        return false;
    if (!g_processorsBefore)
        g_processorsBefore = now;
    return true;
}

void RestoreProcessors()
{
    if (g_processorsBefore)
        SetProcessAffinityMask(GetCurrentProcess(), g_processorsBefore);
    g_processorsBefore = 0;
}

std::string RealGs()
{
    wchar_t found[MAX_PATH + 1];
    const DWORD n = SearchPathW(nullptr, L"gswin32c.exe", nullptr, MAX_PATH + 1, found, nullptr);
    return n > 0 && n <= MAX_PATH ? Utf8(std::wstring(found, n)) : std::string("gswin32c.exe");
}

// Windows has no servers: every run starts its own Ghostscripts.
OwnServersFolder::OwnServersFolder() : runtime_("XDG_RUNTIME_DIR", folder_.Path()) {}
OwnServersFolder::~OwnServersFolder() = default;

std::vector<int> ServersIn(const std::string&)
{
    return {};
}

std::vector<int> ChildrenOf(int)
{
    return {};
}

std::vector<int> DescendantsOf(int)
{
    return {};
}

void EndServersIn(const std::string&) {}

}  // namespace testutil
