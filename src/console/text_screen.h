#pragma once

namespace kolu::console {

struct TextScreen {};

}  // namespace kolu::console
