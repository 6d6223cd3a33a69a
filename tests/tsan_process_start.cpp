// Built into the test programs under ThreadSanitizer only (FOLVARIN_TSAN): Qt starts a process (the
// tests' peers, a test run again as a child) with clone(CLONE_VM | CLONE_VFORK), whose child shares
// the parent's memory; clang 14's ThreadSanitizer sets its state up again in that child, over the
// parent's, and aborts ("CHECK failed ... !thr->slot"). Here the child gets a copy of the memory
// instead, as after fork(), which ThreadSanitizer follows; the parent still waits for the child's
// exec, and Qt's child only reports to it through a pipe.
#include <sched.h>
#include <sys/types.h>

#include <cstdarg>

extern "C" int __interceptor_clone(int (*fn)(void *), void *stack, int flags, void *arg, int *parentTid, void *tls,
                                   pid_t *childTid);

extern "C" int clone(int (*fn)(void *), void *stack, int flags, void *arg, ...)
{
    va_list rest;
    va_start(rest, arg);
    int *parentTid = va_arg(rest, int *);
    void *tls = va_arg(rest, void *);
    pid_t *childTid = va_arg(rest, pid_t *);
    va_end(rest);
    if ((flags & CLONE_VM) && (flags & CLONE_VFORK))
        flags &= ~CLONE_VM;
    return __interceptor_clone(fn, stack, flags, arg, parentTid, tls, childTid);
}
