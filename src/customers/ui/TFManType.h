#pragma once

#include <QDialog>

class QTableWidget;

// The list of customer types with add, edit and delete.
class TFManType : public QDialog
{
    Q_OBJECT
public:
    explicit TFManType(QWidget *parent = nullptr);
    QTableWidget *grid() const { return m_grid; }
    void reload();

public slots:
    void BB_appendClick();
    void BB_editClick();
    void BB_deleteClick();

private:
    qint64 currentId() const;
    QTableWidget *m_grid;
    bool m_changed = false;
};
