/*
 * Tracks the open main windows, each of which owns a RepoController child as its value. openWindow
 * brings forward a listed window whose value compares equal, or builds a new one through the
 * factory, then lists and shows it. Windows delete themselves when closed, and their destroyed
 * signal removes them from both lists. A window opened without a value gets a controller for "/"
 * and is recorded in m_valueless, so it never matches and hasValue is false for it.
 */
#include "app/WindowGroup.h"

#include "model/RepoController.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

WindowGroup &WindowGroup::instance()
{
    // Allocated once and never deleted.
    static WindowGroup *group = new WindowGroup;
    return *group;
}

void WindowGroup::setFactory(Factory factory)
{
    m_factory = std::move(factory);
}

QList<QMainWindow *> WindowGroup::windows() const
{
    return m_windows;
}

RepoController *WindowGroup::valueOf(const QMainWindow *window) const
{
    // The value is the controller that makeWindow reparents onto the window as a direct child.
    return window ? window->findChild<RepoController *>(QString(), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

bool WindowGroup::hasValue(const QMainWindow *window) const
{
    return m_windows.contains(window) && !m_valueless.contains(window);
}

QMainWindow *WindowGroup::openWindow(std::unique_ptr<RepoController> value,
                                     const QByteArray &geometry)
{
    // A null value makes bringForward return nullptr, so opening without a value always builds a
    // new window.
    if (QMainWindow *open = bringForward(value.get()))
        return open;
    QMainWindow *window = makeWindow(std::move(value), geometry);
    if (!window)
        return nullptr;
    // The first drawing waits for a later turn of the event loop: showing lays the whole
    // window out, and drawing it in the same turn held the loop twice as long. Where the
    // platform exposes a window at once, it was also drawn twice: once exposed, and again
    // for the update that showing asks for.
    window->setUpdatesEnabled(false);
    present(window);
    QTimer::singleShot(0, window, [window] { window->setUpdatesEnabled(true); });
    return window;
}

QMainWindow *WindowGroup::bringForward(const RepoController *value)
{
    if (!value)
        return nullptr;
    const auto holds = [this, value](const QMainWindow *window) {
        const RepoController *existing = valueOf(window);
        // A valueless window's "/" controller is never matched, even when it compares equal.
        return existing && !m_valueless.contains(window) && *existing == *value;
    };
    for (QMainWindow *window : std::as_const(m_windows)) {
        if (holds(window)) {
            window->show();
            window->raise();
            window->activateWindow();
            return window;
        }
    }
    return nullptr;
}

QMainWindow *WindowGroup::makeWindow(std::unique_ptr<RepoController> value,
                                     const QByteArray &geometry)
{
    if (!m_factory)
        return nullptr;
    const bool hasValue = value != nullptr;
    if (!hasValue)
        value = std::make_unique<RepoController>(QUrl::fromLocalFile(QStringLiteral("/")));

    RepoController *controller = value.get();
    QMainWindow *window = m_factory(controller, hasValue);
    // The window takes ownership before the unique_ptr lets go.
    controller->setParent(window);
    value.release();
    window->setAttribute(Qt::WA_DeleteOnClose);
    if (!hasValue)
        m_valueless.append(window);
    // The pointer is only compared during removal, never dereferenced, since the window is being
    // destroyed.
    connect(window, &QObject::destroyed, this, [this, window] {
        m_windows.removeOne(window);
        m_valueless.removeOne(window);
        emit windowClosed();
    });
    // An empty geometry leaves the window where the factory placed it.
    if (!geometry.isEmpty())
        window->restoreGeometry(geometry);
    return window;
}

void WindowGroup::present(QMainWindow *window)
{
    m_windows.append(window);
    window->show();
    window->raise();
    window->activateWindow();
    emit windowOpened(window);
}
