#pragma once

namespace kolu::console {

struct Keyboard {};

}  // namespace kolu::console
