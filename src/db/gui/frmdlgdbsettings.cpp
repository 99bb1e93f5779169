#include "db/gui/frmdlgdbsettings.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TfrmDlgDbSettings::TfrmDlgDbSettings(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDlgDbSettings"));
    setWindowTitle(QStringLiteral("Datenbank Einstellungen"));
    resize(420, 260);

    btnClose = new QPushButton(QStringLiteral("Schließen"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setDefault(true);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addLayout(buttons);
}
