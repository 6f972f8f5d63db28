#pragma once

class QWidget;

// The category commands that the library window and the category list share, each with its questions.
namespace SmsCategoryActions {

// Opens "编辑短信类别" for a new category; its id, or 0 when nothing was added.
qint64 add(QWidget *parent);
// Opens "编辑短信类别" on the category; true when it was renamed.
bool edit(QWidget *parent, qint64 classId);
// Asks, then deletes the category with its messages; true when it is gone.
bool remove(QWidget *parent, qint64 classId);

} // namespace SmsCategoryActions
