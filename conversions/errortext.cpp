#include "conversions/errortext.h"

#include "conversions/exceptions.h"

std::optional<QString> ErrorText(std::exception_ptr error, Abort abort)
{
    QString message;
    try {
        std::rethrow_exception(error);
    } catch (const EAbort& stop) {
        if (abort == Abort::Silent)
            return std::nullopt;
        message = stop.Message();
    } catch (const Exception& ours) {
        message = ours.Message();
    } catch (const std::exception& other) {
        message = QString::fromUtf8(other.what());
    } catch (...) {
        message = QStringLiteral("An unknown error occurred");
    }
    // A message whose last character sorts after the full stop (a letter, a digit, a slash,
    // a colon...) is taken for an unfinished sentence; one that ends in a character sorting
    // at or before it (most punctuation, a quote, a space) is left as it is.
    if (!message.isEmpty() && message.back().unicode() > u'.')
        message += u'.';
    return message;
}
