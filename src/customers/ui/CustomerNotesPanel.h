#pragma once

#include <QHash>
#include <QTabWidget>

class QPushButton;
class QTableWidget;

// The customer editor's lower pages: follow-ups (客户跟踪), special reminders (特别提醒), memos (备忘记事)
// with their commands, the sales lines (销售明细) and the other contacts of the same company. It shows what
// CustomerRepository and CustomerSales return for the customer the editor names.
class CustomerNotesPanel : public QTabWidget
{
    Q_OBJECT
public:
    enum Page { FollowUps, Notices, Remarks, Sales, SameCompany };

    explicit CustomerNotesPanel(QWidget *parent = nullptr);

    QTableWidget *table(int page) const;
    QPushButton *button(const QString &objectName) const;

    // Re-reads the notes and sales of the customer (nothing for 0). A failed read is shown to the user.
    void showCustomer(qint64 customId);
    // The other customers of that company; the customer itself is left out.
    void showSameCompany(const QString &company, qint64 customId);
    // The key of the same-company row the user is on; 0 when none.
    qint64 currentContact() const;

    // The note commands of pages FollowUps, Notices and Remarks; they need a shown customer.
    void addNote(int page);
    void editNote(int page);
    void deleteNotes(int page);

signals:
    // A note of that page was added, changed or deleted.
    void notesChanged(int page);
    // "修改联系人" or a double-click on a same-company row.
    void contactRequested();

private:
    // Runs the editor of that page's notes; its dialog result.
    int openEditor(int page, const QVariantMap &args);
    QWidget *notePage(QTableWidget *table, int page, const QList<QPair<QString, QString>> &commands);

    qint64 m_customId = 0;
    QTableWidget *m_tables[5] = {};
    QHash<QString, QPushButton *> m_buttons;
};
