#include "conversions/errortext.h"

#include "conversions/exceptions.h"
#include "conversions/utf8.h"

std::optional<std::u16string> CurrentErrorText(Abort abort)
{
    std::u16string message;
    try {
        throw;
    } catch (const EAbort& stop) {
        if (abort == Abort::Silent)
            return std::nullopt;
        message = stop.Message();
    } catch (const Exception& ours) {
        message = ours.Message();
    } catch (const std::exception& other) {
        message = FromUtf8(other.what());
    } catch (...) {
        message = u"An unknown error occurred";
    }
    // A message whose last character sorts after the full stop (a letter, a digit, a slash,
    // a colon...) is taken for an unfinished sentence; one that ends in a character sorting
    // at or before it (most punctuation, a quote, a space) is left as it is.
    if (!message.empty() && message.back() > u'.')
        message += u'.';
    return message;
}

std::optional<std::u16string> ErrorText(std::exception_ptr error, Abort abort)
{
    try {
        std::rethrow_exception(error);
    } catch (...) {
        return CurrentErrorText(abort);
    }
}
