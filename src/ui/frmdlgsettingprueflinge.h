#pragma once
// "Einstellung Prüflinge": the inspection interval a new test item receives. Created by
// its menu command, shown modally and freed afterwards.
#include <QDialog>

class QButtonGroup;
class QGroupBox;
class QPushButton;
class QRadioButton;
class TSettings;

class TfrmDlgSettingPrueflinge : public QDialog {
    Q_OBJECT
public:
    // Reads the stored interval from settings (not owned; null: the data module's).
    explicit TfrmDlgSettingPrueflinge(QWidget* parent = nullptr, TSettings* settings = nullptr);

    // The intervals of the entries, in entry order.
    static const int kMonate[6];

    QGroupBox* rgSettings;
    QRadioButton* rbEntries[6];
    QPushButton* btnSichern;
    QPushButton* btnClose;

    // The choice was changed and not yet saved.
    bool aChanged = false;

    // Entry index (0..5) of the selection; -1 when none is selected.
    int itemIndex() const;
    void setItemIndex(int index);

    void saveDefaultSetting();

public slots:
    void rgSettingsClick();
    void btnSichernClick();
    // Closing through Escape, "Schließen" or the frame asks about an unsaved choice.
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // FormCloseQuery: true when the window may close.
    bool FormCloseQuery();
    TSettings* m_settings;
    QButtonGroup* m_group;
    bool m_closeAsked = false;
};
