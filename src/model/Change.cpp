/*
 * Implements the change record. The time stamp, the commit id and the description are packed into
 * one UTF-8 block with two offsets and are decoded only when read. The longer texts from jj show
 * and jj diff go into a Details object that is made on first write. Setters compare the new text
 * with the stored one and call notify only when it differs. Equality and hashing go by the
 * canonical change id.
 */
#include "model/Change.h"

#include "model/Text.h"

namespace {

// from and to are byte offsets into block, and the caller keeps from <= to <= block.size(). For
// example, with m_commitAt 20 and m_descriptionAt 60, sliceOf(block, 20, 60) is the 40-byte commit
// id.
QByteArrayView sliceOf(const QByteArray &block, quint32 from, qsizetype to)
{
    return QByteArrayView(block.constData() + from, to - from);
}

// The setter rule for a text kept in UTF-8: the same text, also in another canonical
// spelling, is no change.
bool holdsText(QByteArrayView stored, const QString &value)
{
    // A text several times longer or shorter is another, in any spelling.
    if (stored.size() > 4 * value.size() + 4 || value.size() > 4 * stored.size() + 4)
        return false;
    // A byte-identical UTF-8 encoding settles the question without decoding; only otherwise is the
    // stored text decoded for the canonical comparison.
    if (stored == QByteArrayView(value.toUtf8()))
        return true;
    return text::canonicallyEqual(QString::fromUtf8(stored), value);
}

} // namespace

Change::Change(Texts texts, std::weak_ptr<ChangeRegistrar> registrar)
    : m_changeId(std::move(texts.changeId)), m_author(std::move(texts.author)),
      m_registrar(std::move(registrar))
{
    // An empty changed text makes no Details, so most records carry only a null pointer.
    if (!texts.changedText.isEmpty())
        details().changedText = std::move(texts.changedText);
    m_marks.divergent = texts.divergent;
    setBlock(QByteArrayView(texts.timestamp.toUtf8()), QByteArrayView(texts.commitHash.toUtf8()),
             QByteArrayView(texts.description.toUtf8()));
}

Change::Change(QString changeId, QString author, QByteArrayView timestamp,
               QByteArrayView commitHash, QByteArrayView description, Marks marks,
               std::weak_ptr<ChangeRegistrar> registrar)
    : m_changeId(std::move(changeId)), m_author(std::move(author)), m_marks(marks),
      m_registrar(std::move(registrar))
{
    setBlock(timestamp, commitHash, description);
}

void Change::setBlock(QByteArrayView timestamp, QByteArrayView commitHash,
                      QByteArrayView description)
{
    // One allocation of the exact total length. The loop fills every byte, so Uninitialized leaves
    // none unset.
    QByteArray block(timestamp.size() + commitHash.size() + description.size(), Qt::Uninitialized);
    char *at = block.data();
    for (QByteArrayView piece : {timestamp, commitHash, description}) {
        std::copy(piece.begin(), piece.end(), at);
        at += piece.size();
    }
    // For example, a 25-byte time stamp and a 40-byte commit id give m_commitAt 25 and
    // m_descriptionAt 65; the description then runs from 65 to the end of the block.
    m_commitAt = quint32(timestamp.size());
    m_descriptionAt = quint32(timestamp.size() + commitHash.size());
    m_block = std::move(block);
}

QString Change::timestamp() const
{
    return QString::fromUtf8(sliceOf(m_block, 0, m_commitAt));
}

QString Change::commitHash() const
{
    return QString::fromUtf8(sliceOf(m_block, m_commitAt, m_descriptionAt));
}

QString Change::description() const
{
    if (m_details && m_details->description)
        return *m_details->description;
    return QString::fromUtf8(sliceOf(m_block, m_descriptionAt, m_block.size()));
}

QString Change::descriptionFirstLine() const
{
    if (m_details && m_details->description) {
        const QString &all = *m_details->description;
        const qsizetype end = all.indexOf(u'\n');
        return end < 0 ? all : all.first(end);
    }
    // Only the bytes of the first line are decoded; the rest of a long description stays in UTF-8.
    const QByteArrayView all = sliceOf(m_block, m_descriptionAt, m_block.size());
    const qsizetype end = all.indexOf('\n');
    return QString::fromUtf8(end < 0 ? all : all.first(end));
}

void Change::notify(ChangeField field)
{
    if (const std::shared_ptr<ChangeRegistrar> registrar = m_registrar.lock())
        emit registrar->written(this, field);
}

namespace {
// The setter rule for a field kept as a QString: store silently when the text is the
// same, otherwise tell once.
bool assign(QString &field, const QString &value)
{
    // The value is assigned even when it is canonically equal, so the field takes the new spelling
    // without notifying.
    const bool same = text::canonicallyEqual(field, value);
    field = value;
    return !same;
}
} // namespace

void Change::setChangeId(const QString &value)
{
    if (assign(m_changeId, value))
        notify(ChangeField::changeId);
}

void Change::setAuthor(const QString &value)
{
    if (assign(m_author, value))
        notify(ChangeField::author);
}

Change::Details &Change::details()
{
    if (!m_details)
        m_details = std::make_unique<Details>();
    return *m_details;
}

