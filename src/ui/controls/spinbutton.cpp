#include "ui/controls/spinbutton.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QToolButton>
#include <QVBoxLayout>

TSpinButton::TSpinButton(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    auto make = [this, layout](Qt::ArrowType arrow, const char* name) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setArrowType(arrow);
        // the control as a whole holds the focus, not its halves
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRepeat(true);
        b->setFixedWidth(18);
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        b->setMinimumHeight(10);
        layout->addWidget(b);
        return b;
    };
    m_up = make(Qt::UpArrow, "up");
    m_down = make(Qt::DownArrow, "down");
    connect(m_up, &QToolButton::clicked, this, &TSpinButton::upClick);
    connect(m_down, &QToolButton::clicked, this, &TSpinButton::downClick);
}

void TSpinButton::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Up && !(e->modifiers() & ~Qt::KeypadModifier)) {
        emit upClick();
        e->accept();
        return;
    }
    if (e->key() == Qt::Key_Down && !(e->modifiers() & ~Qt::KeypadModifier)) {
        emit downClick();
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

void TSpinButton::paintEvent(QPaintEvent*)
{
    if (!hasFocus())
        return;
    // the focus shows as a frame around both halves
    QPainter p(this);
    QStyleOptionFocusRect opt;
    opt.initFrom(this);
    opt.rect = rect();
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &opt, &p, this);
}
