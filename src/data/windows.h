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
    // Empties cbKunden, cbObjekte and cbPruefungen (and their selection).
    virtual void clearSelectionLists() = 0;
    virtual void fillCbKunden() = 0;
    virtual void fillCbObjekte() = 0;
    virtual void fillCbPruefungen() = 0;
    // Key of the selected entry of cbObjekte / cbPruefungen; nullopt when none is selected.
    virtual std::optional<int> selectedObjektId() const = 0;
    virtual std::optional<int> selectedPruefungId() const = 0;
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
    // Heading above the comparison column ("Vorherige Messung" / "Letzte Messung").
    virtual void setVergleichTitel(const QString& text) = 0;
};
