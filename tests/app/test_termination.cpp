// Termination signals close the windows like the user would; a refusal keeps the program
// running and the next signal asks again.
#include "app/gui/termination.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QTimer>
#include <QWidget>
#include <csignal>
#include <gtest/gtest.h>

namespace {

// A main window with unsaved input: refuses the first `refusals` close requests.
class Refusing : public QWidget {
public:
    explicit Refusing(int refusals) : m_refusals(refusals) {}
    int asked = 0;

protected:
    void closeEvent(QCloseEvent* e) override
    {
        ++asked;
        if (asked <= m_refusals)
            e->ignore();
        else
            e->accept();
    }

private:
    int m_refusals;
};

// Runs the event loop until the program would end; a stuck program fails after a while.
int runUntilQuit()
{
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QApplication::exit(2); });
    guard.start(15000);
    return QApplication::exec();
}

class Termination : public ::testing::Test {
protected:
    void SetUp() override { quitOnTerminationSignals(); }
};

TEST_F(Termination, RefusedShutdownLeavesTheNextSignalWorking)
{
    // the first request is refused (unsaved input); the next signal asks again
    const struct {
        const char* name;
        int first;      // the first request: this signal ...
        int repeats;    // ... this many times at once (one request for a burst)
        int second;
    } cases[] = {{"once", SIGTERM, 1, SIGHUP}, {"burst", SIGINT, 5, SIGTERM}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Refusing window(1);
        window.show();
        QTimer::singleShot(0, [&c] {
            for (int i = 0; i < c.repeats; ++i)
                ::raise(c.first);
        });
        QTimer::singleShot(500, [&] {
            EXPECT_EQ(window.asked, 1);
            EXPECT_TRUE(window.isVisible());
            ::raise(c.second);
        });
        EXPECT_EQ(runUntilQuit(), 0);
        EXPECT_EQ(window.asked, 2);
    }
}

TEST_F(Termination, SignalDuringAMessageBoxWaitsForItsAnswer)
{
    Refusing window(0);
    window.show();
    QDialog box(&window);
    box.setModal(true);
    box.show();
    QTimer::singleShot(0, [] { ::raise(SIGTERM); });
    QTimer::singleShot(500, [&] {
        EXPECT_EQ(window.asked, 0);
        EXPECT_TRUE(window.isVisible());
        box.reject();
    });
    EXPECT_EQ(runUntilQuit(), 0);
    EXPECT_EQ(window.asked, 1);
}

} // namespace
