#pragma once

#include <QDialog>
#include <QHash>
#include <QVariantMap>
#include <memory>

class BatchBirthdays;
class BatchBirthModel;
class QLabel;
class QProgressDialog;
class QPushButton;
class QTableView;
class QThread;

// "批量修改生日": the customers of the customer list (args "nodeIds", "notContactedDays") that have no birthday
// reminder, with their birthday settings edited in one grid. "保存(&S)" writes the rows and every birthday
// reminder in one transaction on a worker, the window showing how far it got; accepted once saved.
class TFBatchBirth : public QDialog
{
    Q_OBJECT
public:
    explicit TFBatchBirth(const QVariantMap &args, QWidget *parent = nullptr);
    ~TFBatchBirth() override; // waits for a running save

    BatchBirthdays &rows() const { return *m_rows; }
    BatchBirthModel *model() const { return m_model; }
    QTableView *view() const { return m_view; }
    QLabel *countLabel() const { return m_count; }
    QPushButton *button(const QString &objectName) const { return m_buttons.value(objectName); }
    bool saving() const { return m_thread != nullptr; }

signals:
    // A save ended; saved tells whether everything was written.
    void saveFinished(bool saved);

public slots:
    void BB_allSolarClick();
    void BB_allLunarClick();
    void BB_daysClick();
    void BB_saveClick();

protected:
    void done(int result) override; // not while a save runs

private:
    QPushButton *addButton(const char *name, const QString &text, void (TFBatchBirth::*slot)());
    void setAll(const QString &kind);
    void setBusy(bool busy);
    void showCount();

    std::unique_ptr<BatchBirthdays> m_rows;
    BatchBirthModel *m_model = nullptr;
    QTableView *m_view;
    QLabel *m_count;
    QHash<QString, QPushButton *> m_buttons;
    QThread *m_thread = nullptr;
    QProgressDialog *m_progress = nullptr;
};
