/*
 * Decrypts one AES-encrypted zip member as a stream, inflating it where needed, and checks its
 * authentication code at the end. The stored bytes are salt, password verifier, encrypted data and
 * code, and they are read strictly in that order. Open consumes the first two and derives the
 * keys; Read then pulls data through NextPlain, which feeds the HMAC and decrypts. Read may be
 * called only after Open returned Ok. Bytes it hands out are unconfirmed until it returns 0, so a
 * caller must discard them if a later call fails.
 */
#include "platform/zip/WinZipAes2.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int kKeyIterations = 1000;  // PBKDF2 rounds of the format
constexpr size_t kVerifierSize = 2;
constexpr size_t kCodeSize = 10;      // the stored part of the HMAC-SHA1
constexpr size_t kChunk = 64 * 1024;

// Key (and salt) sizes by libzip's encryption method.
size_t KeySizeOf(uint16_t method)
{
    switch (method) {
    case ZIP_EM_AES_128: return 16;
    case ZIP_EM_AES_192: return 24;
    case ZIP_EM_AES_256: return 32;
    default: return 0;
    }
}

// ECB only encrypts single counter blocks here; NextPlain builds the counter mode itself, because
// OpenSSL's own CTR mode counts big-endian. Any size but 16 and 24 gives AES-256, so the size must
// come from KeySizeOf and not be 0.
const EVP_CIPHER* CipherOf(size_t keySize)
{
    return keySize == 16 ? EVP_aes_128_ecb() : keySize == 24 ? EVP_aes_192_ecb() : EVP_aes_256_ecb();
}

}  // namespace

bool IsWinZipAe2(const zip_stat_t& st)
{
    // libzip fills a field only when its bit is set in `valid`, so all four bits are required
    // before the fields are read. AE-2 stores a CRC of 0 and leaves the integrity check to the
    // HMAC.
    const zip_uint64_t needed = ZIP_STAT_ENCRYPTION_METHOD | ZIP_STAT_CRC | ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE;
    return (st.valid & needed) == needed && KeySizeOf(st.encryption_method) != 0 && st.crc == 0 && st.size > 0;
}

struct TWinZipAe2Reader::State {
    ~State()
    {
        if (raw) zip_fclose(raw);
        EVP_CIPHER_CTX_free(cipher);
        EVP_MAC_CTX_free(mac);
        // inflateEnd may run only after inflateInit2 succeeded, whereas the OpenSSL free calls
        // accept null.
        if (inflating) inflateEnd(&zs);
    }

    // Exactly `n` stored bytes; false when the member ends before.
    bool ReadRaw(uint8_t* out, size_t n)
    {
        while (n > 0) {
            const zip_int64_t got = zip_fread(raw, out, n);
            if (got <= 0) return false;
            out += got;
            n -= static_cast<size_t>(got);
        }
        return true;
    }

    // The next stored data bytes (at most `n`), authenticated and decrypted in place; their count.
    size_t NextPlain(uint8_t* buffer, size_t n)
    {
        // A result of 0 means no data left or a failure alike, so callers check dataLeft first.
        // The HMAC covers the encrypted bytes and must be fed before the XOR below overwrites
        // them.
        n = static_cast<size_t>(std::min<uint64_t>(n, dataLeft));
        if (n == 0 || !ReadRaw(buffer, n) || EVP_MAC_update(mac, buffer, n) != 1) return 0;
        dataLeft -= n;
        // AES in counter mode, the counter a little-endian number that is 1 for the first block.
        for (size_t i = 0; i < n; ++i) {
            // The position outlives the call, so a chunk may end inside a block: after 20 bytes,
            // the next call goes on at keystream byte 4.
            if (keystreamUsed == 16) {
                // Adds one with carry from the lowest byte: 255, 0 becomes 0, 1, which is 256.
                for (uint8_t& b : counter)
                    if (++b != 0) break;
                int length = 0;
                if (EVP_EncryptUpdate(cipher, keystream, &length, counter, 16) != 1 || length != 16) return 0;
                keystreamUsed = 0;
            }
            buffer[i] ^= keystream[keystreamUsed++];
        }
        return n;
    }

    zip_file_t* raw = nullptr;
    EVP_CIPHER_CTX* cipher = nullptr;
    EVP_MAC_CTX* mac = nullptr;
    uint8_t counter[16] = {};
    uint8_t keystream[16] = {};
    // 16 means used up, so the first byte raises the zero counter to 1 and makes the first block.
    size_t keystreamUsed = 16;
    uint64_t dataLeft = 0;  // encrypted bytes still to read
    uint64_t size = 0;      // of the member, as its header says
    uint64_t produced = 0;
    bool deflated = false;
    bool inflating = false;
    bool streamEnded = false;
    bool finished = false;
    // zlib keeps a pointer back to this struct, so the State must not move once inflating has
    // begun.
    z_stream zs{};
    std::vector<uint8_t> input;  // decrypted deflate data
};

TWinZipAe2Reader::TWinZipAe2Reader() = default;
TWinZipAe2Reader::~TWinZipAe2Reader() = default;

