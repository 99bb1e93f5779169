/*
 * Lets the user pick, from six radio buttons, the inspection interval in months that the settings
 * store as the default for a new test item, and save it with "Sichern". The constructor builds the
 * layout and gives each button the id of its kMonate entry. It then preselects the stored
 * interval. aChanged marks a choice not yet saved; every click and every setItemIndex call sets
 * it, and saving clears it. Closing by "Schließen", Escape or the frame's button goes through
 * FormCloseQuery, which offers to save, discard or cancel. done and closeEvent share m_closeAsked
 * so that a single close asks only once.
 */
#include "ui/frmdlgsettingprueflinge.h"

#include "app/core/dialogs.h"
#include "app/core/settings.h"
#include "data/frmdm.h"
#include "ui/controls/errorbox.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// Button id i stands for kMonate[i] months, so this order fixes both the grid placement and the
// value saveDefaultSetting stores.
const int TfrmDlgSettingPrueflinge::kMonate[6] = {3, 6, 12, 24, 36, 48};

TfrmDlgSettingPrueflinge::TfrmDlgSettingPrueflinge(QWidget* parent, TSettings* settings)
    : QDialog(parent), m_settings(settings ? settings : (frmDM ? &frmDM->Settings() : nullptr))
{
    setObjectName(QStringLiteral("frmDlgSettingPrueflinge"));
    setWindowTitle(QStringLiteral("Einstellung Prüflinge"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* layout = new QVBoxLayout(this);
    // the group's long title needs nearly the whole width
    layout->setContentsMargins(6, 6, 6, 8);
    rgSettings = new QGroupBox(QStringLiteral("Voreinstellung Prüfintervall bei Neuanlage Prüfling"), this);
    rgSettings->setObjectName(QStringLiteral("rgSettings"));
    auto* radios = new QGridLayout(rgSettings);
    m_group = new QButtonGroup(this);
    // two columns, filled top to bottom
    for (int i = 0; i < 6; ++i) {
        rbEntries[i] = new QRadioButton(QStringLiteral("%1 Monate").arg(kMonate[i]), rgSettings);
        m_group->addButton(rbEntries[i], i);
        // Row i % 3, column i / 3: ids 0–2 (3, 6, 12 months) fill the left column and ids 3–5 (24,
        // 36, 48) the right one.
        radios->addWidget(rbEntries[i], i % 3, i / 3);
    }
    layout->addWidget(rgSettings, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnSichern = new QPushButton(QStringLiteral("Sichern"), this);
    btnSichern->setObjectName(QStringLiteral("btnSichern"));
    btnSichern->setAutoDefault(false);
    btnClose = new QPushButton(QStringLiteral("Schließen"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // With "Schließen" as default and "Sichern" not auto-default, Enter leads to closing and its
    // save question rather than to saving.
    btnClose->setDefault(true);
    buttons->addWidget(btnSichern);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);

    connect(m_group, &QButtonGroup::idClicked, this, &TfrmDlgSettingPrueflinge::rgSettingsClick);
    connect(btnSichern, &QPushButton::clicked, this, &TfrmDlgSettingPrueflinge::btnSichernClick);
    // the modal result "close"
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    // FormCreate: selecting the stored entry is no change of the user's
    aChanged = false;
    int index = 0;
    // Missing settings, or a stored value matching no entry, leave index 0 (3 months). A stored
    // 24, for example, selects index 3. The loop can start at 1 because index 0 is the fallback
    // anyway.
    const int stored = m_settings ? m_settings->DefaultIntervallPruefling() : 0;
    for (int i = 1; i < 6; ++i)
        if (kMonate[i] == stored)
            index = i;
    setItemIndex(index);
    // setItemIndex sets aChanged through rgSettingsClick, so it is cleared again after the
    // preselection.
    aChanged = false;

    setFixedSize(320, 186);
}

int TfrmDlgSettingPrueflinge::itemIndex() const
{
    return m_group->checkedId();
}

void TfrmDlgSettingPrueflinge::setItemIndex(int index)
{
    if (index >= 0 && index < 6) {
        rbEntries[index]->setChecked(true);
        // setChecked does not emit idClicked, so the change mark is set by calling the slot
        // directly.
        rgSettingsClick();
    }
}

void TfrmDlgSettingPrueflinge::rgSettingsClick()
{
    aChanged = true;
}

void TfrmDlgSettingPrueflinge::saveDefaultSetting()
{
    const int index = itemIndex();
    if (m_settings)
        m_settings->setDefaultIntervallPruefling(index >= 0 ? kMonate[index] : 0);
    aChanged = false;
}

void TfrmDlgSettingPrueflinge::btnSichernClick()
{
    // If saveDefaultSetting stops before its end, aChanged stays true, so a later close still
    // asks.
    runGuarded(this, [this] { saveDefaultSetting(); });
}

bool TfrmDlgSettingPrueflinge::FormCloseQuery()
{
    if (!aChanged)
        return true;
    // Cancel is the default answer. Yes closes only if saving succeeds, No closes and drops the
    // choice, and Cancel keeps the window open.
    const int answer = dialogs().message(this, QStringLiteral("Einstellung geändert...\r\nSichern?"), QString(),
                                         IDialogs::Question, IDialogs::Yes | IDialogs::No | IDialogs::Cancel,
                                         IDialogs::Cancel);
    if (answer == IDialogs::Yes)
        return runGuarded(this, [this] { saveDefaultSetting(); });
    return answer == IDialogs::No;
}

void TfrmDlgSettingPrueflinge::done(int result)
{
    // the frame's close button comes here through closeEvent, which asked already
    if (!m_closeAsked && !FormCloseQuery())
        return;
    // Cleared here so that the next accept or reject asks again.
    m_closeAsked = false;
    QDialog::done(result);
}

void TfrmDlgSettingPrueflinge::closeEvent(QCloseEvent* event)
{
    // A hidden dialog has no choice on screen to confirm, so it closes without asking.
    if (!isVisible()) {
        QDialog::closeEvent(event);
        return;
    }
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    // Set around the base call because QDialog::closeEvent calls reject, which reaches done; done
    // then skips the question already answered here.
    m_closeAsked = true;
    QDialog::closeEvent(event);
    m_closeAsked = false;
}
