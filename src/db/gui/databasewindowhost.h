#pragma once
// What the database windows ask of the main window around a change of connection.
// The main window registers itself; tests register a fake, so these windows need no
// main window of their own.
class IDatabaseWindowHost {
public:
    virtual ~IDatabaseWindowHost() = default;
    // Closes the record windows (asking to save); false when the user keeps one open.
    virtual bool releaseRecordWindows() = 0;
    virtual void enableDatabaseMenus() = 0;
    // Fills the selection lists again after a new connection.
    virtual void Init2() = 0;
};

// Null while no main window exists.
IDatabaseWindowHost* databaseWindowHost();
void setDatabaseWindowHost(IDatabaseWindowHost* host);
