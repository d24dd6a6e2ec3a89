// Starting programs on POSIX: the command line is split into words as a shell would split it,
// but no shell runs and nothing is expanded.
#include "platform/Platform.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace platform {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

bool IsPlainWordByte(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c >= 0x80 ||
           c == '@' || c == '%' || c == '+' || c == '=' || c == ':' || c == ',' || c == '.' ||
           c == '/' || c == '_' || c == '-';
}

// The program file a word names: a path as it stands, a bare name looked up in the search path.
std::string ResolveProgram(const std::string& name)
{
    if (name.empty())
        return {};
    auto runnable = [](const std::string& path) {
        struct stat st;
        return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
    };
    if (name.find('/') != std::string::npos)
        return runnable(name) ? name : std::string();
    const char* env = std::getenv("PATH");
    const std::string searchPath = env ? env : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= searchPath.size()) {
        size_t end = searchPath.find(':', start);
        if (end == std::string::npos)
            end = searchPath.size();
        const std::string dir = end > start ? searchPath.substr(start, end - start) : ".";
        const std::string candidate = dir + "/" + name;
        if (runnable(candidate))
            return candidate;
        start = end + 1;
    }
    return {};
}

// Waits for the child, ending it once the time limit (if any) has passed.
bool WaitForChild(pid_t child, int timeLimitMs, int& status)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeLimitMs);
    for (;;) {
        const pid_t done = waitpid(child, &status, timeLimitMs < 0 ? 0 : WNOHANG);
        if (done == child)
            return true;
        if (done < 0 && errno != EINTR)
            return false;
        if (done == 0) {
            if (std::chrono::steady_clock::now() >= deadline)
                kill(child, SIGKILL);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
}

}  // namespace

std::vector<std::string> SplitCommandLine(const std::string& line)
{
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    size_t i = 0;
    const size_t n = line.size();
    while (i < n) {
        const char c = line[i];
        if (IsBlank(c)) {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
            ++i;
        } else if (c == '\\') {
            if (i + 1 < n && line[i + 1] == '\n') {
                i += 2;  // a line continuation joins the lines
                continue;
            }
            inWord = true;
            word += i + 1 < n ? line[i + 1] : '\\';
            i += 2;
        } else if (c == '\'') {
            inWord = true;
            const size_t close = line.find('\'', i + 1);
            const size_t stop = close == std::string::npos ? n : close;
            word.append(line, i + 1, stop - i - 1);
            i = stop + 1;
        } else if (c == '"') {
            inWord = true;
            ++i;
            while (i < n && line[i] != '"') {
                if (line[i] == '\\' && i + 1 < n) {
                    const char next = line[i + 1];
                    if (next == '\n') {
                        i += 2;
                        continue;
                    }
                    if (next == '$' || next == '`' || next == '"' || next == '\\') {
                        word += next;
                        i += 2;
                        continue;
                    }
                }
                word += line[i++];
            }
            ++i;  // the closing quote
        } else {
            inWord = true;
            word += c;
            ++i;
        }
    }
    if (inWord)
        words.push_back(word);
    return words;
}

std::string QuoteArgument(const std::string& word)
{
    bool plain = !word.empty();
    for (unsigned char c : word)
        plain = plain && IsPlainWordByte(c);
    if (plain)
        return word;
    std::string quoted = "'";
    for (char c : word) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

int RunProcess(const std::string& commandLine, int timeLimitMs)
{
    const std::vector<std::string> words = SplitCommandLine(commandLine);
    if (words.empty())
        return -1;
    const std::string program = ResolveProgram(words[0]);
    if (program.empty())
        return -1;
    std::vector<char*> argv;
    for (const auto& w : words)
        argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);

    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    int report[2];
    if (null < 0 || pipe2(report, O_CLOEXEC) != 0) {
        if (null >= 0)
            close(null);
        return -1;
    }
    const pid_t parent = getpid();
    // vfork: the child borrows this process's memory until exec instead of copying its page
    // tables, which in a large windowed process is most of what starting a program costs.
    const pid_t child = vfork();
    if (child == 0) {
        // Only plain system calls from here to exec: the memory is the parent's.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(127);
        sigset_t all;
        sigemptyset(&all);
        sigprocmask(SIG_SETMASK, &all, nullptr);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        execv(program.c_str(), argv.data());
        const int error = errno;
        [[maybe_unused]] ssize_t ignored = write(report[1], &error, sizeof error);
        _exit(127);
    }
    close(null);
    close(report[1]);
    if (child < 0) {
        close(report[0]);
        return -1;
    }
    int execError = 0;
    ssize_t got;
    do {
        got = read(report[0], &execError, sizeof execError);
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    int status = 0;
    if (!WaitForChild(child, timeLimitMs, status))
        return -1;
    if (got > 0)
        return -1;
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

}  // namespace platform
