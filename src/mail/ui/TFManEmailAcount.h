#pragma once

#include <QDialog>

class QPushButton;
class QSpinBox;
class QStandardItemModel;
class QTableView;

// The sender accounts ("邮件账户") and the global pause after a number of mails. Returns Accepted when an
// account was added, edited or deleted.
class TFManEmailAcount : public QDialog
{
    Q_OBJECT
public:
    explicit TFManEmailAcount(QWidget *parent = nullptr);

    void done(int result) override;

public slots:
    void BB_appendClick();
    void BB_editClick();
    void BB_deleteClick();

private:
    void reload(int selectId = 0);
    int currentId() const;

    bool m_rowsChanged = false;
    bool m_pauseChanged = false;
    QStandardItemModel *m_model = nullptr;
    QTableView *grdAccounts = nullptr;
    QSpinBox *edPauseAfter = nullptr;
    QSpinBox *edPauseMinutes = nullptr;
    QPushButton *BB_append = nullptr;
    QPushButton *BB_edit = nullptr;
    QPushButton *BB_delete = nullptr;
    QPushButton *BB_close = nullptr;
};
