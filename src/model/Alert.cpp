/*
 * Holds the one installed alert presenter and routes each alert to it. Without a presenter, the
 * alert becomes a line on standard error.
 */
#include "model/Alert.h"

#include <cstdio>

namespace {
hooks::AlertPresenter &presenter()
{
    static hooks::AlertPresenter p;
    return p;
}
} // namespace

void hooks::setAlertPresenter(AlertPresenter p)
{
    presenter() = std::move(p);
}

QCoro::Task<> runModalAlert(QString message, QString informative, const QObject *context)
{
    if (presenter()) {
        // Copy: the presenter may be replaced while the alert is up.
        auto p = presenter();
        co_await p(std::move(message), std::move(informative), context);
        co_return;
    }
    // Without a presenter the line reads "message: informative", and the task ends at once.
    std::fprintf(stderr, "%s: %s\n", qPrintable(message), qPrintable(informative));
}

QCoro::Task<> showErrorAlert(QString failureText, const QObject *context)
{
    co_await runModalAlert(QStringLiteral("Error running command"), std::move(failureText),
                           context);
}
