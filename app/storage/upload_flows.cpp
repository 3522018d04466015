#include "app/storage/upload_flows.h"

// Placeholder until the flows land: each ends at once, having changed nothing.

namespace velto {

QCoro::Task<> uploadFontFlow(QWidget*)
{
    co_return;
}

QCoro::Task<bool> uploadSpriteFlow(QWidget*)
{
    co_return false;
}

QCoro::Task<bool> deleteSpriteFlow(QWidget*, int)
{
    co_return false;
}

} // namespace velto
