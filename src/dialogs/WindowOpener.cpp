/*
 * Keeps the one installed window opener and passes folders to it; with none installed, a call does
 * nothing.
 */
#include "dialogs/WindowOpener.h"

namespace {
hooks::RepositoryWindowOpener &opener()
{
    static hooks::RepositoryWindowOpener installed;
    return installed;
}
} // namespace

void hooks::setRepositoryWindowOpener(RepositoryWindowOpener opener)
{
    ::opener() = std::move(opener);
}

void openRepositoryWindow(const QUrl &folder)
{
    if (opener())
        opener()(folder);
}
