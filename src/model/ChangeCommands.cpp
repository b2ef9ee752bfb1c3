// A change's own jj commands: it fills itself from `jj show`, reads its diff and sets
// its description. Apart from the record itself, which the commands' payloads refer to.
#include "model/Change.h"

#include "model/CommandProcess.h"
#include "model/Folder.h"
#include "model/JujutsuCommand.h"
#include "model/ShowReader.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

std::optional<QString> Change::readShowOutput(const QString &output)
{
    return showreader::apply(*this, output);
}

QCoro::Task<QString> Change::show(Folder folder)
{
    const CommandResult result = co_await runCommand(folder.url, JujutsuCommand::show(revision()));
    if (result.isError)
        co_return result.text;
    // `jj show` prints the diff too, megabytes of it for a large change: it is read on a
    // thread of the pool, and the fields found are written here.
    const QFuture<showreader::Fields> reading =
        QtConcurrent::run([text = result.text] { return showreader::read(text); });
    const showreader::Fields fields = co_await reading;
    showreader::apply(*this, fields);
    co_return result.text;
}

QCoro::Task<CommandResult> Change::loadEditableDescription(Folder folder)
{
    co_return co_await runCommand(folder.url, JujutsuCommand::logDescription(revision()));
}

QCoro::Task<QString> Change::diff(Folder folder)
{
    const CommandResult result = co_await runCommand(folder.url, JujutsuCommand::diff(revision()));
    if (!result.isError)
        setChangedText(result.text);
    co_return result.text;
}

QCoro::Task<CommandResult> Change::describe(QString text, Folder folder)
{
    co_return co_await runCommand(folder.url, JujutsuCommand::describe(text, revision()));
}
