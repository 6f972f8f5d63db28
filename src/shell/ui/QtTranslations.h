#pragma once

class QObject;

// Qt's own texts (OK/Cancel/Yes/No, the edit context menu, the calendar pop-up) in Chinese, from the
// translations installed with Qt. Returns false when they are not installed: the texts stay English.
namespace QtTranslations {
bool install(QObject *owner);
}
