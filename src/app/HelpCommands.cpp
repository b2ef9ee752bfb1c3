/*
 * Both Help items open the same feedback mail link. A process-wide opener set through setUrlOpener
 * takes the place of the desktop service while it is set.
 */
#include "app/HelpCommands.h"

#include "model/Alert.h"

#include <QAction>
#include <QDesktopServices>

namespace {
HelpMenu::UrlOpener &urlOpener()
{
    // Function-local static, built on first use and empty until setUrlOpener is called.
    static HelpMenu::UrlOpener opener;
    return opener;
}

void openLink(const QUrl &url)
{
    if (urlOpener()) {
        urlOpener()(url);
        return;
    }
    // Without a mail application the user still needs the address.
    if (!QDesktopServices::openUrl(url))
        runModalAlert(HelpMenu::tr("No mail application could be opened"),
                      HelpMenu::tr("Please write to %1.").arg(url.path()));
}
} // namespace

HelpMenu::HelpMenu(QObject *parent)
    : QObject(parent), m_reportBug(new QAction(tr("Report a Bug"), this)),
      m_requestFeature(new QAction(tr("Request a Feature"), this))
{
    // Every item returned by items() gets the same handler.
    for (QAction *item : items())
        connect(item, &QAction::triggered, this, [] { openLink(feedbackUrl()); });
}

QUrl HelpMenu::feedbackUrl()
{
    return QUrl(QStringLiteral("mailto:feedback@ostrel.app"));
}

void HelpMenu::setUrlOpener(UrlOpener opener)
{
    // Passing an empty opener brings back the desktop-service path in openLink.
    urlOpener() = std::move(opener);
}
