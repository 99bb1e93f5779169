#pragma once
// What the menu commands' handlers need of the main window. The main window implements it;
// the handlers' tests fake it, so they run without building the whole window.
#include <QString>

class QWidget;

class ICommandHost {
public:
    virtual ~ICommandHost() = default;
    // The window the commands' dialogs belong to.
    virtual QWidget* commandWindow() = 0;
    // Saves a measurement or test item still being typed; throws when one is refused.
    virtual void saveEditing() = 0;
    // The chosen customer, object and inspection as the lists show them.
    virtual QString kundeName() const = 0;
    virtual QString objektName() const = 0;
    virtual QString pruefungName() const = 0;
    // Reads the test item list again after items were added.
    virtual void showPrueflinge() = 0;
    // Closes the record windows before the connection goes; false when one stays open.
    virtual bool releaseRecordWindows() = 0;
    // Keeps the chosen customer, object and inspection for the next connect.
    virtual void storeSelection() = 0;
    // Connects to the database in the settings, as "Verbinden" does.
    virtual void reconnect() = 0;
    // Goes to a test item wherever it is; false (after a message) when it is gone.
    virtual bool gotoPruefling(int kundeId, int objektId, int prueflingId) = 0;
};
