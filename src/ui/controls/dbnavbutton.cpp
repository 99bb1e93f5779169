/*
 * Data-set navigation buttons: each TDBNavButton runs one action (move, insert, append, edit,
 * post, cancel, refresh, delete) on its data source's data set when clicked, and turns itself on
 * or off from the notifications its TDBNavDataLink forwards for activity, data and editing
 * changes. The button owns its link, and the link reaches the button only through FNavButton.
 * Pictures come from a pixmap strip whose first glyph is the normal one and whose second, if
 * present, is the disabled one; the default strip is rebuilt for the button's style and on palette
 * changes. DBNavigator lays out one icon-only button per table entry and hands the source and
 * delete confirmation to all of them.
 */
#include "ui/controls/dbnavbutton.h"

#include "app/core/dialogs.h"
#include "ui/controls/errorbox.h"
#include "ui/controls/fielddatalink.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QStyleOptionToolButton>
#include <QStylePainter>

// ------------------------------------------------------------------ TDBNavDataLink

TDBNavDataLink::~TDBNavDataLink()
{
    // Each callback below checks FNavButton, so once it is null no notification reaches the
    // button.
    FNavButton = nullptr;
}

// Goes through updateEnabledActive, which turns the button off when inactive and otherwise reruns
// both the data and the editing checks.
void TDBNavDataLink::activeChanged()
{
    if (FNavButton)
        FNavButton->updateEnabledActive();
}

void TDBNavDataLink::dataSetChanged()
{
    if (FNavButton)
        FNavButton->updateEnabledData();
}

void TDBNavDataLink::editingChanged()
{
    if (FNavButton)
        FNavButton->updateEnabledEditing();
}

// ------------------------------------------------------------------ TDBNavButton

TDBNavButton::TDBNavButton(QWidget* parent) : QToolButton(parent), FDataLink(std::make_unique<TDBNavDataLink>(this))
{
    setAutoRaise(true);
    // Without focus, a click leaves the edited control focused, which is why BtnClick hands over
    // pending input itself.
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The same 75 x 25 that sizeHint keeps as its minimum.
    resize(75, 25);
    loadDefaultGlyph();
    connect(this, &QToolButton::clicked, this, &TDBNavButton::onClicked);
}

TDBNavButton::~TDBNavButton()
{
    disconnect(m_watch);
}

void TDBNavButton::setDataSource(ds::DataSource* src)
{
    // The previous source's destruction must no longer update this button.
    disconnect(m_watch);
    FDataLink->setDataSource(src);
    if (src) {
        // the source clears the link when it goes: the button then turns off
        m_watch = connect(src, &QObject::destroyed, this, &TDBNavButton::updateEnabledActive);
    }
    updateEnabledActive();
}

void TDBNavButton::setButtonStyle(TNavBtnStyle style)
{
    FNavBtnStyle = style;
    // Only the default picture follows the style; one set through setGlyph or setGlyphStrip stays.
    if (!hasGlyph() || m_defaultGlyph)
        loadDefaultGlyph();
}

void TDBNavButton::setGlyph(const QIcon& icon)
{
    // A picture set here is kept on palette changes, unlike the default strip.
    m_defaultGlyph = false;
    m_numGlyphs = 1;
    setIcon(icon);
}

void TDBNavButton::setGlyphStrip(const QPixmap& strip, int numGlyphs)
{
    m_defaultGlyph = false;
    setStripIcon(strip, numGlyphs);
}

