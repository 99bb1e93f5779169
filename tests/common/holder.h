#pragma once
// A second process that keeps a database file attached, like a second copy of the program
// (the helper named by OHMVISTA_TEST_HELPER).
#include <QProcess>
#include <QString>
#include <gtest/gtest.h>

class Holder {
public:
    explicit Holder(const QString& path)
    {
        m_proc.start(qEnvironmentVariable("OHMVISTA_TEST_HELPER"), {path});
        EXPECT_TRUE(m_proc.waitForStarted());
        EXPECT_TRUE(m_proc.waitForReadyRead(20000));
        EXPECT_EQ(m_proc.readLine().trimmed(), QByteArray("attached"));
    }
    ~Holder()
    {
        m_proc.write("quit\n");
        m_proc.closeWriteChannel();
        m_proc.waitForFinished(20000);
    }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

private:
    QProcess m_proc;
};
