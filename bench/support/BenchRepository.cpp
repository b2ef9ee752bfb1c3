/*
 * Builds the generated git and jj repositories the benchmarks read, caches them under the user's
 * cache folder, and keeps jj away from the user's own settings. repository() reuses a folder whose
 * stamp file matches the expected text. Otherwise it wipes the folder, writes a git fast-import
 * stream (a straight line of commits or a history with merges), imports it, adds a remote,
 * colocates jj and runs one listing. The stamp is written last, so an interrupted build is redone
 * on the next call. Both generators draw from std::mt19937 with a fixed seed, so the same count
 * always gives the same history. useOwnJjSettings rewrites HOME and the jj variables for every
 * later child process, and repository() calls it first when it has not run yet.
 */
#include "BenchRepository.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <map>
#include <random>
#include <vector>

namespace bench {

namespace {

// Empty until useOwnJjSettings sets it; repository() takes emptiness to mean the settings were
// never applied.
QString &cacheRoot()
{
    static QString root;
    return root;
}

void complain(const QString &line)
{
    std::fprintf(stderr, "%s\n", qPrintable(line));
    std::fflush(stderr);
}

// Runs a program to its end; the benchmarks' set-up may block, the application never does.
bool runProgram(const QString &program, const QStringList &arguments, const QString &folder,
                const QString &inputFile = {}, QByteArray *output = nullptr)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    // git fast-import reads its stream from the given file; every other program gets the null
    // device, so one that reads its input sees an immediate end rather than waiting.
    process.setStandardInputFile(inputFile.isEmpty() ? QProcess::nullDevice() : inputFile);
    // Output is thrown away unless the caller asked for it.
    if (!output)
        process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    // -1 waits with no time limit.
    const bool finished = process.waitForFinished(-1);
    if (output)
        *output = process.readAllStandardOutput();
    // Only a normal exit with code 0 counts as success; anything else is reported with the
    // program's trimmed standard error.
    if (finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return true;
    complain(QStringLiteral("%1 %2 failed in %3: %4")
                 .arg(program, arguments.join(u' '), folder,
                      QString::fromUtf8(process.readAllStandardError()).trimmed()));
    return false;
}

// The history's texts. A fixed seed: every machine builds the same repository.
struct Author {
    const char *name;
    const char *email;
    const char *zone;
};
constexpr std::array authors{Author{"Ada Lovelace", "ada@example.com", "+0000"},
                             Author{"Zoë Åkesson", "zoe.akesson@example.org", "+0100"},
                             Author{"Ramón Núñez", "ramon@example.net", "-0500"}};
// Four of the eleven entries are empty, so most subjects have no area prefix.
constexpr std::array areas{
    "", "", "", "", "list: ", "diff: ", "push: ", "sidebar: ", "docs: ", "build: ", "tests: "};
constexpr std::array verbs{"Fix",      "Add",    "Remove", "Update",   "Refactor", "Simplify",
                           "Speed up", "Handle", "Rename", "Document", "Check",    "Make room for"};
constexpr std::array objects{"the crash when a repository has no commits",
                             "CRLF line endings in descriptions",
                             "bookmark names that hold a slash",
                             "the update check's error text",
                             "the diff font on small screens",
                             "a second remote for pushes",
                             "the list's selection after a reload",
                             "Zoë's review notes on the sidebar",
                             "über-long file names in the diff",
                             "a time-out for slow fetches",
                             "the window state written at quit",
                             "translations of the toolbar (français, español)",
                             "drag and drop between rows",
                             "the message shown for an empty list",
                             "caching of author names",
                             "日本語 descriptions in the list",
                             "the parser's handling of tabs",
                             "keyboard shortcuts on the detail view"};
constexpr std::array tails{"",
                           "",
                           "",
                           " when the window closes",
                           " on slow disks",
                           " for large repositories",
                           " in the detail view",
                           " after a rebase",
                           " again",
                           " — follow-up"};
constexpr std::array bodyLines{
    "The list kept the old rows until the next reload, which looked like a hang.",
    "Measured on a repository with a long history; the figures did not move.",
    "This also drops a helper that nobody called any more.",
    "Reported by a user whose home folder sits on a network drive.",
    "The old behaviour stays behind the same menu item for now.",
    "See the review for the longer discussion; the simpler fix won.",
    "Nothing changes for repositories without a remote.",
    "Tested by hand on a window with two thousand rows selected."};
constexpr std::array trailers{"Reviewed-by: Ada Lovelace <ada@example.com>",
                              "Co-authored-by: Zoë Åkesson <zoe.akesson@example.org>",
                              "Fixes: 3f1c2a9d (\"list: keep rows in order\")"};
constexpr std::array folders{"src/list", "src/diff", "src/sidebar", "src/push",    "src/app",
                             "src/jj",   "docs",     "tests/list",  "tests/model", "resources"};
// Ten folders of 24 files give the line history 240 files to edit.
constexpr int filesPerFolder = 24;

template<typename Array> auto pick(std::mt19937 &random, const Array &array)
{
    // Picks an entry by the draw modulo the array's size; every pick consumes one draw, so the
    // order of picks shapes the whole history.
    return array[random() % array.size()];
}

QByteArray description(std::mt19937 &random)
{
    // One draw decides the form: 0 gives an empty description, 1 to 69 a subject line only, 70 to
    // 89 a subject and one to three body lines, and 90 to 99 a body followed by a trailer.
    const unsigned shape = random() % 100;
    if (shape == 0)
        return {};
    QByteArray text = QByteArray(pick(random, areas));
    QByteArray verb = pick(random, verbs);
    // After an area prefix the verb is lowercased, as in "list: fix …". This works because every
    // verb starts with an ASCII capital.
    if (!text.isEmpty())
        verb[0] = char(verb.at(0) - 'A' + 'a');
    text += verb;
    text += ' ';
    text += pick(random, objects);
    text += pick(random, tails);
    if (shape < 70)
        return text + '\n';
    text += "\n\n";
    const unsigned lines = 1 + random() % 3;
    for (unsigned i = 0; i < lines; ++i) {
        text += pick(random, bodyLines);
        text += '\n';
    }
    if (shape >= 90) {
        text += '\n';
        text += pick(random, trailers);
        text += '\n';
    }
    return text;
}

// Each revision moves the change number to a different setting line, and revision() returns the
// revision. For example, revision 13 of a file written by change 40 sets setting1 to 40, so
// consecutive revisions of a file always differ.
QByteArray fileContent(const QByteArray &path, int revision, int change)
{
    QByteArray text = "// " + path + "\n// Kept by the benchmark history.\n\n";
    for (int line = 0; line < 12; ++line)
        text += "static const int setting" + QByteArray::number(line) + " = " +
                QByteArray::number(line == revision % 12 ? change : line * 7) + ";\n";
    text += "\nint revision() { return " + QByteArray::number(revision) + "; }\n";
    return text;
}

// A git fast-import stream of a line of commits on refs/heads/main.
bool writeHistory(const QString &path, int changes)
{
    // Commits carry no "from" line, so fast-import puts each one on the tip of refs/heads/main and
    // the history is a single line.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    std::mt19937 random(20250101);
    // One counter per file, starting at zero; the pre-increment below makes a file's first
    // revision 1.
    std::array<int, folders.size() * filesPerFolder> revisions{};
    qint64 when = 1546300800; // 2019-01-01
    for (int i = 0; i < changes; ++i) {
        // Draws below 55 of 100 pick the first author; otherwise a second draw picks one of the
        // other two.
        const Author &author = authors[random() % 100 < 55 ? 0 : random() % 2 + 1];
        // Each commit is 60 to 1859 seconds after the previous one, so times strictly increase.
        when += 60 + random() % 1800;
        const int fileIndex = int(random() % revisions.size());
        const QByteArray path = QByteArray(folders[fileIndex / filesPerFolder]) + "/file" +
                                QByteArray::number(fileIndex % filesPerFolder) + ".c";
        const QByteArray message = description(random);
        const QByteArray content = fileContent(path, ++revisions[fileIndex], i);
        const QByteArray person = QByteArray(author.name) + " <" + author.email + "> " +
                                  QByteArray::number(when) + ' ' + author.zone + '\n';
        QByteArray commit = "commit refs/heads/main\nauthor " + person + "committer " + person;
        // fast-import's data command takes an exact byte count; the count is taken from the UTF-8
        // bytes, so the non-ASCII names and texts stay within their length.
        commit += "data " + QByteArray::number(message.size()) + '\n' + message + '\n';
        commit += "M 100644 inline " + path + "\ndata " + QByteArray::number(content.size()) +
                  '\n' + content + '\n';
        // The stream stops at the first short write, and the caller then builds nothing.
        if (file.write(commit) != commit.size())
            return false;
    }
    return file.flush();
}

// The tree of the history with merges: thousands of files, most of them in a few large
// folders, as in a project that has grown for years. A merge's tree is merged again from
// its parents' wherever both sides changed a folder, and large folders make that cost
// what it costs in such a project.
struct TreeFolder {
    const char *name;
    int files;
};
// 8118 files in all; the empty name puts 660 of them at the top level as file0.c and onward.
constexpr std::array mergedFolders{
    TreeFolder{"", 660},        TreeFolder{"docs", 1540},    TreeFolder{"tests", 2640},
    TreeFolder{"src/app", 330}, TreeFolder{"src/list", 440}, TreeFolder{"src/diff", 440},
    TreeFolder{"src/jj", 440},  TreeFolder{"contrib", 880},  TreeFolder{"po", 132},
    TreeFolder{"compat", 440},  TreeFolder{"xdiff", 88},     TreeFolder{"refs", 88}};

// A git fast-import stream of `changes` commits on refs/heads/main, a quarter of them
// merges: the first imports the whole tree; then topic branches of one to four commits,
// each forked from the main line five to three hundred of its commits back, are merged
// one after another, with now and then a commit straight on the main line. Merges take
// both sides without conflict and change nothing of their own, as most merges do; the
// last commit is a merge.
bool writeMergeHistory(const QString &path, int changes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    std::mt19937 random(20250102);
    std::vector<QByteArray> paths;
    for (const TreeFolder &folder : mergedFolders)
        for (int i = 0; i < folder.files; ++i)
            paths.push_back((*folder.name ? QByteArray(folder.name) + '/' : QByteArray()) + "file" +
                            QByteArray::number(i) + ".c");
    // Every file starts at revision 1, the version the import commit writes.
    std::vector<int> revisions(paths.size(), 1);
    // Where on the main line each file last changed, as an index into `mainLine`.
    std::vector<int> changedOnMain(paths.size(), 0);
    std::vector<int> mainLine; // the marks of the main line's commits, oldest first
    qint64 when = 1546300800;  // 2019-01-01
    // Counts the commits written; each commit's mark is this count after it is incremented, so
    // marks run from 1 upward.
    int made = 0;
    // Once a write fails, the && below skips every later write and the loop ends.
    bool written = true;

    using Files = std::map<int, QByteArray>; // file index to content
    const auto commit = [&](const char *ref, const QByteArray &message, int from, int merge,
                            const Files &files) {
        const Author &author = authors[random() % 100 < 55 ? 0 : random() % 2 + 1];
        when += 60 + random() % 1800;
        const QByteArray person = QByteArray(author.name) + " <" + author.email + "> " +
                                  QByteArray::number(when) + ' ' + author.zone + '\n';
        QByteArray text = QByteArray("commit ") + ref + "\nmark :" + QByteArray::number(++made) +
                          "\nauthor " + person + "committer " + person + "data " +
                          QByteArray::number(message.size()) + '\n' + message + '\n';
        // A topic commit names its parent explicitly; a main-line commit passes 0 and continues
        // from main's tip.
        if (from > 0)
            text += "from :" + QByteArray::number(from) + '\n';
        if (merge > 0)
            text += "merge :" + QByteArray::number(merge) + '\n';
        for (const auto &[index, content] : files)
            text += "M 100644 inline " + paths[index] + "\ndata " +
                    QByteArray::number(content.size()) + '\n' + content + '\n';
        written = written && file.write(text) == text.size();
        return made;
    };
    // New contents for one to three files; on a topic, files the main line has not
    // changed since the fork, where one is found.
    const auto edit = [&](Files &files, int forkedAt) {
        const int count = 1 + int(random() % 3);
        for (int n = 0; n < count; ++n) {
            int index = int(random() % paths.size());
            for (int attempt = 0; attempt < 5 && changedOnMain[index] > forkedAt; ++attempt)
                index = int(random() % paths.size());
            // The content carries made + 1, the number of the commit about to be written.
            files[index] = fileContent(paths[index], ++revisions[index], made + 1);
        }
    };
    const auto onMain = [&](const QByteArray &message, int merge, const Files &files) {
        // The index is recorded before the push, so it equals the position the new commit takes in
        // mainLine.
        for (const auto &entry : files)
            changedOnMain[entry.first] = int(mainLine.size());
        mainLine.push_back(commit("refs/heads/main", message, 0, merge, files));
    };

    Files tree;
    for (int i = 0; i < int(paths.size()); ++i)
        tree[i] = fileContent(paths[i], 1, 0);
    // The first commit writes every file and becomes mark 1, the start of the main line.
    onMain("Import the tree\n", 0, tree);
    int topics = 0;
    while (made < changes && written) {
        const int left = changes - made;
        // A single commit left cannot hold both a topic commit and its merge, so it goes straight
        // on the main line.
        if (left == 1) {
            Files files;
            edit(files, INT_MAX);
            onMain(description(random), 0, files);
            continue;
        }
        int length = 1 + int(random() % 4);
        // With six or fewer left, the topic takes all but one, and the merge is the last commit: 4
        // left gives 3 topic commits and 1 merge. In that case the draw for a direct commit is not
        // made.
        if (left <= 6) {
            length = left - 1;
        } else if (random() % 2) {
            Files files;
            edit(files, INT_MAX);
            onMain(description(random), 0, files);
        }
        // Most topics fork a few commits of the main line back, some a few hundred.
        const double share = double(random() % 1000 + 1) / 1000;
        // share lies in (0, 1], so 5 / share runs from 5 upward. A share of 0.5 forks 10 commits
        // back, 0.001 gives 5000 and is capped at 300. On a main line of one commit, back is 0 and
        // the topic forks from the import.
        const int back = std::min({int(mainLine.size()) - 1, int(5 / share), 300});
        const int forkedAt = int(mainLine.size()) - 1 - back;
        Files merged;
        int tip = mainLine[forkedAt];
        for (int i = 0; i < length; ++i) {
            Files files;
            edit(files, forkedAt);
            tip = commit("refs/heads/topic", description(random), tip, 0, files);
            // Collects each file's last topic version; the merge lists them, so its tree is main's
            // tree with the topic's final files written over it.
            for (auto &entry : files)
                merged[entry.first] = std::move(entry.second);
        }
        // The merge goes on the main line with the topic's tip as its second parent.
        onMain("Merge branch 'topic-" + QByteArray::number(++topics) + "'\n", tip, merged);
    }
    return written && file.flush();
}

QByteArray stampText(int changes, History history)
{
    // Raised whenever the history's form changes, so that older repositories are rebuilt.
    if (history == History::merges)
        return "ostrel benchmark repository with merges, form 1, " + QByteArray::number(changes) +
               " changes\n";
    return "ostrel benchmark repository, form 1, " + QByteArray::number(changes) + " changes\n";
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A missing or unreadable stamp reads as empty, which never matches a stamp text, so the
    // repository is rebuilt.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void useOwnJjSettings()
{
    // Static, so the folder lives until the process exits and stays HOME for every child started
    // after this.
    static QTemporaryDir home;
    // Taken before HOME is replaced below, so the cache stays in the real home folder across runs.
    cacheRoot() = QDir::homePath() + QStringLiteral("/.cache/ostrel/bench-repos");
    const QString config = home.filePath(QStringLiteral("jj-config.toml"));
    // Creates the file empty, leaving jj only its defaults and the variables below.
    QFile(config).open(QIODevice::WriteOnly);
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral(".config")).toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral(".local/share")).toUtf8());
    // git ignores the system-wide configuration.
    qputenv("GIT_CONFIG_NOSYSTEM", "1");
    qputenv("JJ_CONFIG", config.toUtf8());
    // With an empty configuration, these give jj the identity it records on new changes.
    qputenv("JJ_USER", "Bench User");
    qputenv("JJ_EMAIL", "bench@example.com");
    // A fixed seed would give every jj process the same new change ids.
    qunsetenv("JJ_RANDOMNESS_SEED");
}

