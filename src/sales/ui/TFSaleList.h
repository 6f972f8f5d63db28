#pragma once

#include <QDialog>
#include <QVariantMap>

class QPlainTextEdit;

// The salespersons offered by the bill window (saleName.ini), one a line of at most ten characters. Accepted
// after a save.
class TFSaleList : public QDialog
{
    Q_OBJECT
public:
    explicit TFSaleList(const QVariantMap &args = {}, QWidget *parent = nullptr);
    QPlainTextEdit *memo() const { return m_memo; }

public slots:
    void BB_saveClick();

private:
    QString m_original;
    QPlainTextEdit *m_memo;
};
