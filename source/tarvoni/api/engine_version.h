#pragma once

namespace Tarvoni {

// Version of the engine as the host class publishes it.
constexpr const char* kEngineVersion = "4.0.1.3";

const char* EngineVersion();

} // namespace Tarvoni
