#pragma once
// Lists and tables that scroll sideways rather than cut their texts.
class QAbstractItemView;

// Texts are never shortened with "…"; the view scrolls sideways, pixel by pixel, when
// they need more room than it has.
void scrollSideways(QAbstractItemView* view);