QString bundledJj()
{
    return QStringLiteral(OSTREL_BUNDLED_JJ);
}

QByteArray runJj(const QString &folder, const QStringList &arguments)
{
    QByteArray output;
    // A failed run gives an empty array, which callers can test with isEmpty.
    return runProgram(bundledJj(), arguments, folder, {}, &output) ? output : QByteArray();
}

QString repository(int changes, History history)
{
    if (cacheRoot().isEmpty())
        useOwnJjSettings();
    // The count and history name the folder: 10000 changes with merges use "10000-merges" under
    // the cache root.
    const QString folder = cacheRoot() + u'/' + QString::number(changes) +
                           (history == History::merges ? QStringLiteral("-merges") : QString());
    const QString repo = folder + QStringLiteral("/repo");
    const QString stamp = folder + QStringLiteral("/complete");
    // A matching stamp is trusted as it stands; the repository itself is not checked.
    if (readAll(stamp) == stampText(changes, history))
        return repo;

    complain(QStringLiteral("Building the benchmark repository of %1 changes in %2 (once)")
                 .arg(changes)
                 .arg(folder));
    // Clears whatever an earlier, unfinished build left.
    QDir(folder).removeRecursively();
    const QString fastImport = folder + QStringLiteral("/history.fi");
    const QString git = QStringLiteral("git");
    const bool written =
        QDir().mkpath(repo) && (history == History::merges ? writeMergeHistory(fastImport, changes)
                                                           : writeHistory(fastImport, changes));
    // Each step runs only if every step before it succeeded.
    const bool built =
        written && runProgram(git, {"init", "-q", "-b", "main", "."}, repo) &&
        runProgram(git, {"fast-import", "--quiet"}, repo, fastImport) &&
        (history == History::linear ||
         runProgram(git, {"update-ref", "-d", "refs/heads/topic"}, repo)) &&
        runProgram(git,
                   {"remote", "add", "origin", "https://git.example.com/ostrel/bench-history.git"},
                   repo) &&
        runProgram(git, {"update-ref", "refs/remotes/origin/main", "refs/heads/main"}, repo) &&
        runProgram(git, {"reset", "-q", "--hard", "main"}, repo) && QFile::remove(fastImport) &&
        runProgram(bundledJj(), {"git", "init", "--colocate"}, repo) &&
        // The first listing after the import does one-time work no later run repeats. It
        // prints ids only: jj's own log template tells merges' emptiness apart, which on
        // the history with merges takes minutes.
        runProgram(bundledJj(), {"log", "--no-graph", "-r", "::", "-T", "commit_id ++ \"\\n\""},
                   repo);
    QFile file(stamp);
    // The stamp is written only after every step succeeded; otherwise the caller gets an empty
    // path and the next call builds again.
    if (!built || !file.open(QIODevice::WriteOnly) || file.write(stampText(changes, history)) < 0) {
        complain(QStringLiteral("Could not build the benchmark repository in %1").arg(folder));
        return {};
    }
    return repo;
}

} // namespace bench
