#pragma once
// A data module connected to a fresh database with the full schema, with recording
// stand-ins for the windows it talks to.
#include "common/scripted_dialogs.h"
#include "data/frmdm.h"
#include "data/windows.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

class FakeMainWindow : public IMainWindow {
public:
    QString status[2];
    void setStatusText(int panel, const QString& text) override { status[panel] = text; }
};

class FakeMessobjektWindow : public IMessobjektWindow {
public:
    QStringList calls;
    void showImage(const QString& k) override { calls << QStringLiteral("showImage ") + k; }
    void fillBezeichnungen() override { calls << QStringLiteral("fillBezeichnungen"); }
    void fillOrte() override { calls << QStringLiteral("fillOrte"); }
    void showWindow() override { calls << QStringLiteral("show"); }
};

class FakeMessungWindow : public IMessungWindow {
public:
    QStringList calls;
    bool visible = false;
    QString titel;
    void setGrenzwerte() override { calls << QStringLiteral("setGrenzwerte"); }
    bool isWindowVisible() const override { return visible; }
    void showWindow() override
    {
        visible = true;
        calls << QStringLiteral("show");
    }
    void closeWindow() override
    {
        visible = false;
        calls << QStringLiteral("close");
    }
    void setVergleichTitel(const QString& t) override { titel = t; }
};

class DataModuleTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Runs SQL on the module's connection and commits.
    void exec(const QString& sql);
    qint64 scalar(const QString& sql);
    // Runs a script from tests/fixtures (or an absolute path).
    void load(const QString& script);
    // Chooses the object (with its customer) and the inspection as the user would.
    void choose(std::optional<int> objekt, std::optional<int> pruefung = std::nullopt);

    ScriptedDialogs dialogs;
    QString path;
    std::unique_ptr<TfrmDM> dm;
    FakeMainWindow mainWindow;
};
