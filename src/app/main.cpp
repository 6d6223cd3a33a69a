#include "app/app_start_up.h"
#include "platform/preferences.h"
#include "platform/ui/scroll_area_accessible.h"

#include <QApplication>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

int main(int argc, char *argv[])
{
#if defined(__GLIBC__)
    // Few heaps for every thread: a year read on the store's threads is freed on the window's as it
    // goes into the clients, and that memory is taken up again soon instead of staying with a heap
    // per thread (a third less peak memory on a large account). One heap alone would make the
    // store's readers wait on each other.
    mallopt(M_ARENA_MAX, 4);
#endif
    QApplication app(argc, argv);
    folvarin::Preferences::applyIdentity();
    // The start-up screen is read too, before the window exists.
    folvarin::installScrollAreaAccessibility();
    QApplication::setApplicationVersion(QStringLiteral(FOLVARIN_VERSION));

    folvarin::AppStartUp startUp;
    return startUp.run(QApplication::arguments());
}
