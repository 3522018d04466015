#pragma once

// How a send or a request to the device fails. Every request path answers
// with a RequestResult; the caller decides what the user sees of it.
#include "app/formats/result.h"

#include <QString>

namespace velto {

enum class RequestError {
    timeout,       // no fitting reply after every try
    refused,       // the link did not take the send, or the reply refuses or does not fit
    notBuildable,  // an invalid address or an argument OSC cannot carry; nothing was sent
};

using RequestFailure = Failure<RequestError>;

template <class T>
using RequestResult = Result<T, RequestError>;

// The failure as the user is shown it: "TimeoutException: <message>" for a
// time-out, "Exception: <message>" for a refusal, the bare message for a
// message that could not be built.
[[nodiscard]] inline QString printedFailure(const RequestFailure& failure)
{
    switch (failure.reason) {
    case RequestError::timeout:
        return QStringLiteral("TimeoutException: ") + failure.message;
    case RequestError::refused:
        return QStringLiteral("Exception: ") + failure.message;
    case RequestError::notBuildable:
        break;
    }
    return failure.message;
}

// The same failure with `note` after its message.
[[nodiscard]] inline RequestFailure withNote(RequestFailure failure, const QString& note)
{
    failure.message += note;
    return failure;
}

} // namespace velto
