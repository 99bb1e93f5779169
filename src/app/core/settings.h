#pragma once
// Per-user settings of Ohmvista (QSettings "Morlex", group "Ohmvista"). Every read goes
// to the store and every write is stored at once; nothing is cached here.
#include <QString>
#include <memory>

class QSettings;

class TSettings {
public:
    TSettings();
    virtual ~TSettings();

    // Program data folder: the common documents folder + "/Ohmvista". Not stored.
    QString CommonPath() const;

    virtual void setDBName(const QString& v);
    virtual QString DBName() const;

    QString StyleName() const;
    void setStyleName(const QString& v);
    int KundeID() const;
    void setKundeID(int v);
    int ObjektId() const;
    void setObjektId(int v);
    int PruefungID() const;
    void setPruefungID(int v);
    QString DbBackupPath() const;
    void setDbBackupPath(const QString& v);
    int DefaultIntervallPruefling() const;
    void setDefaultIntervallPruefling(int v);

    // Layout of the main window as the user left it: geometry (Qt's saved form as base64
    // text), height of the measurement area below the splitter, and per grid the shown
    // columns in screen order with their widths. Empty or 0 when not stored; the window
    // checks each value and keeps its default for anything it cannot use.
    QString MainWindowGeometry() const;
    void setMainWindowGeometry(const QString& v);
    int MainWindowSplitter() const;
    void setMainWindowSplitter(int v);
    QString GridPrueflingeColumns() const;
    void setGridPrueflingeColumns(const QString& v);
    QString GridPruefungColumns() const;
    void setGridPruefungColumns(const QString& v);

    // Credentials of the embedded database; default user SYSDBA and the password the
    // database files were made with. Kept here instead of in code.
    QString DbUser() const;
    QString DbPassword() const;

    QString readString(const QString& name, const QString& def) const;
    int readInteger(const QString& name, int def) const;
    void writeString(const QString& name, const QString& value);
    void writeInteger(const QString& name, int value);

private:
    std::unique_ptr<QSettings> FIniFileUsers;
};

// A settings file that exists but cannot be read (damaged, not readable for this user, a
// folder of that name, a link to nowhere) is put aside as
// "<file>.damaged-<yyyyMMdd-hhmmss>", so the program starts with fresh settings and writes
// them normally. Returns the German message naming both paths, empty when the file is fine
// (or missing); a message means no first start: no new database is made. Call once at
// start, before any TSettings is made.
QString setAsideDamagedSettings();
