/*
 * Configures a text view for diffs: wrapping anywhere, fixed-width font, small margins.
 */
#include "widgets/DiffView.h"

#include "widgets/Fonts.h"

DiffView::DiffView(QWidget *parent) : WrappedTextView(Wrap::Anywhere, parent)
{
    setFont(fonts::fixedWidth(QWidget::font()));
    setContentsMargins(2, 2, 2, 2);
}
