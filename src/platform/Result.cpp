/*
 * Turns result codes into English sentences for display. ErrorText searches a fixed table and
 * falls back to the code's hexadecimal number, so a code without an entry still yields a text that
 * identifies it. The table is constant and nothing else is shared, so calls need no order or
 * locking.
 */
#include "platform/Result.h"

#include <utility>

namespace vantora {
namespace {

// Pairs a code with its text; the pointer refers to a string literal, so nothing has to be freed.
struct Entry {
  MediaResult code;
  const char* text;
};

// The table also holds success codes such as S_FALSE and VFW_S_PARTIAL_RENDER, so finding a text
// here does not mean that the call failed. Being constexpr, it needs MediaResult and the listed
// codes to stay usable in constant expressions. Keep the texts plain ASCII: they are decoded as
// Latin-1, where a UTF-8 accented letter would come out as two characters.
constexpr Entry kTexts[] = {
    {hr::S_OK, "The operation completed successfully."},
    {hr::S_FALSE, "The operation completed with a partial result."},
    {hr::E_NOTIMPL, "Not implemented."},
    {hr::E_NOINTERFACE, "No such interface supported."},
    {hr::E_POINTER, "Invalid pointer."},
    {hr::E_FAIL, "Unspecified error."},
    {hr::E_UNEXPECTED, "Catastrophic failure."},
    {hr::E_OUTOFMEMORY, "Not enough storage is available to complete this operation."},
    {hr::E_INVALIDARG, "The parameter is incorrect."},
    {hr::E_ACCESSDENIED, "Access is denied."},
    {hr::VFW_S_NOPREVIEWPIN, "Preview was rendered through the Smart Tee filter, because the capture filter does not have a preview pin."},
    {hr::VFW_S_PARTIAL_RENDER, "Some of the streams in this movie are in an unsupported format."},
    {hr::VFW_E_INVALIDMEDIATYPE, "An invalid media type was specified."},
    {hr::VFW_E_NEED_OWNER, "This object can only be created as an aggregated object."},
    {hr::VFW_E_NOT_CONNECTED, "The operation cannot be performed because the pins are not connected."},
    {hr::VFW_E_ALREADY_CONNECTED, "The operation cannot be performed because the pin is already connected."},
    {hr::VFW_E_NO_ACCEPTABLE_TYPES, "There is no common media type between these pins."},
    {hr::VFW_E_NOT_STOPPED, "The operation cannot be performed because the filter graph is not stopped."},
    {hr::VFW_E_WRONG_STATE, "The operation could not be performed because the filter is in the wrong state."},
    {hr::VFW_E_CANNOT_CONNECT, "No combination of intermediate filters could be found to make the connection."},
    {hr::VFW_E_CANNOT_RENDER, "No combination of filters could be found to render the stream."},
    {hr::VFW_E_NOT_FOUND, "An object or name was not found."},
    {hr::VFW_E_DUPLICATE_NAME, "A filter with this name is already in the graph."},
    {hr::VFW_E_UNKNOWN_FILE_TYPE, "The media type of this file is not recognized."},
    {hr::VFW_E_UNSUPPORTED_STREAM, "Cannot play back the file: the format is not supported."},
    {hr::VFW_E_NO_CAPTURE_HARDWARE, "Cannot capture: no capture hardware is available."},
    {hr::VFW_E_TIMEOUT, "The operation timed out."},
    {hr::VFW_S_DUPLICATE_NAME, "A filter with this name was already in the graph, so the name was changed."},
    {hr::VFW_E_NOT_IN_GRAPH, "Cannot perform the requested function on an object that is not in the filter graph."},
    {hr::VFW_E_INVALID_DIRECTION, "The pin directions are not compatible."},
    {hr::VFW_E_NO_CLOCK, "This graph cannot use the requested clock: the filter provides none."},
    {hr::ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."},
    {hr::REGDB_E_CLASSNOTREG, "Class not registered."},
    {hr::NS_E_INVALID_REQUEST, "The request is not valid in the current state."},
    {hr::NS_E_NETWORK_RESOURCE_FAILURE, "A network resource could not be used."},
    {hr::NS_E_PORT_IN_USE, "The network port is already in use by another program."},
    {hr::NS_E_PORT_IN_USE_HTTP, "The HTTP port is already in use by another program."},
    {hr::NS_E_NO_PERMISSION_PORT, "This user may not listen on the network port (ports below 1024 need privileges)."},
    {hr::NS_E_INVALID_PROFILE, "The encoding profile is not valid."},
    {hr::NS_E_NO_CODEC, "The codec for this format is not available."},
    {hr::NS_E_INVALID_STREAM, "The stream is not valid."},
    {hr::NS_E_FILE_WRITE, "The file could not be written."},
};

}  // namespace

QString ErrorText(MediaResult code) {
  // The first match wins, so a second entry for the same code would never be shown. The order of
  // the entries matters for nothing else.
  for (const Entry& e : kTexts)
    if (e.code == code) return QString::fromLatin1(e.text);
  // The cast limits the number to 32 bits, and the zero padding fills it to eight digits: an
  // unlisted 0xABCD reads "Unknown error 0x0000abcd".
  return QStringLiteral("Unknown error 0x%1").arg(static_cast<std::uint32_t>(code.Code()), 8, 16, QLatin1Char('0'));
}

}  // namespace vantora
