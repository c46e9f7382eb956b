/*
 * Turns a ticket's data into JSON and back under the same keys, so a key changed in one function
 * has to change in the other as well.
 */
#include "ticket_share_json.hpp"

namespace vessik::app {

json::Value toJson(const TicketShareData& data) {
  json::Value v = json::Value::object();
  v["number"] = data.number;
  v["camera"] = data.camera;
  v["count"] = data.count;
  v["countLabel"] = data.countLabel;
  v["copies"] = data.copies;
  v["size"] = data.size;
  v["date"] = json::dateValue(data.date, json::DateStyle::iso8601);
  v["look"] = toJson(data.look);
  v["rings"] = data.rings;
  v["phone"] = data.phone;
  return v;
}

TicketShareData ticketShareDataFromJson(const json::Value& value) {
  const json::Object o(value);
  // A fresh value supplies the fallbacks: a missing count keeps the one the struct starts with,
  // while missing texts become empty and a missing phone false.
  TicketShareData data;
  data.number = o.optInteger("number").value_or(data.number);
  data.camera = o.optString("camera").value_or("");
  data.count = o.optInteger("count").value_or(data.count);
  data.countLabel = o.optString("countLabel").value_or("");
  data.copies = o.optString("copies").value_or("");
  data.size = o.optString("size").value_or("");
  data.date = o.optDate("date", json::DateStyle::iso8601).value_or(data.date);
  // The key's path goes along, telling the nested decoder where in the document it stands.
  if (const json::Value* look = o.optional("look"))
    data.look = vessikLookFromJson(*look, o.pathTo("look"));
  data.rings = o.optInteger("rings").value_or(data.rings);
  data.phone = o.optBoolean("phone").value_or(false);
  return data;
}

}  // namespace vessik::app
