/*
 * Looks up request headers and words the status line for the control port.
 */
#include "platform/control/HttpExchange.h"

namespace vantora::control {

QByteArray HttpCall::Header(const QByteArray& lowerName) const {
  // The match is exact, so a name passed with capitals finds nothing among the lower-case ones.
  for (const auto& [name, value] : headers)
    if (name == lowerName) return value;
  return {};
}

QByteArray StatusText(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    default: return "Status";
  }
}

}  // namespace vantora::control
