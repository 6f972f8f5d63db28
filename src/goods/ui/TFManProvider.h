#pragma once

#include <QDialog>
#include <QVariantMap>

class QPushButton;
class QTableWidget;

// The suppliers by number, with add, edit and delete. With {"chooser": true} it is the supplier chooser of
// the bill windows: a double click or Enter sets the property "chosenProviderId" (qint64) and accepts; a
// first supplier can be added right there.
class TFManProvider : public QDialog
{
    Q_OBJECT
public:
    explicit TFManProvider(const QVariantMap &args = {}, QWidget *parent = nullptr);
    QTableWidget *grid() const { return m_grid; }
    bool isChooser() const { return m_chooser; }
    void reload();
    void locate(qint64 providerId);

public slots:
    void BB_appendClick();
    void BB_editClick();
    void BB_deleteClick();
    void BB_chooseClick();
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    qint64 currentId() const;
    // Double click or Enter: choose in chooser mode, else edit.
    void activate();

    bool m_chooser;
    QTableWidget *m_grid;
    bool m_changed = false;
};
