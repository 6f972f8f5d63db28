#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;

// "编辑短信": the text of one queued message; the length is shown as the phone will count it.
class TFEditSms : public QDialog
{
    Q_OBJECT
public:
    explicit TFEditSms(qint64 readySmsId, QWidget *parent = nullptr);

    void BB_saveClick();

private:
    qint64 m_id;
    QLabel *m_length;
    QPlainTextEdit *m_text;
};
