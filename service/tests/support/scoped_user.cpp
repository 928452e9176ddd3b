#include "support/scoped_user.h"

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>

#include "support/run_program.h"
#include "support/wait_until.h"

ScopedUser::ScopedUser(const std::string& extraGroup)
{
    static std::atomic<int> made{0};
    if (geteuid() != 0)
        return;
    m_name = "orvt" + std::to_string(getpid()) + "u" + std::to_string(made++);
    std::vector<std::string> args{"--system", "--user-group", "--no-create-home", "--shell", "/usr/sbin/nologin"};
    if (!extraGroup.empty())
        args.insert(args.end(), {"--groups", extraGroup});
    args.push_back(m_name);
    // Other tests may be changing the user database at the same moment: useradd then fails to lock it.
    if (!WaitUntil([&] { return RunProgram("/usr/sbin/useradd", args, "/") == 0; }))
        return;
    if (const passwd* pw = getpwnam(m_name.c_str())) {
        m_uid = pw->pw_uid;
        m_gid = pw->pw_gid;
    }
}

ScopedUser::~ScopedUser()
{
    if (!Valid())
        return;
    // userdel refuses while a process of the user lives, or while another test holds the database.
    WaitUntil([&] {
        RunProgram("/usr/bin/pkill", {"-KILL", "-u", m_name}, "/");
        return RunProgram("/usr/sbin/userdel", {m_name}, "/") == 0;
    });
}

int ScopedUser::Run(const std::function<int()>& body) const
{
    const pid_t child = fork();
    if (child == 0) {
        if (!Become())
            _exit(100);
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool ScopedUser::Become() const
{
    return initgroups(m_name.c_str(), m_gid) == 0 && setgid(m_gid) == 0 && setuid(m_uid) == 0;
}
