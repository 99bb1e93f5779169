#pragma once
// "Fälligkeiten": one due-date window, kept while the main window lives; it goes to
// items through the main window.
#include <QObject>
#include <QPointer>

class ICommandHost;
class TfrmFaelligkeiten;

class DueListActions : public QObject {
public:
    explicit DueListActions(ICommandHost& host, QObject* parent = nullptr);

    // Shows the window in front, made at the first call.
    void showDueList();
    TfrmFaelligkeiten* window() const;

private:
    ICommandHost& m_host;
    QPointer<TfrmFaelligkeiten> m_window;
};
