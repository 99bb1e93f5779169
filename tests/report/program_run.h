#pragma once
// The real program in its own process, as an office's script starts it: no display.
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

struct ProgramRun {
    int exitCode = -1; // -1 when it crashed
    QString err;
    QString out;
};

// `input` goes to its standard input, which is then closed.
inline ProgramRun runProgram(const QString& exe, const QStringList& args,
                             QProcessEnvironment env = QProcessEnvironment::systemEnvironment(), const QByteArray& input = {})
{
    QProcess p;
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("DISPLAY"));
    p.setProcessEnvironment(env);
    p.start(exe, args);
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(120000));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardError()),
            QString::fromUtf8(p.readAllStandardOutput())};
}
