#include "app/gui/frmsplash.h"

#include "app/core/umisc.h"
#include "app/gui/appresources.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSvgRenderer>

TfrmSplash::TfrmSplash(QWidget* parent) : TfrmSplash(parent, getFileVersion()) {}

TfrmSplash::TfrmSplash(QWidget* parent, const QString& version) : QDialog(parent)
{
    initAppResources();
    setObjectName(QStringLiteral("frmSplash"));
    setWindowTitle(QStringLiteral("Info"));
    setFixedSize(199, 238);

    Label1 = new QLabel(titleText(version), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont bold = Label1->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.15);
    Label1->setFont(bold);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setGeometry(0, 14, width(), 24);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    const qreal dpr = devicePixelRatioF();
    QPixmap logo(QSize(48, 48) * dpr);
    logo.setDevicePixelRatio(dpr);
    logo.fill(Qt::transparent);
    {
        QSvgRenderer svg(QStringLiteral(":/logo.svg"));
        QPainter painter(&logo);
        svg.render(&painter, QRectF(0, 0, 48, 48));
    }
    Image1->setPixmap(logo);
    Image1->setGeometry((width() - 48) / 2, 50, 48, 48);

    Label2 = new QLabel(QStringLiteral("Prüfprotokolle für ortsveränderliche\nelektrische Betriebsmittel\n\n"
                                       "© Morlex Software"),
                        this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label2->setWordWrap(true);
    Label2->setGeometry(6, 110, width() - 12, 80);

    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button1->setGeometry((width() - 75) / 2, height() - 40, 75, 27);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
}

QString TfrmSplash::titleText(const QString& version)
{
    return QStringLiteral("Ohmvista V") + version.left(6);
}
