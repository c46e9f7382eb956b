#pragma once
// TicketShareData as the developer tools read and print it:
// {"number","camera","count","countLabel","copies","size","date" (ISO
// 8601),"look","rings","phone"}.

#include "Vessik/run/run_services.hpp"
#include "engine/core/json.hpp"

namespace vessik::app {

json::Value toJson(const TicketShareData& data);
/// Missing or null keys keep the defaults; a wrong type throws json::DecodeError.
TicketShareData ticketShareDataFromJson(const json::Value& value);

}  // namespace vessik::app
