// The API's description (OpenAPI 3), as shipped in docs/openapi.json and
// served at /v1/openapi.json.
#pragma once

#include <string_view>

namespace talpex::serve {

std::string_view OpenApiText();

}  // namespace talpex::serve
