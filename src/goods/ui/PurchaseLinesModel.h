#pragma once

#include "goods/PurchaseBills.h"

#include <QAbstractTableModel>

// The lines of the bill window. Quantity and prices are edited in place (the money follows at once); what is
// typed into the number or name cell is not stored but handed to the window, which finds the goods.
class PurchaseLinesModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { RowNo, Number, Name, Size, Unit, Quantity, Price, Cost, Money, Remark, ColumnCount };

    explicit PurchaseLinesModel(QObject *parent = nullptr);

    const QList<PurchaseBills::Line> &lines() const { return m_lines; }
    void setLines(const QList<PurchaseBills::Line> &lines);
    const PurchaseBills::Line &line(int row) const { return m_lines.at(row); }
    void setLine(int row, const PurchaseBills::Line &line);
    void appendLine();
    void removeLine(int row);
    // Read-only once the bill is saved: its lines change only through the line window.
    void setEditable(bool editable);
    bool isEditable() const { return m_editable; }
    // Decimals of the price columns.
    void setPriceDecimals(int decimals);
    // RoundMoney of the lines' money, in fen.
    qint64 totalFen() const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

signals:
    // Text typed into the number (nameCell false) or the name cell of a line.
    void goodsTyped(int row, bool nameCell, const QString &text);
    void totalChanged();

private:
    QString numberText(const QVariant &value, int decimals) const;

    QList<PurchaseBills::Line> m_lines;
    bool m_editable = true;
    int m_decimals = 2;
};
