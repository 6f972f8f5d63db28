#pragma once

#include "telephony/GroupSendCandidates.h"

#include <QDialog>
#include <QHash>
#include <QVariantMap>
#include <atomic>
#include <memory>

class CategoryTreeWidget;
class PagedQueryModel;
class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableView;
class QThread;

// "群发短信": customers of a category (or all) who have a mobile number and were not sent to lately are moved into
// this operator's list of recipients, then one text, with each recipient's own salutation where "?%?" stands,
// is queued for all of them. Queuing runs on a worker with its own connection and can be cancelled (nothing is
// queued then). args "fromSearch": the customer search staged the recipients already. Closing empties this
// operator's list only.
class TFGroupSend : public QDialog
{
    Q_OBJECT
public:
    explicit TFGroupSend(const QVariantMap &args = {}, QWidget *parent = nullptr);
    ~TFGroupSend() override; // waits for a running queuing

    PagedQueryModel *candidates() const { return m_candidates; }
    PagedQueryModel *staged() const { return m_staged; }
    CategoryTreeWidget *tree() const { return m_tree; }
    bool queuing() const { return m_thread != nullptr; }
    QString owner() const { return m_owner; }

signals:
    // A queuing run ended; queued rows went to Ready_sms (0 when cancelled or failed).
    void queuingFinished(int queued, bool cancelled);

public slots:
    void BB_addClick();
    void BB_addAllClick();
    void BB_delClick();
    void BB_delAllClick();
    void BB_allCustomerClick();
    void BB_smsLibClick();
    void BB_okClick();
    void BB_cancelClick();
    void insertSalutation();

protected:
    void done(int result) override; // not while queuing; empties this operator's list

private:
    QPushButton *addButton(const char *name, const QString &text, void (TFGroupSend::*slot)());
    GroupSendCandidates::Filter filter() const;
    void showCandidates();
    void showStaged();
    void refreshCounts();
    void setBusy(bool busy);
    void showMessageMenu(const QPoint &pos);
    QList<qint64> selectedKeys(QTableView *view, PagedQueryModel *model) const;
    void queuingEnded(int queued, bool cancelled);

    QString m_owner;
    bool m_fromSearch = false;
    bool m_allCategories = false;
    CategoryTreeWidget *m_tree;
    QComboBox *m_carrier;
    QSpinBox *m_hours;
    QTableView *m_candidateView;
    QTableView *m_stagedView;
    PagedQueryModel *m_candidates;
    PagedQueryModel *m_staged;
    QLabel *m_candidateCount;
    QLabel *m_stagedCount;
    QComboBox *m_head;
    QCheckBox *m_nickname;
    QPlainTextEdit *m_text;
    QLabel *m_length;
    QProgressBar *m_progress;
    QHash<QString, QPushButton *> m_buttons;
    QThread *m_thread = nullptr;
    std::shared_ptr<std::atomic<bool>> m_cancel;
};
