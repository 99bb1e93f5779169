#pragma once
// A push button that carries out one record action on the data set behind its data
// source and enables itself from that data set's state; and a navigator bar of ten such
// buttons.
#include "data/dataset/dataset.h"

#include <QIcon>
#include <QToolButton>
#include <array>
#include <functional>
#include <memory>

// The action of a button (the ordinals are stable: 0 to 10).
enum TNavBtnStyle {
    nbsFirst,
    nbsPrior,
    nbsNext,
    nbsLast,
    nbsAppend,
    nbsInsert,
    nbsDelete,
    nbsEdit,
    nbsPost,
    nbsCancel,
    nbsRefresh
};

class TDBNavButton;
using ENavBtnClick = std::function<void(TDBNavButton* Sender)>;

// The button's link: active/inactive, data changed (opened, scrolled, refreshed) and
// editing changed each recompute the part of the enabled state they affect.
class TDBNavDataLink : public ds::DataLink {
public:
    explicit TDBNavDataLink(TDBNavButton* button) : FNavButton(button) {}
    ~TDBNavDataLink() override;

private:
    void activeChanged() override;
    void dataSetChanged() override;
    void editingChanged() override;
    TDBNavButton* FNavButton;
};

class TDBNavButton : public QToolButton {
    Q_OBJECT
public:
    explicit TDBNavButton(QWidget* parent = nullptr);
    ~TDBNavButton() override;

    void setDataSource(ds::DataSource* src);
    ds::DataSource* dataSource() const { return FDataLink->dataSource(); }
    // A button with its default picture gets the new action's picture; a picture the
    // window gave it stays.
    void setButtonStyle(TNavBtnStyle style);
    TNavBtnStyle buttonStyle() const { return FNavBtnStyle; }
    // Called after every click, also without a data source; not when the action failed.
    void setOnClick(ENavBtnClick h) { FOnNavClick = std::move(h); }
    const ENavBtnClick& onClick() const { return FOnNavClick; }
    // Called before the action is carried out.
    void setBeforeAction(ENavBtnClick h) { FBeforeAction = std::move(h); }
    const ENavBtnClick& beforeAction() const { return FBeforeAction; }
    // An append or insert button that stays disabled while a record is being edited or
    // inserted (a second click would otherwise save the half-entered one first).
    void setNewOnlyInBrowse(bool on) { m_newOnlyInBrowse = on; }
    // Ask "Datensatz löschen?" before deleting (default true).
    void setConfirmDelete(bool on) { FConfirmDelete = on; }
    bool confirmDelete() const { return FConfirmDelete; }

    // -- picture: an image, or a strip of equal images side by side (normal, disabled)
    void setGlyph(const QIcon& icon);
    void setGlyphStrip(const QPixmap& strip, int numGlyphs);
    bool hasGlyph() const { return !icon().isNull(); }
    int numGlyphs() const { return m_numGlyphs; }
    // The picture of the current action, drawn by the program itself.
    void loadDefaultGlyph();
    // Picture above the caption (true) or beside it (false, the default).
    void setGlyphAbove(bool above);
    bool glyphAbove() const { return toolButtonStyle() == Qt::ToolButtonTextUnderIcon; }
    // Strip of two images (normal, disabled) of an action's default picture.
    static QPixmap defaultGlyphStrip(TNavBtnStyle style, qreal devicePixelRatio = 1.0);

    // Carries out the click: before-action, the action, OnClick. Raises what the action
    // raised (OnClick is then not called); a click on the button shows it instead.
    virtual void BtnClick();

    // Enabled state from the data set: all of it / position-dependent / editing-dependent.
    void updateEnabledActive();
    void updateEnabledData();
    void updateEnabledEditing();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;
    // A style switch between light and dark buttons redraws the default picture.
    void changeEvent(QEvent* e) override;

private:
    void onClicked();
    void setStripIcon(const QPixmap& strip, int numGlyphs);
    // A button that would change a read-only data set says why it is disabled.
    void showReadOnlyReason();
    QString m_hint;
    bool m_readOnlyTip = false;

    std::unique_ptr<TDBNavDataLink> FDataLink;
    TNavBtnStyle FNavBtnStyle = nbsFirst;
    ENavBtnClick FOnNavClick;
    ENavBtnClick FBeforeAction;
    bool FConfirmDelete = true;
    bool m_newOnlyInBrowse = false;
    int m_numGlyphs = 1;
    bool m_defaultGlyph = false;
    QMetaObject::Connection m_watch;
};

// A bar of ten record buttons: first, prior, next, last, insert, delete, edit, post,
// cancel, refresh; pictures only, with tool tips.
class DBNavigator : public QWidget {
    Q_OBJECT
public:
    explicit DBNavigator(QWidget* parent = nullptr);

    void setDataSource(ds::DataSource* src);
    ds::DataSource* dataSource() const;
    void setConfirmDelete(bool on);
    // The button of an action; null for append, which the bar does not carry.
    TDBNavButton* button(TNavBtnStyle style) const;

private:
    std::array<TDBNavButton*, 10> m_buttons{};
};
