// SPDX-License-Identifier: GPL-3.0-or-later
// Starting programs on Windows: no shell, no window, a console of the child's own that nobody
// sees, standard handles on the null device or on the pipes asked for and nothing else
// inherited, and a job object that ends the child and whatever it started when this program
// ends or dies.
#include "platform/CommandLine.h"
#include "platform/Files.h"
#include "platform/Names.h"
#include "platform/OpenFiles.h"
#include "platform/Process.h"
#include "platform/Services.h"
#include "platform/win32/WinApi.h"

#include <algorithm>
#include <chrono>

namespace platform {

namespace {

constexpr int kPollMs = 20;
// What a child ended on request reports: the code the system gives a console program that is
// interrupted.
constexpr DWORD kEndedExitCode = 0xC000013A;   // STATUS_CONTROL_C_EXIT
constexpr DWORD kPipeBuffer = 65536;

long MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

bool HasExtension(const std::string& path)
{
    const std::string name = ExtractFileName(path);
    return name.find('.') != std::string::npos;
}

// A batch file would be run by the command interpreter, which reads its command line by rules
// of its own (& | < > ^ %): the C runtime's quoting could not keep its arguments whole.
bool IsBatchFile(const std::string& path)
{
    const std::string ext = LowerAscii(path.substr(path.size() - std::min<size_t>(path.size(), 4)));
    return ext == ".bat" || ext == ".cmd";
}

// The program file a word names: a path as it stands (".exe" added when it has no extension),
// a bare name looked up in the folders of PATH alone. The system's own search would try the
// program's folder and the current folder first, where a planted program could wait.
std::string ResolveProgram(const std::string& name)
{
    if (name.empty() || IsBatchFile(name))
        return {};
    auto found = [](const std::string& candidate) -> std::string {
        if (IsRegularFile(candidate))
            return FullPathName(candidate);
        if (!HasExtension(candidate) && IsRegularFile(candidate + ".exe"))
            return FullPathName(candidate + ".exe");
        return {};
    };
    if (name.find_first_of("\\/:") != std::string::npos)
        return found(name);
    const DWORD size = GetEnvironmentVariableW(L"PATH", nullptr, 0);
    std::wstring path(size, L'\0');
    path.resize(size > 0 ? GetEnvironmentVariableW(L"PATH", path.data(), size) : 0);
    const std::string searchPath = win::Utf8(path);
    for (size_t start = 0; start < searchPath.size();) {
        size_t end = searchPath.find(';', start);
        if (end == std::string::npos)
            end = searchPath.size();
        std::string dir = searchPath.substr(start, end - start);
        dir.erase(std::remove(dir.begin(), dir.end(), '"'), dir.end());
        if (!dir.empty()) {
            const std::string program = found(IncludeTrailingPathDelimiter(dir) + name);
            if (!program.empty())
                return program;
        }
        start = end + 1;
    }
    return {};
}

// The program's word on a command line: the C runtime reads the first word up to the next
// quote, without escapes, and a file name holds no quote.
std::string ProgramWord(const std::string& word)
{
    return word.empty() || word.find_first_of(" \t") != std::string::npos ? "\"" + word + "\"" : word;
}

std::wstring CommandLineOf(const std::vector<std::string>& arguments)
{
    std::string line = ProgramWord(arguments[0]);
    for (size_t i = 1; i < arguments.size(); ++i)
        line += " " + QuoteArgument(arguments[i]);
    return win::Wide(line);
}

bool SameName(const std::wstring& a, const std::wstring& b)
{
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

// The name of an environment entry; the entries of the drives' current folders start with '='.
std::wstring VariableName(const std::wstring& entry)
{
    const size_t equals = entry.find(L'=', 1);
    return equals == std::wstring::npos ? entry : entry.substr(0, equals);
}

// This program's environment with the options' changes, as the block CreateProcess takes:
// "NAME=value" entries, each ended by a NUL, sorted by name without regard to case, and a NUL.
std::wstring EnvironmentBlock(const LaunchOptions& options)
{
    std::vector<std::wstring> changed;
    for (const auto& [name, value] : options.setEnvironment)
        changed.push_back(win::Wide(name));
    for (const auto& name : options.unsetEnvironment)
        changed.push_back(win::Wide(name));
    std::vector<std::wstring> entries;
    if (wchar_t* block = GetEnvironmentStringsW()) {
        for (const wchar_t* p = block; *p; p += wcslen(p) + 1) {
            const std::wstring entry = p;
            const std::wstring name = VariableName(entry);
            if (std::none_of(changed.begin(), changed.end(), [&](const std::wstring& c) { return SameName(c, name); }))
                entries.push_back(entry);
        }
        FreeEnvironmentStringsW(block);
    }
    for (const auto& [name, value] : options.setEnvironment)
        entries.push_back(win::Wide(name + "=" + value));
    std::stable_sort(entries.begin(), entries.end(), [](const std::wstring& a, const std::wstring& b) {
        const std::wstring x = VariableName(a), y = VariableName(b);
        return CompareStringOrdinal(x.data(), static_cast<int>(x.size()), y.data(), static_cast<int>(y.size()), TRUE) ==
               CSTR_LESS_THAN;
    });
    std::wstring result;
    for (const std::wstring& entry : entries)
        result += entry + L'\0';
    return result + L'\0';
}

SECURITY_ATTRIBUTES Inheritable()
{
    return {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
}

// A pipe whose read end is this program's and can be waited on with a time limit; the write
// end is the child's. Named, since only a named pipe reads asynchronously.
bool OutputPipe(win::Handle& ours, win::Handle& childs)
{
    const std::wstring name = win::Wide("\\\\.\\pipe\\vellora-" + std::to_string(GetCurrentProcessId()) + "-" + RandomName(16));
    ours.Reset(CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0,
                                kPipeBuffer, 0, nullptr));
    if (!ours.Valid())
        return false;
    SECURITY_ATTRIBUTES inherit = Inheritable();
    childs.Reset(CreateFileW(name.c_str(), GENERIC_WRITE, 0, &inherit, OPEN_EXISTING, 0, nullptr));
    return childs.Valid();
}

// The handles a child inherits, and nothing else: the list is given to CreateProcess.
class HandleList {
public:
    explicit HandleList(std::vector<HANDLE> handles) : handles_(std::move(handles))
    {
        std::sort(handles_.begin(), handles_.end());
        handles_.erase(std::unique(handles_.begin(), handles_.end()), handles_.end());
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        storage_.resize(size);
        auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
        if (InitializeProcThreadAttributeList(list, 1, 0, &size)) {
            list_ = list;
            ok_ = UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                            handles_.size() * sizeof(HANDLE), nullptr, nullptr) != 0;
        }
    }
    ~HandleList()
    {
        if (list_)
            DeleteProcThreadAttributeList(list_);
    }
    HandleList(const HandleList&) = delete;
    HandleList& operator=(const HandleList&) = delete;
    LPPROC_THREAD_ATTRIBUTE_LIST Get() const { return ok_ ? list_ : nullptr; }

private:
    std::vector<HANDLE> handles_;
    std::string storage_;
    LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
    bool ok_ = false;
};

// A job that ends every process in it when its last handle closes, which at the latest is when
// this program ends.
win::Handle KillOnCloseJob(uint64_t memoryLimitBytes)
{
    win::Handle job(CreateJobObjectW(nullptr, nullptr));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (memoryLimitBytes > 0) {
        limits.BasicLimitInformation.LimitFlags |= JOB_OBJECT_LIMIT_PROCESS_MEMORY;
        limits.ProcessMemoryLimit = static_cast<SIZE_T>(memoryLimitBytes);
    }
    if (job.Valid() && !SetInformationJobObject(job.Get(), JobObjectExtendedLimitInformation, &limits, sizeof limits))
        job.Reset();
    return job;
}

}  // namespace

std::string FindProgram(const std::string& word)
{
    return ResolveProgram(word);
}

bool IsPassableArgument(const std::string& text)
{
    return text.find('\0') == std::string::npos && win::Utf8(win::Wide(text)) == text;
}

struct Process::Impl {
    win::Handle process;
    win::Handle job;
    win::Handle input;    // the write end of the child's standard input
    win::Handle output;   // the read end of its standard output
    win::Handle readDone;
    OVERLAPPED read{};
    bool reading = false;   // a read is under way into buffer
    char buffer[4096];
    bool ended = false;
    std::string pending;    // output read beyond the last line handed out