ZipResult TWinZipAe2Reader::Open(zip_file_t* raw, const zip_stat_t& st, const SecretText& password)
{
    state_ = std::make_unique<State>();
    State& s = *state_;
    // The State owns `raw` from here on, even when Open fails below, so the caller must not close
    // it.
    s.raw = raw;
    const size_t keySize = KeySizeOf(st.encryption_method);
    const size_t saltSize = keySize / 2;
    // This minimum also keeps the subtraction for dataLeft from wrapping below zero.
    if (keySize == 0 || st.comp_size < saltSize + kVerifierSize + kCodeSize) return ZipResult::Damaged;
    if (st.comp_method != ZIP_CM_STORE && st.comp_method != ZIP_CM_DEFLATE) return ZipResult::Damaged;
    if (password.empty()) return ZipResult::NeedPassword;

    // 16 is the largest salt, half of a 32-byte key.
    uint8_t head[16 + kVerifierSize];
    if (!s.ReadRaw(head, saltSize + kVerifierSize)) return ZipResult::Damaged;
    // The AES key, the HMAC key and the verifier, in this order.
    std::vector<uint8_t> keys(2 * keySize + kVerifierSize);
    const std::string& text = password.str();
    if (PKCS5_PBKDF2_HMAC_SHA1(text.data(), static_cast<int>(text.size()), head, static_cast<int>(saltSize),
                               kKeyIterations, static_cast<int>(keys.size()), keys.data()) != 1)
        return ZipResult::Damaged;
    // Two bytes let about one wrong password in 65536 through; such a one shows up only in Read,
    // as Damaged.
    const bool verified = CRYPTO_memcmp(keys.data() + 2 * keySize, head + saltSize, kVerifierSize) == 0;
    if (!verified) {
        OPENSSL_cleanse(keys.data(), keys.size());
        return ZipResult::WrongPassword;
    }

    s.cipher = EVP_CIPHER_CTX_new();
    EVP_MAC* hmac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    s.mac = hmac ? EVP_MAC_CTX_new(hmac) : nullptr;
    EVP_MAC_free(hmac);  // the context keeps what it needs
    char digest[] = "SHA1";
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0), OSSL_PARAM_construct_end()};
    // For AES-256, bytes 0-31 of `keys` are the cipher key, 32-63 the HMAC key and 64-65 the
    // verifier. Padding is off so that 16 bytes in give exactly 16 out.
    const bool ready = s.cipher && s.mac && EVP_EncryptInit_ex(s.cipher, CipherOf(keySize), nullptr, keys.data(), nullptr) == 1 &&
                       EVP_CIPHER_CTX_set_padding(s.cipher, 0) == 1 &&
                       EVP_MAC_init(s.mac, keys.data() + keySize, keySize, params) == 1;
    OPENSSL_cleanse(keys.data(), keys.size());
    if (!ready) return ZipResult::Damaged;

    // With AES-256 and comp_size 128, this leaves 128 - 16 - 2 - 10 = 100 bytes of data.
    s.dataLeft = st.comp_size - saltSize - kVerifierSize - kCodeSize;
    s.size = st.size;
    s.deflated = st.comp_method == ZIP_CM_DEFLATE;
    if (s.deflated) {
        // Negative window bits select raw deflate, as zip members carry no zlib header.
        if (inflateInit2(&s.zs, -MAX_WBITS) != Z_OK) return ZipResult::Damaged;
        s.inflating = true;
        s.input.resize(kChunk);
    }
    return ZipResult::Ok;
}

int64_t TWinZipAe2Reader::Read(char* out, size_t n, ZipResult* failure)
{
    State& s = *state_;
    // The code can be read and the HMAC finished only once, so later calls just repeat the end.
    if (s.finished) return 0;
    auto fail = [&] {
        *failure = ZipResult::Damaged;
        return int64_t{-1};
    };
    auto* bytes = reinterpret_cast<uint8_t*>(out);
    if (!s.deflated) {
        if (s.dataLeft > 0) {
            const size_t got = s.NextPlain(bytes, n);
            if (got == 0) return fail();
            s.produced += got;
            return static_cast<int64_t>(got);
        }
    } else {
        while (!s.streamEnded) {
            // Refilled only when zlib has used up its input. With no data left inflate still runs,
            // since it may hold output that did not fit before.
            if (s.zs.avail_in == 0 && s.dataLeft > 0) {
                const size_t got = s.NextPlain(s.input.data(), s.input.size());
                if (got == 0) return fail();
                s.zs.next_in = s.input.data();
                s.zs.avail_in = static_cast<uInt>(got);
            }
            s.zs.next_out = bytes;
            s.zs.avail_out = static_cast<uInt>(std::min<size_t>(n, kChunk));
            const uInt before = s.zs.avail_out;
            const int rc = inflate(&s.zs, Z_NO_FLUSH);
            const size_t got = before - s.zs.avail_out;
            if (rc == Z_STREAM_END) s.streamEnded = true;
            else if (rc != Z_OK && rc != Z_BUF_ERROR) return fail();
            // Output goes out even when the stream has just ended; the next call skips the loop
            // and does the final checks.
            if (got > 0) {
                s.produced += got;
                return static_cast<int64_t>(got);
            }
            // No progress despite waiting input is an error; with empty input it only means more
            // is needed.
            if (rc == Z_BUF_ERROR && s.zs.avail_in > 0) return fail();
            if (!s.streamEnded && s.zs.avail_in == 0 && s.dataLeft == 0) return fail();  // cut short
        }
        if (s.zs.avail_in > 0 || s.dataLeft > 0) return fail();  // data after the end of the stream
    }
    // The end: the authentication code over all encrypted data, then the length.
    uint8_t stored[kCodeSize];
    uint8_t code[EVP_MAX_MD_SIZE];
    size_t codeSize = 0;
    // SHA-1 gives 20 bytes, of which the first 10 are stored and compared.
    if (!s.ReadRaw(stored, sizeof stored) || EVP_MAC_final(s.mac, code, &codeSize, sizeof code) != 1 || codeSize < kCodeSize ||
        CRYPTO_memcmp(stored, code, kCodeSize) != 0 || s.produced != s.size)
        return fail();
    s.finished = true;
    return 0;
}
