#pragma once

#include "customers/CustomerDraft.h"
#include "customers/CustomerFields.h"

#include <QHash>
#include <QString>
#include <QWidget>

class QGridLayout;
class QLabel;

// The customer editor's boxes and their labels, one pair per row of the CustomerFields table. A box is
// a QLineEdit, a QComboBox (editable for EditCombo) or a QPlainTextEdit, named after its column.
class CustomerFieldBoxes
{
public:
    explicit CustomerFieldBoxes(QWidget *owner);

    // A page of the table's fields: two label-box pairs a row, a memo box across the whole row.
    QWidget *buildPage(CustomerFields::Page page, QWidget *parent) const;
    static QGridLayout *grid(QWidget *page);

    QWidget *box(const QString &column) const;
    template <typename T> T *boxAs(const QString &column) const { return qobject_cast<T *>(box(column)); }
    QLabel *label(const QString &column) const;

    // A combo box takes a text it does not offer as a new item.
    void setText(const QString &column, const QString &text);
    QString text(const QString &column) const;

    // Every field's text; the key and the category are the caller's.
    void read(CustomerDraft &draft) const;
    void show(const CustomerDraft &draft);

    // Captions and visibility of the user-defined fields from their setup.
    void applyMyFields();

private:
    QHash<QString, QWidget *> m_boxes; // lower-case column -> box
    QHash<QString, QLabel *> m_labels; // lower-case column -> label
};
