#include "report/tfrmstatus.h"

#include <QLabel>
#include <QVBoxLayout>

TfrmStatus::TfrmStatus(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_owner(owner)
{
    setObjectName(QStringLiteral("frmStatus"));
    setFixedSize(259, 47);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(0);
    Label1 = new QLabel(QStringLiteral("Einen Moment bitte..."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    lbProgress = new QLabel(this);
    lbProgress->setObjectName(QStringLiteral("lbProgress"));
    lbProgress->setAlignment(Qt::AlignCenter);
    layout->addWidget(Label1);
    layout->addWidget(lbProgress);
    setStyleSheet(QStringLiteral("TfrmStatus { border: 1px solid palette(mid); }"));
}

void TfrmStatus::showCentered()
{
    lbProgress->clear();
    if (m_owner) {
        const QRect r = m_owner->frameGeometry();
        move(r.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
    repaint();
}

void TfrmStatus::setProgress(const QString& text)
{
    lbProgress->setText(text);
    lbProgress->repaint();
}
