// Members in WinZip AES format version 2 (AE-2), as 7-Zip writes them: the CRC field is 0 and the
// authentication code of the encryption (HMAC-SHA1 over the encrypted data) is the member's only
// check. libzip 1.7 checks the CRC field anyway and refuses such a member, so we decode it from its
// stored bytes here: salt, password verifier, AES-CTR data (stored or deflated), code.
#pragma once

#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/zip/ZipArchive.h"

// Whether libzip's stat shows an AES member whose CRC field is 0 while it holds data: AE-2 (or an
// AE-1 member whose data happens to have CRC 0, which reads the same way).
bool IsWinZipAe2(const zip_stat_t& st);

class TWinZipAe2Reader {
public:
    TWinZipAe2Reader();
    ~TWinZipAe2Reader();
    TWinZipAe2Reader(const TWinZipAe2Reader&) = delete;
    TWinZipAe2Reader& operator=(const TWinZipAe2Reader&) = delete;

    // `raw` reads the member's stored bytes (libzip with ZIP_FL_ENCRYPTED) and is owned by the
    // reader from here on. NeedPassword, WrongPassword (the verifier), Damaged, or Ok.
    ZipResult Open(zip_file_t* raw, const zip_stat_t& st, const SecretText& password);
    // Up to `n` bytes of the member into `out`: their count, 0 at the end once the authentication
    // code and the length have checked, -1 on a failure (`failure` says which).
    int64_t Read(char* out, size_t n, ZipResult* failure);

private:
    struct State;
    std::unique_ptr<State> state_;
};
