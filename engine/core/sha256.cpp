#include "engine/core/sha256.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <atomic>
#include <stdexcept>

namespace vessik {

namespace {

// OpenSSL frees its state in an exit handler unless told not to: a thread still hashing as the
// process ends would then be handed freed memory. Done on first use, and while the program starts,
// before other code of the process can initialise OpenSSL with the clean-up on.
bool cryptoReady() {
  static const bool ready = OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1;
  return ready;
}
[[maybe_unused]] const bool readyAtStart = cryptoReady();

std::atomic<HashStartHook> startHook = nullptr;

// The method fetched once: started from EVP_sha256(), each hash looks its implementation up again
// among the providers, which costs more than hashing a small file. Kept for the process's life.
const EVP_MD* sha256Method() {
  static const EVP_MD* const fetched = [] {
    if (!cryptoReady()) return static_cast<EVP_MD*>(nullptr);
    return EVP_MD_fetch(nullptr, "SHA256", nullptr);
  }();
  return fetched ? fetched : EVP_sha256();
}

}  // namespace

void setHashStartHook(HashStartHook hook) { startHook = hook; }

struct Sha256::Context {
  EVP_MD_CTX* ctx;
};

Sha256::Sha256() {
  if (HashStartHook hook = startHook.load()) hook();
  context_ = new Context{EVP_MD_CTX_new()};
  if (!cryptoReady() || !context_->ctx ||
      EVP_DigestInit_ex(context_->ctx, sha256Method(), nullptr) != 1) {
    EVP_MD_CTX_free(context_->ctx);
    delete context_;
    throw std::runtime_error("SHA-256 is not available");
  }
}

Sha256::~Sha256() {
  EVP_MD_CTX_free(context_->ctx);
  delete context_;
}

void Sha256::update(const void* bytes, std::size_t count) {
  if (count) EVP_DigestUpdate(context_->ctx, bytes, count);
}

Sha256Digest Sha256::finish() {
  Sha256Digest digest{};
  unsigned int length = 0;
  EVP_DigestFinal_ex(context_->ctx, digest.data(), &length);
  return digest;
}

std::string hexString(const Sha256Digest& digest) {
  static const char* hex = "0123456789abcdef";
  std::string out;
  out.reserve(64);
  for (std::uint8_t b : digest) {
    out += hex[b >> 4];
    out += hex[b & 15];
  }
  return out;
}

std::optional<Sha256Digest> digestFromHex(std::string_view hex) {
  if (hex.size() != 64) return std::nullopt;
  const auto value = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  Sha256Digest digest{};
  for (std::size_t i = 0; i < digest.size(); ++i) {
    const int high = value(hex[2 * i]);
    const int low = value(hex[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    digest[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return digest;
}

std::string sha256Hex(std::string_view bytes) {
  Sha256 sha;
  sha.update(bytes);
  return hexString(sha.finish());
}

}  // namespace vessik
