#pragma once

#include <QString>

#include <sys/types.h>

#include <vector>

namespace folvarin::test {

// Permissions mean nothing to root. While this lives, a process running as root acts as the user
// "nobody" (its effective user and groups), so that a folder closed by its permissions is closed to
// it too; root comes back when it goes, to set up what only root can and to tidy up. A process that
// is not root is an ordinary user already and nothing changes.
class ScopedOrdinaryUser
{
public:
    ScopedOrdinaryUser();
    ~ScopedOrdinaryUser();
    ScopedOrdinaryUser(const ScopedOrdinaryUser &) = delete;
    ScopedOrdinaryUser &operator=(const ScopedOrdinaryUser &) = delete;

    // False when root could not become an ordinary user; `why` says why (the test then skips).
    bool ok() const { return m_why.isEmpty(); }
    QString why() const { return m_why; }

    // The process can make files of another user (it is root when no ScopedOrdinaryUser lives).
    static bool canActAsAnotherUser();
    // The ordinary user's ids ("nobody" for root, else the process's own).
    static uid_t uid();
    static gid_t gid();

private:
    bool m_switched = false;
    std::vector<gid_t> m_groups;
    QString m_why;
};

} // namespace folvarin::test
