/*
 * Switches a root process to the effective ids of "nobody" for the life of one object. The
 * constructor keeps root's supplementary groups for the destructor to put back; if a step fails it
 * goes back itself and leaves the reason in m_why, and the destructor then does nothing.
 */
#include "ordinary_user.h"

#include <cerrno>
#include <cstring>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace folvarin::test {

namespace {

const passwd *nobody()
{
    const passwd *p = ::getpwnam("nobody");
    return p && p->pw_uid != 0 ? p : nullptr;
}

} // namespace

ScopedOrdinaryUser::ScopedOrdinaryUser()
{
    if (::geteuid() != 0)
        return;
    const passwd *user = nobody();
    if (!user) {
        m_why = QStringLiteral("running as root, and there is no user \"nobody\" to act as");
        return;
    }
    const int count = ::getgroups(0, nullptr);
    m_groups.resize(size_t(count > 0 ? count : 0));
    if (count > 0 && ::getgroups(count, m_groups.data()) != count)
        m_groups.clear();
    // Groups change before the user, because once the effective user is not root the process may
    // no longer set them. The way back runs the other way round, user first.
    const gid_t gid = user->pw_gid;
    // The saved user stays root, so that root can come back; the checks of the files go by the effective one.
    if (::setgroups(1, &gid) != 0 || ::setegid(gid) != 0 || ::seteuid(user->pw_uid) != 0) {
        m_why = QStringLiteral("running as root, and acting as \"nobody\" failed: %1")
                    .arg(QString::fromLocal8Bit(std::strerror(errno)));
        ::seteuid(0);
        ::setegid(0);
        ::setgroups(m_groups.size(), m_groups.data());
        return;
    }
    m_switched = true;
}

ScopedOrdinaryUser::~ScopedOrdinaryUser()
{
    if (!m_switched)
        return;
    if (::seteuid(0) != 0 || ::setegid(0) != 0 || ::setgroups(m_groups.size(), m_groups.data()) != 0)
        qFatal("the test could not become root again: %s", std::strerror(errno));
}

bool ScopedOrdinaryUser::canActAsAnotherUser()
{
    return ::geteuid() == 0 && nobody() != nullptr;
}

uid_t ScopedOrdinaryUser::uid()
{
    // The real user stays root during a switch, so this gives the same id inside and outside the
    // scope; canActAsAnotherUser() goes by the effective one.
    const passwd *user = ::getuid() == 0 ? nobody() : nullptr;
    return user ? user->pw_uid : ::getuid();
}

gid_t ScopedOrdinaryUser::gid()
{
    const passwd *user = ::getuid() == 0 ? nobody() : nullptr;
    return user ? user->pw_gid : ::getgid();
}

} // namespace folvarin::test