void TDBNavButton::setStripIcon(const QPixmap& strip, int numGlyphs)
{
    // At least one glyph, so the width division below never divides by zero; glyphs past the
    // second are ignored.
    m_numGlyphs = std::max(1, numGlyphs);
    if (strip.isNull()) {
        setIcon(QIcon());
        return;
    }
    // Each cut piece keeps the strip's pixel ratio, so a 48-pixel strip of two glyphs at ratio 2
    // gives 24-pixel pieces shown 12 wide.
    const qreal dpr = strip.devicePixelRatio();
    const int w = strip.width() / m_numGlyphs;
    QIcon icon;
    QPixmap normal = strip.copy(0, 0, w, strip.height());
    normal.setDevicePixelRatio(dpr);
    icon.addPixmap(normal, QIcon::Normal);
    if (m_numGlyphs >= 2) {
        QPixmap disabled = strip.copy(w, 0, w, strip.height());
        disabled.setDevicePixelRatio(dpr);
        icon.addPixmap(disabled, QIcon::Disabled);
    }
    setIcon(icon);
    // Device-independent size, so the icon is not drawn at twice its size on high-density screens.
    setIconSize(normal.deviceIndependentSize().toSize());
}

void TDBNavButton::loadDefaultGlyph()
{
    // Falls back to ratio 1 when no application object exists yet.
    const qreal dpr = qApp ? qApp->devicePixelRatio() : 1.0;
    setStripIcon(defaultGlyphStrip(FNavBtnStyle, dpr), 2);
    m_defaultGlyph = true;
}

void TDBNavButton::changeEvent(QEvent* e)
{
    QToolButton::changeEvent(e);
    // Only the default picture is rebuilt for the new palette.
    if (m_defaultGlyph && e->type() == QEvent::PaletteChange)
        loadDefaultGlyph();
}

void TDBNavButton::setGlyphAbove(bool above)
{
    setToolButtonStyle(above ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonTextBesideIcon);
}

QSize TDBNavButton::sizeHint() const
{
    return QToolButton::sizeHint().expandedTo(QSize(75, 25));
}

void TDBNavButton::paintEvent(QPaintEvent*)
{
    // The style draws the frame; picture and caption are laid out here so a caption in a
    // narrow button is shown whole instead of being cut in the middle.
    QStylePainter p(this);
    QStyleOptionToolButton opt;
    initStyleOption(&opt);
    const QString caption = opt.text;
    const QIcon picture = opt.icon;
    // Caption and picture are removed from the option so the style draws only the frame.
    opt.text.clear();
    opt.icon = QIcon();
    p.drawComplexControl(QStyle::CC_ToolButton, opt);

    const QRect area = rect().adjusted(2, 2, -2, -2);
    // Disabled wins over hover; hover uses the icon's Active pixmap.
    const QIcon::Mode mode = !isEnabled() ? QIcon::Disabled : (opt.state & QStyle::State_MouseOver) ? QIcon::Active : QIcon::Normal;
    const QPixmap pm = picture.isNull() ? QPixmap() : picture.pixmap(iconSize(), devicePixelRatioF(), mode);
    const QSize pmSize = pm.isNull() ? QSize() : pm.deviceIndependentSize().toSize();
    const bool withText = !caption.isEmpty() && toolButtonStyle() != Qt::ToolButtonIconOnly;
    const QFontMetrics fm = fontMetrics();
    int flags = Qt::AlignCenter;
    flags |= style()->styleHint(QStyle::SH_UnderlineShortcut, &opt, this) ? Qt::TextShowMnemonic : Qt::TextHideMnemonic;
    const QSize textSize = withText ? fm.size(Qt::TextShowMnemonic, caption) : QSize();

    QRect pmRect, textRect;
    if (!withText) {
        pmRect = QStyle::alignedRect(layoutDirection(), Qt::AlignCenter, pmSize, area);
    } else if (toolButtonStyle() == Qt::ToolButtonTextUnderIcon) {
        const int gap = pm.isNull() ? 0 : 2;
        // Centres picture, gap and caption as one stack, e.g. area height 46 with a 16-pixel
        // picture, gap 2 and 14-pixel text gives top = area.top() + 7.
        const int top = area.top() + (area.height() - pmSize.height() - gap - textSize.height()) / 2;
        pmRect = QRect(area.left() + (area.width() - pmSize.width()) / 2, top, pmSize.width(), pmSize.height());
        // the caption may use the whole width of the button
        textRect = QRect(0, top + pmSize.height() + gap, width(), textSize.height());
    } else {
        const int gap = pm.isNull() ? 0 : 4;
        const int total = pmSize.width() + gap + textSize.width();
        // When picture and caption are wider than the area, left is clamped to the area's edge so
        // the caption's start stays visible.
        const int left = area.left() + std::max(0, (area.width() - total) / 2);
        pmRect = QRect(left, area.top() + (area.height() - pmSize.height()) / 2, pmSize.width(), pmSize.height());
        // The caption's rectangle is never narrower than its text, so it may run past the right
        // edge rather than be elided.
        textRect = QRect(left + pmSize.width() + gap, area.top(), std::max(textSize.width(), area.right() - left - pmSize.width() - gap + 1), area.height());
        // Left alignment, because the text rectangle already starts just after the picture.
        flags = (flags & ~Qt::AlignHorizontal_Mask) | Qt::AlignLeft;
    }
    if (!pm.isNull())
        p.drawPixmap(pmRect.topLeft(), pm);
    if (withText)
        p.drawItemText(textRect, flags, palette(), isEnabled(), caption, QPalette::ButtonText);
}

