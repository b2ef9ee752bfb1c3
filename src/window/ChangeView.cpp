/*
 * Shows one change's fields in a scroll area: the ids, author and time stamp as labelled values,
 * the description under a heading, and the diff under a second heading. setChange swaps the whole
 * change and refills every field through showFields. The registrar's written signal refreshes only
 * the field that was written, and only when the write is to the change on display. The view holds
 * a shared pointer to the change it shows, which keeps that change alive while it is displayed.
 */
#include "window/ChangeView.h"

#include "widgets/DiffView.h"
#include "widgets/Fonts.h"
#include "widgets/LabelView.h"
#include "widgets/WrappedTextView.h"

#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// The commit id, and jj's mark after it for a change with conflicts.
QString commitText(const Change &change)
{
    // The full refill and a commit hash write both build their text here, so the two paths show
    // the same text.
    return change.isConflicted() ? change.commitHash() + QStringLiteral(" (conflict)")
                                 : change.commitHash();
}

QLabel *heading(const QString &text)
{
    auto *label = new QLabel(text);
    // Plain text keeps a heading from being read as rich text markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(fonts::heading(label->font()));
    return label;
}

} // namespace

ChangeView::ChangeView(std::shared_ptr<ChangeRegistrar> registrar, QWidget *parent)
    : QScrollArea(parent), m_registrar(std::move(registrar)),
      m_changeId(new LabelView(tr("Change ID:"))), m_commitHash(new LabelView(tr("Commit Hash:"))),
      m_author(new LabelView(tr("Author:"))), m_timestamp(new LabelView(tr("Timestamp:"))),
      m_descriptionHeading(heading(tr("Change Description"))),
      m_description(new WrappedTextView(WrappedTextView::Wrap::Words)),
      m_diffHeading(heading(tr("What Changed"))), m_diff(new DiffView)
{
    // A single padding taken from the style's layout margin spaces every block, so the column
    // follows the platform's spacing.
    const int padding = style()->pixelMetric(QStyle::PM_LayoutLeftMargin);

    auto *details = new QWidget;
    auto *detailsLayout = new QVBoxLayout(details);
    detailsLayout->setContentsMargins(0, padding, 0, padding);
    detailsLayout->addWidget(m_changeId);
    detailsLayout->addWidget(m_commitHash);
    detailsLayout->addWidget(m_author);
    detailsLayout->addWidget(m_timestamp);
    m_descriptionHeading->setContentsMargins(padding, padding, padding, padding);
    detailsLayout->addWidget(m_descriptionHeading);
    m_description->setContentsMargins(padding, 0, padding, 0);
    detailsLayout->addWidget(m_description);

    auto *changes = new QWidget;
    auto *changesLayout = new QVBoxLayout(changes);
    changesLayout->setContentsMargins(padding, 0, padding, 0);
    m_diffHeading->setContentsMargins(0, 0, 0, padding);
    changesLayout->addWidget(m_diffHeading);
    changesLayout->addWidget(m_diff);

    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(details);
    layout->addWidget(changes);
    // The stretch takes the spare height when the content is shorter than the viewport, which
    // keeps the fields at the top.
    layout->addStretch(1);

    setWidget(content);
    // A resizable widget follows the viewport's width. With the horizontal bar off, the
    // description and diff must fit that width instead of scrolling sideways.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFrameShape(QFrame::NoFrame);

    // With no registrar the view still shows a change, but no later write reaches it.
    if (m_registrar)
        connect(m_registrar.get(), &ChangeRegistrar::written, this, &ChangeView::written);
    // Starts on an empty change so every field is filled before the first selection arrives.
    setChange(nullptr);
}

void ChangeView::setChange(ChangePtr change)
{
    // Each null call makes a new empty change. Its pointer never equals the current one, so the
    // fields are always refilled.
    if (!change)
        change = std::make_shared<Change>();
    if (change == m_change)
        return;
    m_change = std::move(change);
    showFields();
}

void ChangeView::written(Change *change, ChangeField field)
{
    // Compared by address, so a write to any other record is ignored.
    if (change != m_change.get())
        return;
    switch (field) {
    case ChangeField::changeId:
        m_changeId->setValue(change->changeId());
        break;
    case ChangeField::commitHash:
        m_commitHash->setValue(commitText(*change));
        break;
    case ChangeField::author:
        m_author->setValue(change->author());
        break;
    case ChangeField::timestamp:
        m_timestamp->setValue(change->timestamp());
        break;
    case ChangeField::description:
        m_description->setText(change->description());
        break;
    case ChangeField::changedText:
        m_diff->setText(change->changedText());
        break;
    }
}

void ChangeView::showFields()
{
    m_changeId->setValue(m_change->changeId());
    m_commitHash->setValue(commitText(*m_change));
    m_author->setValue(m_change->author());
    m_timestamp->setValue(m_change->timestamp());
    m_description->setText(m_change->description());
    m_diff->setText(m_change->changedText());
}
