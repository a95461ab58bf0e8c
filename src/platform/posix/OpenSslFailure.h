// The reason for the user behind an OpenSSL verify result
// (SSL_get_verify_result, CURLINFO_SSL_VERIFYRESULT); Handshake when the
// chain was not what failed (X509_V_OK). Any other result is a refused
// certificate, never a network failure that a retry could mend.
#pragma once

#include "platform/ByteStream.h"

namespace platform {

TlsFailure TlsFailureOfVerifyResult(long verifyResult);

}  // namespace platform
