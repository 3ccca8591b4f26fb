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
// - When unsure it masks more, never less. Pure functions: any thread.
#include <string>

namespace Tesk {

// "a=1&playerkey=xyz" -> "a=1&playerkey=***": the value of every form field of either name.
std::string maskSecretsInQuery(const std::string& query);

// "<r playerkey=\"ab\"/>" -> "<r playerkey=\"**\"/>", "<playerkey>ab</playerkey>" ->
// "<playerkey>**</playerkey>".
std::string maskSecretsInReply(const std::string& reply);

} // namespace Tesk
