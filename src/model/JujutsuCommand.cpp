/*
 * Turns a command's case and payload into jj's argument list and, in the same pass, the reason to
 * refuse it. checked() builds the list through one switch over the case, sending every revision
 * through revisionArgument and keeping the first one that fails as the refusal. After the list is
 * built, any argument holding a NUL sets a refusal if none was set yet. arguments() and refusal()
 * each run checked() afresh. The factories fill only the fields their case reads: texts in m_first
 * and m_second, sets in m_changes, the target for a rebase, the folder and the bookmark for their
 * own cases.
 */
#include "model/JujutsuCommand.h"

#include "model/Text.h"

#include <algorithm>

namespace {
// jj reads an argument that begins with "-" as an option. A value of the user's that
// begins so (a message "- fix", a remote "-x") is joined to its option, and positional
// values follow "--", so that it reaches jj as the text it is. A bookmark name that jj
// reads with its revset syntax (in a revset, or to create or move the bookmark) is
// quoted where it is no plain symbol ("fix(ui)"). Other vectors stay as they are.
bool looksLikeOption(const QString &value)
{
    return value.startsWith(u'-');
}

// The value is joined with "=" so that jj reads it as the option's value: ("-m", "--message", "-
// fix") gives ["--message=- fix"], while "fix" gives ["-m", "fix"].
QStringList option(const QString &flag, const QString &longFlag, const QString &value)
{
    if (looksLikeOption(value))
        return {longFlag + u'=' + value};
    return {flag, value};
}

// A single "--" goes before all the values if any one of them begins with "-". For example, head
// {"git", "clone"} with {"-x", "dest"} gives "git clone -- -x dest". The head is taken by value so
// it can be appended to.
QStringList positionals(QStringList head, const QStringList &values)
{
    if (std::any_of(values.cbegin(), values.cend(), looksLikeOption))
        head.append(u"--"_qs);
    return head + values;
}

// How a revision reaches jj, or nothing when it is no revision. An id that names no
// change is an error, as it is for jj's own symbols, not an empty set that jj would pass
// over in silence.
std::optional<QString> revisionArgument(const QString &revision)
{
    if (revision == u"@" || revision == u"@-")
        return revision;
    // The change-id test comes first, so a text that would pass both tests is named as a change.
    if (text::isChangeId(revision))
        return u"exactly(change_id("_qs + revision + u"), 1)";
    if (text::isCommitId(revision))
        return u"exactly(commit_id("_qs + revision + u"), 1)";
    return std::nullopt;
}

// The decoded path is split with empty pieces dropped, so a trailing slash does no harm:
// "/home/a/repo/" gives "repo", and a path of only slashes gives "/".
QString lastPathComponent(const QUrl &url)
{
    const QStringList pieces =
        url.path(QUrl::FullyDecoded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return pieces.isEmpty() ? QStringLiteral("/") : pieces.last();
}
} // namespace

// The second text defaults to empty for the cases that carry one text.
JujutsuCommand JujutsuCommand::withTexts(Case c, QString first, QString second)
{
    JujutsuCommand command(c);
    command.m_first = std::move(first);
    command.m_second = std::move(second);
    return command;
}

JujutsuCommand JujutsuCommand::withChanges(Case c, ChangeSet changes)
{
    JujutsuCommand command(c);
    command.m_changes = std::move(changes);
    return command;
}

JujutsuCommand JujutsuCommand::createRepo(QUrl folder)
{
    JujutsuCommand command(Case::createRepo);
    command.m_url = std::move(folder);
    return command;
}

JujutsuCommand JujutsuCommand::logBookmark(Bookmark bookmark)
{
    JujutsuCommand command(Case::logBookmark);
    command.m_bookmark = std::move(bookmark);
    return command;
}

JujutsuCommand JujutsuCommand::show(QString changeId)
{
    return withTexts(Case::show, std::move(changeId));
}

JujutsuCommand JujutsuCommand::logDescription(QString revision)
{
    return withTexts(Case::logDescription, std::move(revision));
}

JujutsuCommand JujutsuCommand::describe(QString message, QString changeId)
{
    return withTexts(Case::describe, std::move(message), std::move(changeId));
}

JujutsuCommand JujutsuCommand::diff(QString changeId)
{
    return withTexts(Case::diff, std::move(changeId));
}

JujutsuCommand JujutsuCommand::commit(QString message)
{
    return withTexts(Case::commit, std::move(message));
}

JujutsuCommand JujutsuCommand::abandon(ChangeSet changes)
{
    return withChanges(Case::abandon, std::move(changes));
}

JujutsuCommand JujutsuCommand::merge(ChangeSet changes)
{
    return withChanges(Case::merge, std::move(changes));
}

JujutsuCommand JujutsuCommand::rebase(ChangeSet changes, ChangePtr target)
{
    JujutsuCommand command = withChanges(Case::rebase, std::move(changes));
    // A null target is replaced by a default Change so that m_target->revision() can still be
    // called in checked(). What that record's revision holds then decides whether the rebase is
    // refused.
    command.m_target = target ? std::move(target) : std::make_shared<Change>();
    return command;
}

JujutsuCommand JujutsuCommand::addBookmark(QString name)
{
    return withTexts(Case::addBookmark, std::move(name));
}

JujutsuCommand JujutsuCommand::setBookmark(QString name, QString revision)
{
    return withTexts(Case::setBookmark, std::move(name), std::move(revision));
}

JujutsuCommand JujutsuCommand::trackBookmark(QString name, QString remote)
{
    return withTexts(Case::trackBookmark, std::move(name), std::move(remote));
}

JujutsuCommand JujutsuCommand::addRemote(QString name, QString url)
{
    return withTexts(Case::addRemote, std::move(name), std::move(url));
}

JujutsuCommand JujutsuCommand::push(QString remote, QString bookmark)
{
    return withTexts(Case::push, std::move(remote), std::move(bookmark));
}

JujutsuCommand JujutsuCommand::clone(QString source, QString destinationPath)
{
    return withTexts(Case::clone, std::move(source), std::move(destinationPath));
}

QStringList JujutsuCommand::arguments() const
{
    // checked() runs in full on each call, so asking for both the refusal and the arguments builds
    // the list twice.
    Checked command = checked();
    return command.refusal ? QStringList() : std::move(command.arguments);
}

std::optional<QString> JujutsuCommand::refusal() const
{
    return checked().refusal;
}

JujutsuCommand::Checked JujutsuCommand::checked() const
{
    Checked command;
    // Only the first revision that fails is reported. A failing revision becomes an empty string
    // so the switch can finish, and that list is never handed out because the refusal is set.
    const auto revision = [&command](const QString &given) {
        const std::optional<QString> argument = revisionArgument(given);
        if (!argument && !command.refusal)
            command.refusal =
                QStringLiteral("\u201c%1\u201d is neither a change id nor a commit id, so jj "
                               "was not run.")
                    .arg(given);
        return argument.value_or(QString());
    };
    // The ids follow the head in the set's order, all after the one "-r" the head ends with:
    // abandoning two changes gives "abandon -r A B".
    const auto ids = [&](QStringList head) {
        for (const ChangePtr &change : m_changes)
            head.append(revision(change->revision()));
        return head;
    };
    command.arguments = [&]() -> QStringList {
        switch (m_case) {
        case Case::createRepo:
            return positionals({u"git"_qs, u"init"_qs, u"--colocate"_qs},
                               {lastPathComponent(m_url)});
        case Case::logBookmark:
            return {u"log"_qs, u"--no-graph"_qs, u"-r"_qs,
                    u"ancestors("_qs + text::jjSymbol(m_bookmark.name) + u')'};
        case Case::show:
            return {u"show"_qs, revision(m_first)};
        case Case::logDescription:
            return {u"log"_qs,        u"-r"_qs, revision(m_first),
                    u"--no-graph"_qs, u"-T"_qs, u"description"_qs};
        case Case::describe:
            return QStringList{u"describe"_qs} + option(u"-m"_qs, u"--message"_qs, m_first) +
                   QStringList{u"-r"_qs, revision(m_second)};
        case Case::diff:
            return {u"diff"_qs, u"-r"_qs, revision(m_first), u"--git"_qs};
        case Case::commit:
            return QStringList{u"commit"_qs} + option(u"-m"_qs, u"--message"_qs, m_first);
        case Case::abandon:
            return ids({u"abandon"_qs, u"-r"_qs});
        case Case::merge:
            // A merge makes one new change on top of every change in the set, described as
            // "Merge": "new -r A B -m Merge".
            return ids({u"new"_qs, u"-r"_qs}) << u"-m"_qs << u"Merge"_qs;
        case Case::rebase: {
            QStringList args{u"rebase"_qs};
            // Unlike abandon and merge, each change gets its own "-r". All of them are inserted
            // after the single target.
            for (const ChangePtr &change : m_changes)
                args << u"-r"_qs << revision(change->revision());
            return args << u"--insert-after"_qs << revision(m_target->revision());
        }
        case Case::addBookmark:
            // Made where a push points it, on the change below the working copy: made on
            // the working copy, the push would have to move it backwards.
            return {u"bookmark"_qs, u"create"_qs, text::jjSymbol(m_first), u"-r"_qs, u"@-"_qs};
        case Case::setBookmark:
            // Forward only: jj refuses to move a bookmark backwards or sideways, which a
            // push would then publish over what others pushed.
            return {u"bookmark"_qs, u"set"_qs, text::jjSymbol(m_first), u"-r"_qs,
                    revision(m_second)};
        case Case::trackBookmark:
            // Name and remote are joined into one positional, "name@remote". Whether "--" is added
            // depends only on the name, since the joined text starts with it.
            return positionals({u"bookmark"_qs, u"track"_qs}, {m_first + u'@' + m_second});
        case Case::addRemote:
            return positionals({u"git"_qs, u"remote"_qs, u"add"_qs}, {m_first, m_second});
        case Case::push:
            // The remote uses "--remote" as both its short and long flag, so a remote beginning
            // with "-" goes as "--remote=-x".
            return QStringList{u"git"_qs, u"push"_qs} +
                   option(u"--remote"_qs, u"--remote"_qs, m_first) +
                   option(u"-b"_qs, u"--bookmark"_qs, m_second);
        case Case::clone:
            return positionals({u"git"_qs, u"clone"_qs}, {m_first, m_second});
        case Case::log:
            return {u"log"_qs, u"--no-graph"_qs};
        case Case::logAllChanges:
            return {u"log"_qs, u"--no-graph"_qs, u"-r"_qs, u"::"_qs};
        case Case::logWorkingCopy:
            return {u"log"_qs, u"--no-graph"_qs, u"-r"_qs, u"@"_qs};
        case Case::logWorkingCopyParent:
            return {u"log"_qs, u"--no-graph"_qs, u"-r"_qs, u"@-"_qs};
        case Case::logMyChanges:
            return {u"log"_qs, u"--no-graph"_qs, u"-r"_qs, u"mine()"_qs};
        case Case::addChange:
            return {u"new"_qs};
        case Case::listBookmarks:
            return {u"bookmark"_qs, u"list"_qs};
        case Case::listRemotes:
            return {u"git"_qs, u"remote"_qs, u"list"_qs};
        case Case::pull:
            return {u"git"_qs, u"fetch"_qs};
        }
        // Reached only when m_case holds a value outside the enumerators, which gives an empty
        // list and no refusal from the switch.
        return {};
    }();

    // This scans every argument, the fixed words as well as the payload. A revision refusal found
    // earlier is kept instead of this one.
    const bool holdsNul =
        std::any_of(command.arguments.cbegin(), command.arguments.cend(),
                    [](const QString &argument) { return argument.contains(QChar(u'\0')); });
    if (holdsNul && !command.refusal) {
        // commit and describe are the only cases whose texts are descriptions, so they get the
        // wording about a description. Every other case gets the general message.
        command.refusal = m_case == Case::commit || m_case == Case::describe
                              ? QStringLiteral("The description holds a NUL character, which jj "
                                               "cannot store. Remove it and try again.")
                              : QStringLiteral("A text holds a NUL character, which jj cannot "
                                               "take. Remove it and try again.");
    }
    return command;
}
