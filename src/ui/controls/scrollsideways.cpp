#include "ui/controls/scrollsideways.h"

#include <QAbstractItemView>

void scrollSideways(QAbstractItemView* view)
{
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view->setTextElideMode(Qt::ElideNone);
}
