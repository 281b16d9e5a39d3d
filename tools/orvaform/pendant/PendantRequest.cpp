/*
 * Reads one member of a request and refuses a missing or wrongly typed one with status 400.
 */
#include "PendantRequest.h"

#include "OrvaForm/Error.h"
#include "OrvaForm/Text.h"

namespace orvaform_pendant {

std::string TextMember(const Json& request, const char* name) {
  // The order matters: operator[] on a const object must not be given a missing key.
  if (!request.is_object() || !request.contains(name) || !request[name].is_string()) {
    throw RequestError(400, std::string("the request needs the text \"") + name + "\"");
  }
  const auto& text = request[name].get_ref<const std::string&>();
  // Decoded for the exception alone; the original bytes are returned.
  try {
    (void)OrvaForm::FromUtf8(text, OrvaForm::InvalidSequence::Throw);
  } catch (const OrvaForm::Error&) {
    throw RequestError(400, std::string("\"") + name + "\" is no valid UTF-8 text");
  }
  return text;
}

std::int64_t NumberMember(const Json& request, const char* name) {
  // Refuses 3.0 and "3" alike, so a number from the address's query, which is text, does not pass.
  if (!request.is_object() || !request.contains(name) || !request[name].is_number_integer()) {
    throw RequestError(400, std::string("the request needs the whole number \"") + name + "\"");
  }
  return request[name].get<std::int64_t>();
}

}  // namespace orvaform_pendant
