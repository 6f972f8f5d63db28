#pragma once

#include <QDialog>
#include <QVariantMap>

class DataGrid;
class PagedQueryModel;
class QLabel;
class QPushButton;
class QTreeWidget;

// "短信库管理": the message library. Categories on the left under "所有短信类别", their messages on the right.
// Opened with "choose" true by a composer: a double-click on a message sets the property "chosenText" to
// its text and closes the window with Accepted.
class TFManSmsLib : public QDialog
{
    Q_OBJECT
public:
    explicit TFManSmsLib(const QVariantMap &args = {}, QWidget *parent = nullptr);
    ~TFManSmsLib() override;

    QTreeWidget *tree() const { return m_tree; }
    DataGrid *grid() const { return m_grid; }
    PagedQueryModel *model() const { return m_model; }
    QLabel *countLabel() const { return m_count; }
    QPushButton *button(const char *name) const;
    bool chooseMode() const { return m_choose; }

    // The category chosen in the tree; 0 for the root.
    qint64 currentClassId() const;
    void selectClass(qint64 classId);
    // Rereads the categories and the messages, keeping the chosen category when it is still there.
    void reload(qint64 selectClassId = -1);
    // Writes the messages shown to a .xlsx or .txt file; false and a message box on failure.
    bool exportMessages(const QString &path);

public slots:
    void BB_newClick();
    void BB_editClick();
    void BB_deleteClick();
    void BB_importClick();
    void BB_exportClick();
    void BB_chooseClick();
    void BB_addClassClick();
    void BB_editClassClick();
    void BB_deleteClassClick();
    void BB_manClassClick();

private:
    void showMessages();
    void rowActivated(int row);

    bool m_choose = false;
    QTreeWidget *m_tree;
    DataGrid *m_grid;
    PagedQueryModel *m_model;
    QLabel *m_count;
};