    // Takes the exit code once the child has ended; with block, waits for that.
    bool Reap(bool block, int& code)
    {
        if (ended)
            return true;
        if (!process.Valid())
            return false;
        if (WaitForSingleObject(process.Get(), block ? INFINITE : 0) != WAIT_OBJECT_0)
            return false;
        DWORD exit = 0;
        code = GetExitCodeProcess(process.Get(), &exit) ? static_cast<int>(exit) : 0;
        ended = true;
        return true;
    }

    void CancelRead()
    {
        if (!reading)
            return;
        DWORD ignored = 0;
        CancelIoEx(output.Get(), &read);
        GetOverlappedResult(output.Get(), &read, &ignored, TRUE);
        reading = false;
    }

    // Waits up to ms for output; false on a time-out. Closes output at its end.
    bool ReadSome(DWORD ms)
    {
        if (!reading) {
            ResetEvent(readDone.Get());
            read = OVERLAPPED{};
            read.hEvent = readDone.Get();
            if (!ReadFile(output.Get(), buffer, sizeof buffer, nullptr, &read) && GetLastError() != ERROR_IO_PENDING) {
                output.Reset();   // the child's end is closed
                return true;
            }
            reading = true;
        }
        if (WaitForSingleObject(readDone.Get(), ms) != WAIT_OBJECT_0)
            return false;
        DWORD got = 0;
        reading = false;
        if (!GetOverlappedResult(output.Get(), &read, &got, FALSE) || got == 0) {
            output.Reset();
            return true;
        }
        pending.append(buffer, got);
        return true;
    }
};

Process::Process() : impl_(std::make_unique<Impl>()) {}

Process::~Process()
{
    if (impl_->process.Valid() && !impl_->ended)
        End();
    impl_->CancelRead();
}

bool Process::Start(const LaunchOptions& options)
{
    if (impl_->process.Valid() || options.arguments.empty() || !PassesAsGiven(options))
        return false;
    const std::string program = ResolveProgram(options.arguments[0]);
    if (program.empty())
        return false;
    std::wstring commandLine = CommandLineOf(options.arguments);
    std::wstring environment = EnvironmentBlock(options);

    SECURITY_ATTRIBUTES inherit = Inheritable();
    win::Handle null(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                 OPEN_EXISTING, 0, nullptr));
    win::Handle childInput, childOutput;
    if (!null.Valid())
        return false;
    if (options.pipeInput) {
        HANDLE read = nullptr, write = nullptr;
        if (!CreatePipe(&read, &write, &inherit, kPipeBuffer))
            return false;
        childInput.Reset(read);
        impl_->input.Reset(write);
        SetHandleInformation(write, HANDLE_FLAG_INHERIT, 0);
    }
    if (options.pipeOutput) {
        impl_->readDone.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (!impl_->readDone.Valid() || !OutputPipe(impl_->output, childOutput)) {
            impl_->input.Reset();
            impl_->output.Reset();
            return false;
        }
    }

