#pragma once
// A window that edits the current record of one data source: "&Sichern und Schließen"
// posts and hides, "&Abbrechen und Schließen" (also Escape) cancels and hides, and closing
// it while the record is being edited asks whether to save.
#include <QWidget>

class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace ds {
class DataSource;
}

class TRecordWindow : public QWidget {
    Q_OBJECT
public:
    explicit TRecordWindow(QWidget* parent = nullptr);

    ds::DataSource* recordSource() const { return m_source; }

    QPushButton* btnSave;
    QPushButton* btnCancel;

    // Shows the window in front, without blocking the others.
    void showInFront();

public slots:
    // Posts a record being edited, then hides; a refused post keeps the window open.
    void btnSaveClick();
    // Drops the changes, then hides.
    void btnCancelClick();

protected:
    void setRecordSource(ds::DataSource* source) { m_source = source; }
    // Where the subclass puts its controls, above the two buttons.
    QVBoxLayout* body() const { return m_body; }
    // The row of the two buttons at the bottom (cancel, save).
    QHBoxLayout* buttonRow() const { return m_buttons; }
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // True when nothing is left in edit or insert state.
    bool finishEditing(bool save);
    ds::DataSource* m_source = nullptr;
    QVBoxLayout* m_body;
    QHBoxLayout* m_buttons;
};
