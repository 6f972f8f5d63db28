#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QListWidget;
class QPushButton;

// Edits one pick list file of the program home (one entry a line): add, change, delete, move up and down,
// save. Accepted after the list was saved.
class PickListDialog : public QDialog
{
    Q_OBJECT
public:
    PickListDialog(const QString &title, const QString &fileName, QWidget *parent = nullptr);

    QStringList entries() const;
    QListWidget *list() const { return m_list; }
    QLineEdit *edit() const { return m_edit; }
    QPushButton *button(const QString &objectName) const;

public slots:
    void BB_addClick();
    void BB_changeClick();
    void BB_deleteClick();
    void BB_upClick();
    void BB_downClick();
    bool BB_saveClick();

private:
    void move(int by);

    QString m_path;
    QListWidget *m_list;
    QLineEdit *m_edit;
};
