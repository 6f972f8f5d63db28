#pragma once

#include "goods/GoodsCatalogue.h"

#include <QHash>
#include <QIdentityProxyModel>
#include <QSet>
#include <QVariantMap>

class PagedQueryModel;

// The batch grid's rows: a paged view of every goods with the user's edits kept per goods id, so that a
// catalogue of any size opens at once and sorting or scrolling never loses an edit. Only the edited rows are
// read whole (when first edited), and only the edited columns are written.
class GoodsBatchModel : public QIdentityProxyModel
{
    Q_OBJECT
public:
    // guarded: the user may not change stock, purchase or cost price (L6).
    explicit GoodsBatchModel(PagedQueryModel *source, bool guarded, QObject *parent = nullptr);

    PagedQueryModel *pagedSource() const { return m_source; }
    bool isEditableColumn(int column) const;
    bool hasChanges() const { return !m_edits.isEmpty(); }
    // The rows as loaded and as edited, for GoodsCatalogue::updateAll.
    QList<GoodsCatalogue::Change> changes() const;
    // After a save: the edits are what is stored now.
    void clearChanges();

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    // An entry that does not fit its column was not taken.
    void refused(const QString &text);

private:
    QString field(int column) const;

    struct Edit {
        QVariantMap loaded; // every editable column as read when the row was first edited
        QVariantMap changed;
    };
    PagedQueryModel *m_source;
    QSet<QString> m_readOnly;
    QHash<qint64, Edit> m_edits;
};
