/*
 * Builds both encodings of a message at construction; message_ is declared before utf8_, so it is
 * filled when ToUtf8 reads it.
 */
#include "conversions/exceptions.h"

#include "conversions/utf8.h"

#include <utility>

Exception::Exception(std::u16string message) : message_(std::move(message)), utf8_(ToUtf8(message_))
{
}

Exception::Exception(std::string_view message) : message_(FromUtf8(message)), utf8_(message) {}
