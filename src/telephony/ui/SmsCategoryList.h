#pragma once

#include <QDialog>

class QListWidget;

// "管理短信类别": the message categories as a list, with add, edit and delete. Accepted when something changed.
class SmsCategoryList : public QDialog
{
    Q_OBJECT
public:
    explicit SmsCategoryList(QWidget *parent = nullptr);
    QListWidget *list() const { return m_list; }
    void reload(qint64 selectId = 0);

public slots:
    void BB_addClick();
    void BB_editClick();
    void BB_deleteClick();

private:
    qint64 currentId() const;

    QListWidget *m_list;
    bool m_changed = false;
};
