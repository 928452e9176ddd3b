#pragma once
// A real user made for one test, with a group of its own, and removed again with every process it has
// left. Only root can make one: Valid() is false otherwise (the test skips, saying so).
#include <sys/types.h>

#include <functional>
#include <string>

class ScopedUser {
public:
    // extraGroup, when given, is a group (by name) the new user also belongs to.
    explicit ScopedUser(const std::string& extraGroup = "");
    ~ScopedUser();
    ScopedUser(const ScopedUser&) = delete;
    ScopedUser& operator=(const ScopedUser&) = delete;

    bool Valid() const { return m_uid != static_cast<uid_t>(-1); }
    const std::string& Name() const { return m_name; }
    uid_t Uid() const { return m_uid; }
    gid_t Gid() const { return m_gid; }

    // Runs body in a child process as this user, with its groups; the result is the child's exit
    // status (100: the user could not be taken on).
    int Run(const std::function<int()>& body) const;
    // Makes the calling process this user, with its groups (for a child the test forked itself).
    bool Become() const;

private:
    std::string m_name;
    uid_t m_uid = static_cast<uid_t>(-1);
    gid_t m_gid = static_cast<gid_t>(-1);
};
