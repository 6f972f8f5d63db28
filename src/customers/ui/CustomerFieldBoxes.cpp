/*
 * Builds one input widget and one label for each CustomerFields entry, keyed by lower-case column,
 * and places them on pages. Everything is parented to owner, which frees it. buildPage only places
 * the existing widgets. read and show copy between the widgets and a CustomerDraft through each
 * field's member pointer, while setText and text hide which kind of widget holds the value.
 * applyMyFields later relabels or hides the user-defined fields.
 */
#include "CustomerFieldBoxes.h"

#include "customers/MyFields.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

using CustomerFields::Kind;

CustomerFieldBoxes::CustomerFieldBoxes(QWidget *owner)
{
    for (const CustomerFields::Field &f : CustomerFields::all()) {
        QWidget *w = nullptr;
        // Combo and EditCombo differ only in being editable. Memo is a plain-text box, and every
        // other kind, Date included, is a line edit.
        switch (f.kind) {
        case Kind::Combo:
        case Kind::EditCombo: {
            auto *c = new QComboBox(owner);
            c->setEditable(f.kind == Kind::EditCombo);
            w = c;
            break;
        }
        case Kind::Memo:
            w = new QPlainTextEdit(owner);
            break;
        default: {
            auto *e = new QLineEdit(owner);
            if (f.kind == Kind::Date)
                e->setPlaceholderText(QStringLiteral("yyyy-m-d"));
            w = e;
            break;
        }
        }
        w->setObjectName(f.column);
        m_boxes.insert(f.column.toLower(), w);
        m_labels.insert(f.column.toLower(), new QLabel(f.label, owner));
    }
}

QWidget *CustomerFieldBoxes::buildPage(CustomerFields::Page page, QWidget *parent) const
{
    auto *w = new QWidget(parent);
    auto *layout = new QGridLayout(w);
    // col is 0 or 1 and maps to grid columns 0–1 or 2–3.
    int row = 0, col = 0;
    for (const CustomerFields::Field &f : CustomerFields::all()) {
        if (f.page != page)
            continue;
        QWidget *b = box(f.column);
        QLabel *l = label(f.column);
        // A memo moves to a fresh row if the current one is half filled, spans grid columns 1 to
        // 3, and sends the next field to a new row. With one pair at row 0, col 1, a memo lands on
        // row 1 and the next field on row 2, col 0.
        if (f.kind == Kind::Memo) {
            if (col != 0)
                ++row;
            layout->addWidget(l, row, 0);
            layout->addWidget(b, row, 1, 1, 3);
            ++row;
            col = 0;
            continue;
        }
        layout->addWidget(l, row, col * 2);
        layout->addWidget(b, row, col * 2 + 1);
        if (++col == 2) {
            col = 0;
            ++row;
        }
    }
    // The row below the fields takes the spare height, so the fields stay packed at the top.
    layout->setRowStretch(row + 1, 1);
    return w;
}

QGridLayout *CustomerFieldBoxes::grid(QWidget *page)
{
    // Meant for a page made by buildPage, whose layout is a QGridLayout.
    return static_cast<QGridLayout *>(page->layout());
}

QWidget *CustomerFieldBoxes::box(const QString &column) const
{
    // Null for a column with no box; lower-casing makes the lookup ignore case.
    return m_boxes.value(column.toLower());
}

QLabel *CustomerFieldBoxes::label(const QString &column) const
{
    return m_labels.value(column.toLower());
}

void CustomerFieldBoxes::setText(const QString &column, const QString &value)
{
    QWidget *w = box(column);
    if (auto *e = qobject_cast<QLineEdit *>(w)) {
        e->setText(value);
    } else if (auto *c = qobject_cast<QComboBox *>(w)) {
        // A missing non-empty text is appended and chosen. An empty one leaves index -1, nothing
        // chosen.
        int i = c->findText(value);
        if (i < 0 && !value.isEmpty()) {
            c->addItem(value);
            i = c->count() - 1;
        }
        c->setCurrentIndex(i);
        // An editable combo also shows the text in its edit line.
        if (c->isEditable())
            c->setEditText(value);
    } else if (auto *m = qobject_cast<QPlainTextEdit *>(w)) {
        m->setPlainText(value);
    }
}

QString CustomerFieldBoxes::text(const QString &column) const
{
    QWidget *w = box(column);
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    if (auto *c = qobject_cast<QComboBox *>(w))
        return c->currentText();
    if (auto *m = qobject_cast<QPlainTextEdit *>(w))
        return m->toPlainText();
    // Empty for a column with no box of these three kinds.
    return {};
}

void CustomerFieldBoxes::read(CustomerDraft &draft) const
{
    for (const CustomerFields::Field &f : CustomerFields::all())
        draft.*f.member = text(f.column);
}

void CustomerFieldBoxes::show(const CustomerDraft &draft)
{
    for (const CustomerFields::Field &f : CustomerFields::all())
        setText(f.column, draft.*f.member);
}

void CustomerFieldBoxes::applyMyFields()
{
    for (const MyFields::Field &f : MyFields::all()) {
        QWidget *b = box(f.column);
        // User-defined fields without a box are skipped. A box's label exists because both were
        // inserted together.
        if (!b)
            continue;
        label(f.column)->setText(f.caption);
        label(f.column)->setVisible(f.shown);
        b->setVisible(f.shown);
    }
}
