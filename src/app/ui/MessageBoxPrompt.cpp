/*
 * Shows a modal QMessageBox over the active window with the requested answers as standard buttons,
 * and maps the button the user clicks back to its answer.
 */
#include "app/ui/MessageBoxPrompt.h"

#include <QApplication>
#include <QMessageBox>

Prompt::Answer MessageBoxPrompt::show(Icon icon, const QString &caption, const QString &text,
                                      const QList<Answer> &buttons)
{
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(caption);
    box.setText(text);
    switch (icon) {
    case Icon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case Icon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case Icon::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case Icon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case Icon::None:
        break;
    }
    // Each added button is keyed to its answer, so that clickedButton() can be translated back
    // after exec().
    QHash<QAbstractButton *, Answer> map;
    for (Answer a : buttons) {
        QMessageBox::StandardButton b = QMessageBox::Ok;
        switch (a) {
        case Ok:
            b = QMessageBox::Ok;
            break;
        case Cancel:
            b = QMessageBox::Cancel;
            break;
        case Yes:
            b = QMessageBox::Yes;
            break;
        case No:
            b = QMessageBox::No;
            break;
        }
        map.insert(box.addButton(b), a);
    }
    box.exec();
    // When the clicked button is not in the map, for example when the box is closed another way,
    // the answer falls back to Cancel if it was offered, else No, else Ok; buttons {Yes, No} give
    // No.
    return map.value(box.clickedButton(), buttons.contains(Cancel) ? Cancel : (buttons.contains(No) ? No : Ok));
}
