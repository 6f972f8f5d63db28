#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QPlainTextEdit;

// "编辑短信库": one library message, its text with the length counter and its category. A new message
// (id 0) starts in the given category. A category name typed that does not exist yet is added on save.
class TFEditSmsLib : public QDialog
{
    Q_OBJECT
public:
    explicit TFEditSmsLib(qint64 smsId = 0, qint64 classId = 0, QWidget *parent = nullptr);

    QPlainTextEdit *contentEdit() const { return m_content; }
    QComboBox *categoryBox() const { return m_category; }
    QLabel *lengthLabel() const { return m_length; }
    qint64 smsId() const { return m_id; }

public slots:
    void BB_saveClick();

private:
    qint64 m_id;
    QPlainTextEdit *m_content;
    QLabel *m_length;
    QComboBox *m_category;
};
