// Little-endian fields of image headers and boot sectors.
#pragma once

#include <cstdint>

namespace kolu::host::image {

inline uint32_t Le16(const uint8_t* p) { return p[0] | (p[1] << 8); }
inline uint32_t Le32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace kolu::host::image
