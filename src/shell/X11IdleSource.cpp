// The idle time of the whole X session, from the screen-saver extension. Kept apart: the X11 headers define
// macros (None, Bool, Status) that clash with Qt's names.
#include "shell/IdleSource.h"

#include <QGuiApplication>

#if defined(CRM_HAVE_XSS) && QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace {
class X11IdleSource : public IdleSource
{
public:
    explicit X11IdleSource(Display *display)
        : m_display(display)
        , m_info(XScreenSaverAllocInfo())
    {
    }
    ~X11IdleSource() override { XFree(m_info); }

    qint64 idleSeconds() override
    {
        if (!m_info || !XScreenSaverQueryInfo(m_display, DefaultRootWindow(m_display), m_info))
            return 0;
        return qint64(m_info->idle / 1000);
    }

private:
    Display *m_display;
    XScreenSaverInfo *m_info;
};
} // namespace

std::unique_ptr<IdleSource> createX11IdleSource()
{
    auto *app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display *display = app ? app->display() : nullptr;
    int eventBase = 0, errorBase = 0;
    if (!display || !XScreenSaverQueryExtension(display, &eventBase, &errorBase))
        return nullptr;
    return std::make_unique<X11IdleSource>(display);
}
#else
std::unique_ptr<IdleSource> createX11IdleSource()
{
    return nullptr;
}
#endif
