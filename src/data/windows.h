#pragma once
// What the data module may ask of the windows. Each pointer in TfrmDM is null while
// its window does not exist, so every rule runs without windows too.
#include <QString>
#include <optional>

class IMainWindow {
public:
    virtual ~IMainWindow() = default;
    // Status bar panels (connection state, database path).
    virtual void setStatusText(int panel, const QString& text) = 0;
    // The selection itself lives in the data module (TSelection); the window shows it.
};

class IMessobjektWindow {
public:
    virtual ~IMessobjektWindow() = default;
    virtual void showImage(const QString& schutzklasse) = 0;
    virtual void fillBezeichnungen() = 0;
    virtual void fillOrte() = 0;
    virtual void showWindow() = 0;
};

class IMessungWindow {
public:
    virtual ~IMessungWindow() = default;
    virtual void setGrenzwerte() = 0;
    virtual bool isWindowVisible() const = 0;
    virtual void showWindow() = 0;
    // The record it showed was saved or dropped elsewhere: it closes instead of showing another.
    virtual void closeWindow() = 0;
    // Heading above the comparison column ("Vorherige Messung" / "Letzte Messung").
    virtual void setVergleichTitel(const QString& text) = 0;
};
