#pragma once

#include <QDialog>

class QTableWidget;

// The goods categories by number, with add, edit and delete. Accepted when anything changed, so that the
// catalogue rebuilds its tree.
class TFManGoodsType : public QDialog
{
    Q_OBJECT
public:
    explicit TFManGoodsType(QWidget *parent = nullptr);
    QTableWidget *grid() const { return m_grid; }
    void reload();
    // Selects the row of that category.
    void locate(qint64 typeId);

public slots:
    void BB_appendClick();
    void BB_editClick();
    void BB_deleteClick();
    void reject() override;

private:
    qint64 currentId() const;
    QTableWidget *m_grid;
    bool m_changed = false;
};
