/*
 * Builds a reading's JSON: the command without ESC and the reply, both as UTF-8, then each decoded
 * field's value under its trimmed label, in one object per section, with a matching "amounts"
 * object for fields that carry an amount.
 */
#include "reading_json.h"

#include "velto/cp1252.h"

namespace talpex::cli {

namespace {

using Json = nlohmann::ordered_json;

// A key not yet in the object: the key itself, else with " (n)" from 2 on.
std::string FreeKey(const Json& object, const std::string& key) {
  if (!object.contains(key)) return key;
  // A third "Total" in one block becomes "Total (3)", after "Total" and "Total (2)".
  for (int n = 2;; ++n) {
    std::string numbered = key + " (" + std::to_string(n) + ")";
    if (!object.contains(numbered)) return numbered;
  }
}

}  // namespace

std::string KeyOf(std::string_view label) {
  auto trim = [](std::string_view t) {
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    return t;
  };
  std::string_view key = trim(label);
  // One trailing colon goes, with the spaces around it: "  Total : " gives "Total".
  if (key.ends_with(':')) key = trim(key.substr(0, key.size() - 1));
  return std::string(key);
}

Json ReadingJson(std::string_view command, std::string_view reply,
                 const std::vector<DecodedField>& fields) {
  if (command.starts_with('\x1b')) command.remove_prefix(1);
  Json out = Json::object();
  out["command"] = velto::Cp1252ToUtf8(command);
  out["reply"] = velto::Cp1252ToUtf8(reply);
  Json values = Json::object();
  Json amounts = Json::object();
  for (const DecodedField& field : fields) {
    const std::string label = KeyOf(field.label);
    if (label.empty()) continue;  // the blank line between documents
    Json& block = field.section.empty() ? values : values[field.section];
    const std::string key = FreeKey(block, label);
    block[key] = field.sent;
    if (field.amount)
      (field.section.empty() ? amounts : amounts[field.section])[key] = *field.amount;
  }
  out["fields"] = std::move(values);
  out["amounts"] = std::move(amounts);
  return out;
}

}  // namespace talpex::cli
