/*
 * Runs a body in a forked child and carries the string it returns back through a pipe. The parent
 * reads the pipe to its end, then collects the exit status, so a child that dies is still reported
 * with whatever it had written. Becoming nobody is done inside the child, which leaves the
 * parent's identity as it was.
 */
#include "support/other_user.h"

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace qiv::test {
namespace {

constexpr uid_t kFallbackNobody = 65534;

std::string ReadAll(int fd)
{
    std::string text;
    char buffer[4096];
    for (;;) {
        ssize_t count = ::read(fd, buffer, sizeof buffer);
        // An error ends the text just as end of file does.
        if (count <= 0) return text;
        text.append(buffer, static_cast<size_t>(count));
    }
}

void WriteAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        ssize_t count = ::write(fd, text.data() + done, text.size() - done);
        if (count <= 0) return;
        done += static_cast<size_t>(count);
    }
}

}  // namespace

uid_t NobodyUid()
{
    const passwd* entry = ::getpwnam("nobody");
    return entry ? entry->pw_uid : kFallbackNobody;
}

gid_t NobodyGid()
{
    const passwd* entry = ::getpwnam("nobody");
    return entry ? entry->pw_gid : kFallbackNobody;
}

std::string CannotActAsAnotherUser()
{
    return ::geteuid() == 0 ? std::string() : "needs root, to act as the user nobody in a child process";
}

std::string RunInChild(const std::function<std::string()>& body)
{
    int channel[2];
    if (::pipe(channel) != 0) return "no pipe to the child";
    // Unflushed stdio output would be copied into the child and could be printed twice.
    std::fflush(nullptr);
    pid_t child = ::fork();
    if (child < 0) return "cannot fork";
    if (child == 0) {
        ::close(channel[0]);
        WriteAll(channel[1], body());
        ::_exit(0);
    }
    ::close(channel[1]);
    // Reading comes before waitpid: a child blocked on a full pipe would never exit.
    std::string answer = ReadAll(channel[0]);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status)) return "the child died: " + answer;
    return answer;
}

std::string RunAsNobody(const std::function<std::string()>& body)
{
    return RunInChild([&]() -> std::string {
        const gid_t groups[] = {NobodyGid()};
        // setuid comes last, because changing the groups needs the root rights it gives up.
        if (::setgroups(1, groups) != 0 || ::setgid(NobodyGid()) != 0 || ::setuid(NobodyUid()) != 0)
            return "the child could not become nobody";
        return body();
    });
}

}  // namespace qiv::test
