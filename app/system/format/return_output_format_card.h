#pragma once

#include "app/controls/card/labeled_card.h"

namespace velto {

// "Return Output Format": the output's resolution and frame rate as the
// device reports them, and its colour space, chroma subsampling and bit
// depth to choose, below the page's path ("/output/…").
class ReturnOutputFormatCard : public LabeledCard {
    Q_OBJECT
public:
    explicit ReturnOutputFormatCard(QWidget* parent = nullptr);
};

} // namespace velto
