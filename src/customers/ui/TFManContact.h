#pragma once

#include <QDialog>

class CategoryTreeWidget;
class QLabel;

// The category manager: edits the tree and sets the default category for new customers. Accepted when
// anything changed.
class TFManContact : public QDialog
{
    Q_OBJECT
public:
    explicit TFManContact(QWidget *parent = nullptr);
    CategoryTreeWidget *tree() const { return m_tree; }
    QString defaultText() const;

public slots:
    void BB_setDefaultClick();

protected:
    void done(int result) override;

private:
    void showDefault();

    CategoryTreeWidget *m_tree;
    QLabel *m_default;
    bool m_changed = false;
};
