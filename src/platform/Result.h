/*
 * Wraps a signed 32-bit status whose sign carries the outcome: zero and above is success, below
 * zero is failure. The named codes in hr are ordinary MediaResult constants, so a service returns
 * one and its caller passes it to Succeeded or Failed, or compares it with a name when the kind of
 * outcome matters. The object holds nothing beyond the code; ErrorText turns it into words.
 */
#pragma once

#include <QString>

#include <cstdint>

namespace vantora {

// The one error type of the media-graph and media-writer services: every
// call that can fail returns one. Its code keeps the classic numbering (the
// names below), so log lines and tests can name a failure; ErrorText gives a
// readable text for every code the services return.
class MediaResult {
 public:
  // A default-made result holds 0, which equals hr::S_OK, so a result left unassigned reads as
  // success.
  constexpr MediaResult() = default;
  // Codes convert implicitly: a service returns one of the names below.
  constexpr MediaResult(std::int32_t code) : code_(code) {}

  constexpr std::int32_t Code() const { return code_; }
  // Compares the codes themselves, so two successes can differ: S_FALSE is 1 and S_OK is 0.
  // Testing for equality with S_OK is therefore stricter than Succeeded.
  friend constexpr bool operator==(MediaResult, MediaResult) = default;

 private:
  std::int32_t code_ = 0;
};

// The qualified successes pass too: VFW_S_PARTIAL_RENDER is 0x00040242, or 262722, which is above
// zero. A caller that cares about them has to compare the code as well.
constexpr bool Succeeded(MediaResult result) { return result.Code() >= 0; }
constexpr bool Failed(MediaResult result) { return result.Code() < 0; }

namespace hr {
inline constexpr MediaResult S_OK = 0;
inline constexpr MediaResult S_FALSE = 1;
// The literal 0x80004001 is too large for a signed 32-bit integer. The cast keeps its bits and
// yields -2147467263, and that minus sign is what Failed tests.
inline constexpr MediaResult E_NOTIMPL = static_cast<std::int32_t>(0x80004001);
inline constexpr MediaResult E_NOINTERFACE = static_cast<std::int32_t>(0x80004002);
inline constexpr MediaResult E_POINTER = static_cast<std::int32_t>(0x80004003);
inline constexpr MediaResult E_FAIL = static_cast<std::int32_t>(0x80004005);
inline constexpr MediaResult E_UNEXPECTED = static_cast<std::int32_t>(0x8000FFFF);
inline constexpr MediaResult E_OUTOFMEMORY = static_cast<std::int32_t>(0x8007000E);
inline constexpr MediaResult E_INVALIDARG = static_cast<std::int32_t>(0x80070057);
inline constexpr MediaResult E_ACCESSDENIED = static_cast<std::int32_t>(0x80070005);

// Graph services.
inline constexpr MediaResult VFW_S_NOPREVIEWPIN = 0x0004027E;
inline constexpr MediaResult VFW_S_PARTIAL_RENDER = 0x00040242;
inline constexpr MediaResult VFW_E_INVALIDMEDIATYPE = static_cast<std::int32_t>(0x80040200);
inline constexpr MediaResult VFW_E_NEED_OWNER = static_cast<std::int32_t>(0x80040201);
inline constexpr MediaResult VFW_E_NOT_CONNECTED = static_cast<std::int32_t>(0x80040209);
inline constexpr MediaResult VFW_E_ALREADY_CONNECTED = static_cast<std::int32_t>(0x80040204);
inline constexpr MediaResult VFW_E_NO_ACCEPTABLE_TYPES = static_cast<std::int32_t>(0x80040207);
inline constexpr MediaResult VFW_E_NOT_STOPPED = static_cast<std::int32_t>(0x80040224);
inline constexpr MediaResult VFW_E_WRONG_STATE = static_cast<std::int32_t>(0x80040227);
inline constexpr MediaResult VFW_E_CANNOT_CONNECT = static_cast<std::int32_t>(0x80040217);
inline constexpr MediaResult VFW_E_CANNOT_RENDER = static_cast<std::int32_t>(0x80040218);
inline constexpr MediaResult VFW_E_NOT_FOUND = static_cast<std::int32_t>(0x80040216);
inline constexpr MediaResult VFW_E_DUPLICATE_NAME = static_cast<std::int32_t>(0x8004022A);
inline constexpr MediaResult VFW_E_UNKNOWN_FILE_TYPE = static_cast<std::int32_t>(0x80040240);
inline constexpr MediaResult VFW_E_UNSUPPORTED_STREAM = static_cast<std::int32_t>(0x80040265);
inline constexpr MediaResult VFW_E_NO_CAPTURE_HARDWARE = static_cast<std::int32_t>(0x80040273);
inline constexpr MediaResult VFW_E_TIMEOUT = static_cast<std::int32_t>(0x8004022E);
// A success code, unlike VFW_E_DUPLICATE_NAME above; the two also differ in the low word, 0x022D
// against 0x022A, so clearing the top bit does not turn one into the other.
inline constexpr MediaResult VFW_S_DUPLICATE_NAME = 0x0004022D;
inline constexpr MediaResult VFW_E_NOT_IN_GRAPH = static_cast<std::int32_t>(0x8004025F);
inline constexpr MediaResult VFW_E_INVALID_DIRECTION = static_cast<std::int32_t>(0x80040208);
inline constexpr MediaResult VFW_E_NO_CLOCK = static_cast<std::int32_t>(0x80040213);
// Holds the system error 2 in its low word beneath a failure prefix. A bare 2 would be unequal to
// this constant and would count as a success.
inline constexpr MediaResult ERROR_FILE_NOT_FOUND = static_cast<std::int32_t>(0x80070002);
inline constexpr MediaResult REGDB_E_CLASSNOTREG = static_cast<std::int32_t>(0x80040154);

// Media-writer and network-sink services.
inline constexpr MediaResult NS_E_INVALID_REQUEST = static_cast<std::int32_t>(0xC00D002B);
inline constexpr MediaResult NS_E_NETWORK_RESOURCE_FAILURE = static_cast<std::int32_t>(0xC00D0036);
inline constexpr MediaResult NS_E_PORT_IN_USE = static_cast<std::int32_t>(0xC00D1C9B);
inline constexpr MediaResult NS_E_PORT_IN_USE_HTTP = static_cast<std::int32_t>(0xC00D1C9C);
inline constexpr MediaResult NS_E_NO_PERMISSION_PORT = static_cast<std::int32_t>(0xC00D0040);
inline constexpr MediaResult NS_E_INVALID_PROFILE = static_cast<std::int32_t>(0xC00D0BC6);
inline constexpr MediaResult NS_E_NO_CODEC = static_cast<std::int32_t>(0xC00D0BBB);
inline constexpr MediaResult NS_E_INVALID_STREAM = static_cast<std::int32_t>(0xC00D0BC4);
inline constexpr MediaResult NS_E_FILE_WRITE = static_cast<std::int32_t>(0xC00D001B);
}  // namespace hr

// A readable text for the code, at most 255 characters; unknown codes give
// "Unknown error 0x........".
QString ErrorText(MediaResult result);

}  // namespace vantora
