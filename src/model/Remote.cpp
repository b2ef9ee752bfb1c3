#include "model/Remote.h"

#include "model/Text.h"

#include <QDir>

bool operator==(const Remote &a, const Remote &b)
{
    return a.url == b.url;
}

size_t qHash(const Remote &remote, size_t seed)
{
    return qHash(remote.url, seed);
}

QUrl fileUrlFromPath(const QString &path)
{
    if (path.isEmpty())
        return QUrl(QStringLiteral("file:"));
    return QUrl::fromLocalFile(QDir::isAbsolutePath(path) ? path
                                                          : QDir::currentPath() + u'/' + path);
}

std::string encodeUrl(const QUrl &url)
{
    return url.toEncoded().toStdString();
}

QUrl decodeUrl(const Json &object, const char *key)
{
    const QString text = coding::requireString(object, key);
    return QUrl::fromEncoded(text.toUtf8());
}

Json Remote::toJson() const
{
    Json json = Json::object();
    json["name"] = coding::toUtf8(name);
    json["url"] = encodeUrl(url);
    return json;
}

Remote Remote::fromJson(const Json &json)
{
    coding::requireObject(json, "Remote");
    Remote remote;
    remote.name = coding::requireString(json, "name");
    remote.url = decodeUrl(json, "url");
    return remote;
}

QList<Remote> parseRemotes(const QString &output)
{
    QList<Remote> remotes;
    for (QStringView line : text::splitLines(output)) {
        // An empty line (the one after the last line break) is no remote.
        if (line.isEmpty())
            continue;
        // jj prints the name, one blank and the address as it is, blanks and all. A name
        // holds no ASCII blank, and any other blank (a no-break space) is part of it.
        const qsizetype nameEnd = line.indexOf(u' ');
        const QStringView name = nameEnd < 0 ? line : line.first(nameEnd);
        const QStringView address = nameEnd < 0 ? QStringView() : line.sliced(nameEnd + 1);
        remotes.append(Remote{name.toString(), fileUrlFromPath(address.toString())});
    }
    return remotes;
}