    // The file given for its input goes as an inheritable copy of its handle: the same open file.
    win::Handle childFile;
    if (!options.pipeInput && options.inputFile != File::kNoHandle) {
        HANDLE copy = nullptr;
        if (!DuplicateHandle(GetCurrentProcess(), reinterpret_cast<HANDLE>(options.inputFile), GetCurrentProcess(), &copy,
                             0, TRUE, DUPLICATE_SAME_ACCESS))
            return false;
        childFile.Reset(copy);
    }

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
    startup.StartupInfo.wShowWindow = SW_HIDE;
    startup.StartupInfo.hStdInput = options.pipeInput ? childInput.Get() : childFile.Valid() ? childFile.Get() : null.Get();
    startup.StartupInfo.hStdOutput = options.pipeOutput ? childOutput.Get() : null.Get();
    startup.StartupInfo.hStdError = null.Get();
    const HandleList inherited({startup.StartupInfo.hStdInput, startup.StartupInfo.hStdOutput, null.Get()});
    startup.lpAttributeList = inherited.Get();

    // Suspended until it is in its job, so that nothing it starts escapes the job.
    const DWORD flags = NORMAL_PRIORITY_CLASS | CREATE_NEW_CONSOLE | CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED |
                        (inherited.Get() ? EXTENDED_STARTUPINFO_PRESENT : 0);
    PROCESS_INFORMATION info{};
    if (!inherited.Get() ||
        !CreateProcessW(win::Wide(program).c_str(), commandLine.data(), nullptr, nullptr, TRUE, flags, environment.data(),
                        nullptr, &startup.StartupInfo, &info)) {
        impl_->input.Reset();
        impl_->output.Reset();
        return false;
    }
    impl_->process.Reset(info.hProcess);
    const win::Handle thread(info.hThread);
    impl_->job = KillOnCloseJob(options.memoryLimitBytes);
    if (impl_->job.Valid() && !AssignProcessToJobObject(impl_->job.Get(), info.hProcess))
        impl_->job.Reset();
    ResumeThread(info.hThread);
    return true;
}

int Process::Wait(const std::function<bool()>& stop, int timeLimitMs)
{
    if (!impl_->process.Valid())
        return -1;
    const auto start = std::chrono::steady_clock::now();
    if (!stop && timeLimitMs < 0) {
        impl_->Reap(true, exitCode_);
        return exitCode_;
    }
    while (!impl_->Reap(false, exitCode_)) {
        if ((stop && stop()) || (timeLimitMs >= 0 && MillisecondsSince(start) >= timeLimitMs)) {
            End();
            break;
        }
        WaitForSingleObject(impl_->process.Get(), kPollMs);
    }
    return exitCode_;
}

