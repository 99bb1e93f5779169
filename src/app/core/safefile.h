#pragma once
// Writing a file that appears complete or not at all. The bytes go to a temporary file
// beside the target, which takes the target's place only after every byte is known to be
// on the disk; until then an older file under that name stays as it was. QSaveFile alone
// is not enough: it reports success when the last buffered write failed (a full disk),
// and its messages are English. Every reason here is one German sentence.
#include <QIODevice>
#include <QString>

#include <memory>

class QSaveFile;

class SafeFile : public QIODevice {
public:
    explicit SafeFile(const QString& path);
    ~SafeFile() override;

    // Why `path` cannot be written, in German; empty when nothing speaks against it.
    // Refused: a missing folder, a folder of that name, an existing target that is not a
    // regular file (device, pipe, socket) and a read-only target.
    static QString targetProblem(const QString& path);
    // German sentence for a failed write with this errno; `detail` is kept after it.
    static QString writeReason(int err, const QString& detail = QString());

    // Checks the target and opens the temporary file (WriteOnly is implied).
    bool open(OpenMode mode = WriteOnly) override;
    bool isSequential() const override { return true; }
    // Writes what is buffered, checks that the temporary file holds every byte and puts
    // it in the target's place. False: reason() says why; the target is untouched.
    bool commit();
    // Drops the temporary file; the target is untouched.
    void cancel();
    // The German reason of the first failure.
    QString reason() const { return m_reason; }
    // Bytes written so far.
    qint64 written() const { return m_written; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override;

private:
    bool flushBuffer();
    bool fail(const QString& reason);

    QString m_path;
    std::unique_ptr<QSaveFile> m_file;
    QByteArray m_buffer;
    qint64 m_written = 0;
    QString m_reason;
};
