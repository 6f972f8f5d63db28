#pragma once

#include "sales/SaleBills.h"

#include <QAbstractTableModel>

// The lines of the sales bill window. Quantity, price, discount and money are edited in place and the core's
// line rules keep money, discount and points in step; what is typed into the number or name cell is not stored
// but handed to the window, which finds the goods.
class SaleLinesModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { RowNo, Number, Name, Size, Unit, Quantity, Price, Discount, Money, Points, Remark, ColumnCount };

    explicit SaleLinesModel(QObject *parent = nullptr);

    const QList<SaleBills::Line> &lines() const { return m_lines; }
    void setLines(const QList<SaleBills::Line> &lines);
    const SaleBills::Line &line(int row) const { return m_lines.at(row); }
    void setLine(int row, const SaleBills::Line &line);
    void appendLine();
    void removeLine(int row);
    // Read-only once the bill is saved: its lines change only through the line window.
    void setEditable(bool editable);
    bool isEditable() const { return m_editable; }
    void setPriceDecimals(int decimals);
    // 0 shows quantities without decimals, anything else with two.
    void setQuantityDecimals(int decimals);

    // The footer sums.
    double totalQuantity() const;
    qint64 totalFen() const;
    qint64 totalPointsFen() const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

signals:
    // Text typed into the number (nameCell false) or the name cell of a line.
    void goodsTyped(int row, bool nameCell, const QString &text);
    // A discount or money the rules refuse: the cell keeps its value and the window tells the user.
    void refused(int row, int column, const QString &text);
    void totalChanged();

private:
    QList<SaleBills::Line> m_lines;
    bool m_editable = true;
    int m_decimals = 2;
    int m_quantityDecimals = 2;
};