void Change::setChangedText(const QString &value)
{
    // Clearing a text that was never set makes no Details and tells nobody.
    if (!m_details && value.isEmpty())
        return;
    if (assign(details().changedText, value))
        notify(ChangeField::changedText);
}

void Change::setTimestamp(const QString &value)
{
    const bool same = holdsText(sliceOf(m_block, 0, m_commitAt), value);
    // The block is copied first because setBlock replaces m_block, and the views of the untouched
    // slices must point into bytes that stay alive until setBlock has copied them.
    const QByteArray block = m_block; // the views below read the old block
    setBlock(QByteArrayView(value.toUtf8()), sliceOf(block, m_commitAt, m_descriptionAt),
             sliceOf(block, m_descriptionAt, block.size()));
    if (!same)
        notify(ChangeField::timestamp);
}

void Change::setCommitHash(const QString &value)
{
    const bool same = holdsText(sliceOf(m_block, m_commitAt, m_descriptionAt), value);
    const QByteArray block = m_block;
    setBlock(sliceOf(block, 0, m_commitAt), QByteArrayView(value.toUtf8()),
             sliceOf(block, m_descriptionAt, block.size()));
    if (!same)
        notify(ChangeField::commitHash);
}

void Change::setDescription(const QString &value)
{
    // Kept as it is given, shared with the writer: a description may run to megabytes.
    const bool same = m_details && m_details->description
                          ? text::canonicallyEqual(*m_details->description, value)
                          : holdsText(sliceOf(m_block, m_descriptionAt, m_block.size()), value);
    // The value is stored even when it is the same. The block's description stays as it was, and
    // from now on description() reads this copy instead.
    details().description = value;
    if (!same)
        notify(ChangeField::description);
}

bool operator==(const Change &a, const Change &b)
{
    // Only the change id counts, so two records with different commits or texts but the same id
    // compare equal; qHash agrees with this.
    return text::canonicallyEqual(a.changeId(), b.changeId());
}

bool namesSameChange(const QString &a, const QString &b)
{
    // An empty id names a change only when the other id is empty too; otherwise an empty prefix
    // would match every id.
    if (a.isEmpty() || b.isEmpty())
        return a.isEmpty() && b.isEmpty();
    // For example, "kx" and "kxyzmn" name one change because the shorter begins the longer, while
    // "kx" and "ky" do not.
    return a.size() <= b.size() ? b.startsWith(a) : a.startsWith(b);
}

size_t qHash(const Change &change, size_t seed)
{
    return text::canonicalHash(change.changeId(), seed);
}

Json Change::toJson() const
{
    const auto utf8 = [this](quint32 from, qsizetype to) {
        const QByteArrayView text = sliceOf(m_block, from, to);
        return std::string(text.data(), size_t(text.size()));
    };
    Json json = Json::object();
    json["_changeId"] = coding::toUtf8(m_changeId);
    json["_author"] = coding::toUtf8(m_author);
    json["_timestamp"] = utf8(0, m_commitAt);
    json["_commitHash"] = utf8(m_commitAt, m_descriptionAt);
    json["_description"] = m_details && m_details->description
                               ? coding::toUtf8(*m_details->description)
                               : utf8(m_descriptionAt, m_block.size());
    json["_changedText"] = coding::toUtf8(changedText());
    json["_$observationRegistrar"] = coding::registrar();
    return json;
}

ChangePtr Change::fromJson(const Json &json)
{
    return std::make_shared<Change>(textsFromJson(json));
}

Change::Texts Change::textsFromJson(const Json &json)
{
    coding::requireObject(json, "Change");
    Texts texts;
    texts.changeId = coding::requireString(json, "_changeId");
    texts.author = coding::requireString(json, "_author");
    texts.timestamp = coding::requireString(json, "_timestamp");
    texts.commitHash = coding::requireString(json, "_commitHash");
    texts.description = coding::requireString(json, "_description");
    texts.changedText = coding::requireString(json, "_changedText");
    return texts;
}

QString Change::revision() const
{
    // m_descriptionAt > m_commitAt means the commit id is non-empty; a divergent record without
    // one falls back to its change id.
    if (m_marks.divergent && m_descriptionAt > m_commitAt)
        return commitHash();
    return m_changeId;
}

bool Change::showsCommitOf(const Change &other) const
{
    const QByteArrayView mine = sliceOf(m_block, m_commitAt, m_descriptionAt);
    const QByteArrayView theirs = sliceOf(other.m_block, other.m_commitAt, other.m_descriptionAt);
    // An empty commit id would be a prefix of every other id, so it matches nothing.
    if (mine.isEmpty() || theirs.isEmpty())
        return false;
    return mine.size() <= theirs.size() ? theirs.startsWith(mine) : mine.startsWith(theirs);
}

bool Change::holdsDescriptionOf(const Change &other) const
{
    const auto filled = [](const Change &change) {
        return change.m_details && change.m_details->description;
    };
    // Once either side holds a replaced description, its block may be stale, so both descriptions
    // are compared decoded; otherwise the raw bytes are compared without decoding.
    if (filled(*this) || filled(other))
        return description() == other.description();
    return sliceOf(m_block, m_descriptionAt, m_block.size()) ==
           sliceOf(other.m_block, other.m_descriptionAt, other.m_block.size());
}
