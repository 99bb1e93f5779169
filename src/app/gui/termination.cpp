#include "app/gui/termination.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_pipe[2] = {-1, -1};
QSocketNotifier* g_notifier = nullptr;

void onSignal(int)
{
    const char c = 1;
    // Only async-signal-safe work here; the event loop does the rest. A full socket means
    // a request is pending anyway.
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[0], &c, 1);
}

void drain()
{
    char buf[64];
    while (::read(g_pipe[1], buf, sizeof buf) > 0) {
    }
}

void handleRequest()
{
    // A message box waits for its answer first; the request is handled once it closes.
    if (QApplication::activeModalWidget()) {
        QTimer::singleShot(100, qApp, handleRequest);
        return;
    }
    // Closes the windows; a window may refuse (unsaved input, "Abbrechen").
    QApplication::quit();
    // Still here when the shutdown was refused: the next signal asks again.
    if (g_notifier)
        g_notifier->setEnabled(true);
}

} // namespace

void installTerminationHandler()
{
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &sa, nullptr);
}

void quitOnTerminationSignals()
{
    if (g_pipe[0] < 0) {
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_pipe) != 0)
            return;
        for (int fd : g_pipe)
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        g_notifier = new QSocketNotifier(qintptr(g_pipe[1]), QSocketNotifier::Read, qApp);
        QObject::connect(g_notifier, &QSocketNotifier::activated, qApp, [] {
            // one request for a burst of signals; none while this one is handled
            g_notifier->setEnabled(false);
            drain();
            handleRequest();
        });
        QObject::connect(g_notifier, &QObject::destroyed, [] { g_notifier = nullptr; });
    }
    installTerminationHandler();
}
#else
void installTerminationHandler() {}
void quitOnTerminationSignals() {}
#endif
