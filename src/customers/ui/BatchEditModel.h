#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>

class BatchEdit;

// The batch editor's grid: the shown columns of the customers, edited in place; the rights decide which
// cells take edits.
class BatchEditModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    BatchEditModel(BatchEdit &edit, QObject *parent = nullptr);

    const QStringList &shownColumns() const { return m_columns; }
    int columnOf(const QString &column) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Everything was saved: the stored values are the shown ones now.
    void refresh();

private:
    BatchEdit &m_edit;
    QStringList m_columns;
    QHash<QString, QString> m_titles; // lower-case column -> title
};