void Process::End(int /*graceMs: a console program without a window cannot be asked to end*/)
{
    if (!impl_->process.Valid() || impl_->ended)
        return;
    // Its input closed, a child reading commands sees the end; then it and what it started go.
    CloseInput();
    if (!impl_->job.Valid() || !TerminateJobObject(impl_->job.Get(), kEndedExitCode))
        TerminateProcess(impl_->process.Get(), kEndedExitCode);
    impl_->Reap(true, exitCode_);
}

bool Process::Running()
{
    return impl_->process.Valid() && !impl_->Reap(false, exitCode_);
}

// Names of variables are the same in any letter case on Windows.
std::optional<std::string> VariableAsLaunched(const LaunchOptions& options, const std::string& name)
{
    const std::wstring wide = win::Wide(name);
    for (const auto& [n, v] : options.setEnvironment) {
        if (SameName(win::Wide(n), wide))
            return v;
    }
    for (const std::string& n : options.unsetEnvironment) {
        if (SameName(win::Wide(n), wide))
            return std::nullopt;
    }
    const DWORD size = GetEnvironmentVariableW(wide.c_str(), nullptr, 0);
    if (size == 0)
        return std::nullopt;
    std::wstring value(size, L'\0');
    value.resize(GetEnvironmentVariableW(wide.c_str(), value.data(), size));
    return win::Utf8(value);
}

bool Process::WriteInput(const std::string& bytes)
{
    size_t done = 0;
    while (impl_->input.Valid() && done < bytes.size()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
        if (!WriteFile(impl_->input.Get(), bytes.data() + done, chunk, &written, nullptr) || written == 0)
            return false;   // the child has gone: a broken pipe is an error code here, no signal
        done += written;
    }
    return impl_->input.Valid();
}

void Process::CloseInput()
{
    impl_->input.Reset();
}

Process::ReadStatus Process::ReadLine(std::string& line, int timeoutMs, bool* whole)
{
    bool ignored = false;
    bool& wholeLine = whole ? *whole : ignored;
    wholeLine = false;
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        // A line break beyond the longest line leaves the piece before it to the rule below.
        const size_t end = impl_->pending.find('\n');
        if (end != std::string::npos && end <= kMaxLineLength) {
            // A console program's text output ends its lines with CR LF.
            line = impl_->pending.substr(0, end > 0 && impl_->pending[end - 1] == '\r' ? end - 1 : end);
            impl_->pending.erase(0, end + 1);
            wholeLine = true;
            return ReadStatus::Line;
        }
        if (impl_->pending.size() >= kMaxLineLength) {   // a line too long comes in pieces
            line = impl_->pending.substr(0, kMaxLineLength);
            impl_->pending.erase(0, kMaxLineLength);
            return ReadStatus::Line;
        }
        if (!impl_->output.Valid()) {
            if (!impl_->pending.empty()) {   // a last line without its line break
                line.swap(impl_->pending);
                impl_->pending.clear();
                return ReadStatus::Line;
            }
            return ReadStatus::Closed;
        }
        DWORD wait = INFINITE;
        if (timeoutMs >= 0) {
            const long left = timeoutMs - MillisecondsSince(start);
            if (left <= 0)
                return ReadStatus::TimedOut;
            wait = static_cast<DWORD>(left);
        }
        if (!impl_->ReadSome(wait))
            return ReadStatus::TimedOut;
    }
}

}  // namespace platform

namespace platform {

FileIdentity Process::LoadedFile(const std::string& /*namePrefix: only forked Ghostscripts ask, and this system has none*/)
{
    return {};
}

int ProcessorCount()
{
    // The processors this process may run on: its affinity mask (start /affinity, a job's or a
    // parent's limit), as long as it keeps to one processor group. A process that spans several
    // groups may use every processor of the machine.
    const HANDLE self = GetCurrentProcess();
    USHORT groups = 0;
    if (!GetProcessGroupAffinity(self, &groups, nullptr) && GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        groups = 0;
    DWORD_PTR mask = 0, system = 0;
    if (groups <= 1 && GetProcessAffinityMask(self, &mask, &system) && mask != 0) {
        int count = 0;
        for (; mask != 0; mask &= mask - 1)
            ++count;
        return count;
    }
    const DWORD count = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
    return count > 0 ? static_cast<int>(count) : 1;
}

uint64_t AvailableMemoryBytes()
{
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    return GlobalMemoryStatusEx(&status) ? static_cast<uint64_t>(status.ullAvailPhys) : 0;
}

}  // namespace platform
