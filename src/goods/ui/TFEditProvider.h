#pragma once

#include "goods/GoodsProviders.h"

#include <QDialog>
#include <QHash>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// Edits one supplier ({"providerId": id}, none to add); Accepted after a successful save.
class TFEditProvider : public QDialog
{
    Q_OBJECT
public:
    static constexpr int maxRemarkLength = 4000;

    explicit TFEditProvider(qint64 providerId = 0, QWidget *parent = nullptr);
    // The box of a text column (GProviderNo, GProviderName, ...); GRemark is the memo.
    QLineEdit *edit(const QString &column) const { return m_edits.value(column); }
    QPlainTextEdit *remarkEdit() const { return m_remark; }
    QPushButton *recordsButton() const { return m_records; }
    qint64 providerId() const { return m_provider.id; }

public slots:
    void BB_saveClick();
    void BB_recordsClick();

private:
    QLineEdit *addEdit(const QString &column, int maxLength);
    void limitRemark();

    GoodsProviders::Provider m_provider;
    QHash<QString, QLineEdit *> m_edits;
    QPlainTextEdit *m_remark;
    QPushButton *m_records;
};
