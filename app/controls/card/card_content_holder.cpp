/*
 * Makes the holder without a parent, so the caller must place it in a widget tree or delete it.
 */
#include "app/controls/card/card_content_holder.h"

#include <QVBoxLayout>
#include <QWidget>

namespace velto {

QWidget* cardContentHolder()
{
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    return holder;
}

} // namespace velto
