#pragma once

#include "widgets/WrappedTextView.h"

// A change's diff: the text as it stands, in a monospaced font, wrapped to the width at
// any character.
class DiffView : public WrappedTextView {
    Q_OBJECT

public:
    explicit DiffView(QWidget *parent = nullptr);
};
