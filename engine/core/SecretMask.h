#pragma once
// Hides the player key and the hardware id ("playerkey", "hwkey") in texts that go to the log:
// HTTP form bodies and HTTP replies. Every character of a secret becomes one '*', so lengths
// and everything around them stay readable.
//
// Rules of use:
// - Replies are outside input and may be malformed or crafted: maskSecretsInReply reads the
//   text once, left to right, the way the XML parser tokenises it (tags, quoted values,
//   comments, CDATA), and masks the value of every attribute of either name, the whole content
//   of every element of either name, and any `name=value` in plain text. A secret name inside
//   another attribute's value is that value, not an attribute; unterminated values and
//   elements are masked to the end. Names are compared without regard to case.
// - A secret may also come back elsewhere in a reply (an error message that quotes the key):
//   every occurrence of a secret the request sent, and of every value masked by the rules
//   above, is masked wherever it stands, without regard to case.
// - When unsure it masks more, never less. Pure functions: any thread.
#include <cstddef>
#include <string>
#include <vector>

namespace Tesk {

// "a=1&playerkey=xyz" -> "a=1&playerkey=***": the value of every form field of either name.
std::string maskSecretsInQuery(const std::string& query);

// The decoded values of the secret fields of a form body: what a reply to it may echo.
std::vector<std::string> secretsInQuery(const std::string& query);

// A masked value shorter than this is not searched for elsewhere in the reply (a hardware id
// of "0" would blank every zero); the request's own secrets are searched whatever their length.
constexpr size_t MIN_ECHOED_SECRET_BYTES = 4;

// "<r playerkey=\"ab\"/>" -> "<r playerkey=\"**\"/>", "<playerkey>ab</playerkey>" ->
// "<playerkey>**</playerkey>"; with `secrets` {"k1"}, "<r m=\"bad key K1\"/>" ->
// "<r m=\"bad key **\"/>". Echoes are searched for in the first `searchBytes` bytes (the part
// of a reply that is logged); the masking by name covers the whole reply.
std::string maskSecretsInReply(const std::string& reply,
                               const std::vector<std::string>& secrets = {},
                               size_t searchBytes = std::string::npos);

} // namespace Tesk