void TDBNavButton::onClicked()
{
    runGuarded(this, [this] { BtnClick(); });
}

void TDBNavButton::BtnClick()
{
    ds::DataSource* src = dataSource();
    // With no source or an inactive one nothing is done, but FOnNavClick below still runs.
    if (src && src->state() != ds::State::Inactive) {
        ds::DataSet* d = src->dataSet();
        // The button takes no focus, so a control may still hold typed input: hand it over
        // first, as leaving the control would. Cancel and delete throw input away anyway.
        if (FNavBtnStyle != nbsCancel && FNavBtnStyle != nbsDelete)
            ctl::commitPendingInput(d);
        // FBeforeAction sees the committed input and runs before the data set moves or changes.
        if (FBeforeAction)
            FBeforeAction(this);
        switch (FNavBtnStyle) {
        case nbsFirst: d->first(); break;
        case nbsPrior: d->prior(); break;
        case nbsNext: d->next(); break;
        case nbsLast: d->last(); break;
        case nbsAppend: d->append(); break;
        case nbsInsert: d->insert(); break;
        case nbsEdit: d->edit(); break;
        case nbsPost: d->post(); break;
        case nbsCancel: d->cancel(); break;
        case nbsRefresh: d->refresh(); break;
        case nbsDelete:
            // Without FConfirmDelete the record goes at once; with it, only Ok deletes.
            if (!FConfirmDelete
                || dialogs().message(this, QStringLiteral("Datensatz löschen?"), QString(), IDialogs::Question,
                                     IDialogs::Ok | IDialogs::Cancel, IDialogs::Ok)
                       == IDialogs::Ok)
                d->remove();
            break;
        }
    }
    // Runs after the action, and also when none was taken.
    if (FOnNavClick)
        FOnNavClick(this);
}

void TDBNavButton::updateEnabledActive()
{
    // Inactive turns off every style, including Post and Cancel.
    if (!FDataLink->active()) {
        setEnabled(false);
        return;
    }
    updateEnabledData();
    updateEnabledEditing();
}

void TDBNavButton::updateEnabledData()
{
    ds::DataSet* d = FDataLink->dataSet();
    const bool active = FDataLink->active();
    // Only the position-bound styles are decided here: First and Prior go off at bof, Next and
    // Last at eof, Delete when both hold, that is on an empty data set.
    switch (FNavBtnStyle) {
    case nbsFirst:
    case nbsPrior:
        setEnabled(active && !d->bof());
        break;
    case nbsNext:
    case nbsLast:
        setEnabled(active && !d->eof());
        break;
    case nbsDelete:
        setEnabled(active && d->canModify() && !(d->bof() && d->eof()));
        break;
    default:
        break;
    }
}

