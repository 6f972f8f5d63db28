#pragma once

#include <QDialog>
#include <QVariantMap>

class QPlainTextEdit;

// Maintains one list file by hand ({"file": path, "title": caption}); Accepted after a save.
class TFHowSendList : public QDialog
{
    Q_OBJECT
public:
    explicit TFHowSendList(const QVariantMap &args = {}, QWidget *parent = nullptr);
    QPlainTextEdit *memo() const { return m_memo; }

public slots:
    void BB_saveClick();

private:
    QString m_file;
    QString m_original;
    QPlainTextEdit *m_memo;
};
