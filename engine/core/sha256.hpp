#pragma once
// Streamed SHA-256 over OpenSSL EVP, and the engine's text form of a digest: 64 lower-case hex
// characters ("%02x" per byte, no separator).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vessik {

using Sha256Digest = std::array<std::uint8_t, 32>;

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void update(const void* bytes, std::size_t count);
  void update(std::string_view bytes) { update(bytes.data(), bytes.size()); }
  /// Ends the computation; the object must not be updated afterwards.
  Sha256Digest finish();

 private:
  struct Context;
  Context* context_;
};

/// Test seam: hook runs at the start of every hash, on the hashing thread; null (the default)
/// runs nothing.
using HashStartHook = void (*)();
void setHashStartHook(HashStartHook hook);

std::string hexString(const Sha256Digest& digest);
/// The digest whose text form hex is; nullopt for any other text (upper case included).
std::optional<Sha256Digest> digestFromHex(std::string_view hex);
/// SHA-256 of the UTF-8 bytes of text, in hex form.
std::string sha256Hex(std::string_view bytes);

}  // namespace vessik