void TDBNavButton::showReadOnlyReason()
{
    // Only the styles that change data show the read-only reason.
    switch (FNavBtnStyle) {
    case nbsAppend:
    case nbsInsert:
    case nbsEdit:
    case nbsDelete:
        break;
    default:
        return;
    }
    ds::DataSet* d = FDataLink->dataSet();
    // the reason belongs to the login, so it is said also while nothing is chosen
    const QString why = d ? d->readOnlyReason() : QString();
    if (!why.isEmpty()) {
        // The own hint is saved only on the first switch, so a later reason never overwrites it
        // and it comes back once no reason is given.
        if (!m_readOnlyTip)
            m_hint = toolTip();
        m_readOnlyTip = true;
        setToolTip(why);
    } else if (m_readOnlyTip) {
        m_readOnlyTip = false;
        setToolTip(m_hint);
    }
}

void TDBNavButton::updateEnabledEditing()
{
    showReadOnlyReason();
    ds::DataSet* d = FDataLink->dataSet();
    // canModify is asked only when the link is active, so an absent data set is not touched here.
    const bool modifiable = FDataLink->active() && d->canModify();
    const bool editing = modifiable && d->isEditing();
    switch (FNavBtnStyle) {
    case nbsAppend:
    case nbsInsert:
        // With m_newOnlyInBrowse set, a new record cannot be started while one is being edited.
        setEnabled(modifiable && !(m_newOnlyInBrowse && editing));
        break;
    case nbsRefresh:
        setEnabled(modifiable);
        break;
    case nbsEdit:
        setEnabled(modifiable && !editing);
        break;
    case nbsDelete:
        // the same rule as on data changes; a data set made read-only says so here
        setEnabled(modifiable && !(d->bof() && d->eof()));
        break;
    case nbsPost:
    case nbsCancel:
        // Post and Cancel exist only while a record is being edited.
        setEnabled(editing);
        break;
    default:
        break;
    }
}

// ------------------------------------------------------------------ DBNavigator

namespace {

struct NavEntry {
    TNavBtnStyle style;
    const char* hint;
};

// Table order is the buttons' order from left to right; nbsAppend has no entry here.
const NavEntry kNavigatorButtons[] = {
    {nbsFirst, "Erster Datensatz"},        {nbsPrior, "Vorheriger Datensatz"},
    {nbsNext, "Nächster Datensatz"},       {nbsLast, "Letzter Datensatz"},
    {nbsInsert, "Datensatz einfügen"},     {nbsDelete, "Datensatz löschen"},
    {nbsEdit, "Datensatz bearbeiten"},     {nbsPost, "Änderungen speichern"},
    {nbsCancel, "Bearbeitung abbrechen"},  {nbsRefresh, "Daten aktualisieren"},
};

} // namespace

DBNavigator::DBNavigator(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    // m_buttons is filled by position, one slot per table entry.
    size_t i = 0;
    for (const NavEntry& e : kNavigatorButtons) {
        auto* b = new TDBNavButton(this);
        b->setButtonStyle(e.style);
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        b->setAutoRaise(false);
        b->setToolTip(QString::fromUtf8(e.hint));
        b->setFixedSize(25, 25);
        // Off until a data source is set and its link reports the state.
        b->setEnabled(false);
        row->addWidget(b);
        m_buttons[i++] = b;
    }
    // The stretch keeps the buttons together at the left.
    row->addStretch(1);
}

void DBNavigator::setDataSource(ds::DataSource* src)
{
    for (TDBNavButton* b : m_buttons)
        b->setDataSource(src);
}

ds::DataSource* DBNavigator::dataSource() const
{
    // All buttons get the same source, so the first one answers for all.
    return m_buttons[0]->dataSource();
}

void DBNavigator::setConfirmDelete(bool on)
{
    for (TDBNavButton* b : m_buttons)
        b->setConfirmDelete(on);
}

TDBNavButton* DBNavigator::button(TNavBtnStyle style) const
{
    // The first button of that style; a style missing from the table, such as nbsAppend, gives
    // nullptr.
    for (TDBNavButton* b : m_buttons)
        if (b->buttonStyle() == style)
            return b;
    return nullptr;
}
