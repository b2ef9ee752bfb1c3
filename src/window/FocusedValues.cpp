/*
 * Keeps a set of optional bindings for each window that publishes, and answers lookups for
 * whichever published window lies under the active one. publish stores a binding in the window's
 * Values through a member pointer and emits changed; value finds the focused window and reads the
 * same member back. The application's focus signals and each tracked window's destruction also
 * emit changed, so readers query again whenever the answer may differ.
 */
#include "window/FocusedValues.h"

#include <QApplication>
#include <QWindow>

FocusedValues &FocusedValues::instance()
{
    // Allocated once and not deleted here, so it outlives every window that publishes.
    static FocusedValues *values = new FocusedValues;
    return *values;
}

FocusedValues::FocusedValues()
{
    // Without a QApplication no focus signal is connected, and changed fires only on a publish or
    // a window's destruction.
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance())) {
        connect(app, &QApplication::focusChanged, this, &FocusedValues::changed);
        connect(app, &QGuiApplication::focusWindowChanged, this, &FocusedValues::changed);
    }
}

void FocusedValues::track(QWidget *window)
{
    // Connects the destruction handler once per window; publish creates the map entry itself.
    if (m_values.contains(window))
        return;
    connect(window, &QObject::destroyed, this, [this, window] {
        m_values.erase(window);
        emit changed();
    });
}

template<typename T>
void FocusedValues::publish(QWidget *window, Entry<T> entry, Binding<T> binding)
{
    track(window);
    // operator[] builds the window's Values in place on first use; the other entries keep what was
    // published before.
    m_values[window].*entry = std::move(binding);
    emit changed();
}

template<typename T> std::optional<Binding<T>> FocusedValues::value(Entry<T> entry) const
{
    QWidget *window = focusedWindow();
    if (!window)
        return std::nullopt;
    const auto found = m_values.find(window);
    return found == m_values.end() ? std::nullopt : found->second.*entry;
}

void FocusedValues::publishRepoController(QWidget *window, Binding<RepoController *> binding)
{
    publish(window, &Values::repoController, std::move(binding));
}

std::optional<Binding<RepoController *>> FocusedValues::repoController() const
{
    return value(&Values::repoController);
}

void FocusedValues::publishSheetToShow(QWidget *window, Binding<Sheet> binding)
{
    publish(window, &Values::sheetToShow, std::move(binding));
}

std::optional<Binding<Sheet>> FocusedValues::sheetToShow() const
{
    return value(&Values::sheetToShow);
}

void FocusedValues::publishSidebarSelection(QWidget *window, Binding<SidebarSelection> binding)
{
    publish(window, &Values::sidebarSelection, std::move(binding));
}

std::optional<Binding<SidebarSelection>> FocusedValues::sidebarSelection() const
{
    return value(&Values::sidebarSelection);
}

QWidget *FocusedValues::focusedWindow() const
{
    // Each step goes from a widget to its top-level window and then to that window's parent, so a
    // dialog over a repository window resolves to the repository window.
    for (QWidget *w = QApplication::activeWindow(); w; w = w->parentWidget()) {
        if (m_values.contains(w->window()))
            return w->window();
        w = w->window();
    }
    return nullptr;
}
