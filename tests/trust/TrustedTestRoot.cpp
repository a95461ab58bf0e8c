/*
 * Puts a PEM certificate into the current user's Root store and takes it out again, counting its
 * holders across processes. The constructor decodes the file and raises a named semaphore; the
 * destructor lowers it, and the store is touched only when the count leaves or returns to zero.
 * Count and store change under one named mutex, so no other process sees one without the other.
 * The static Add and Remove take the same mutex but leave the count alone.
 */
#include "trust/TrustedTestRoot.h"

#include <windows.h>

#include <wincrypt.h>

#include <fstream>
#include <iterator>

namespace {

// Held while the count and the store change together.
class NamedLock {
public:
    NamedLock() : mutex_(CreateMutexW(nullptr, FALSE, L"skinhelper-tests-root-store-lock")) {
        // The wait also gives ownership when an earlier owner ended without releasing, so its
        // result is not examined.
        if (mutex_) WaitForSingleObject(mutex_, INFINITE);
    }
    ~NamedLock() {
        if (!mutex_) return;
        ReleaseMutex(mutex_);
        CloseHandle(mutex_);
    }

private:
    HANDLE mutex_;
};

// Decodes in two passes: the first, without a buffer, only asks for the size. Text that does not
// decode gives an empty string, which callers take as failure.
std::string PemToDer(const std::string& pem) {
    DWORD size = 0;
    if (!CryptStringToBinaryA(pem.data(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER, nullptr, &size,
                              nullptr, nullptr))
        return {};
    std::string der(size, '\0');
    if (!CryptStringToBinaryA(pem.data(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER,
                              reinterpret_cast<BYTE*>(der.data()), &size, nullptr, nullptr))
        return {};
    der.resize(size);
    return der;
}

HCERTSTORE OpenRoot() {
    return CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
}

std::string ReadDer(const std::string& pemFile) {
    std::ifstream in(pemFile, std::ios::binary);
    return PemToDer(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

bool AddToRoot(const std::string& der) {
    const HCERTSTORE store = OpenRoot();
    if (!store) return false;
    // Replacing an existing entry lets a repeated add succeed.
    const bool added = CertAddEncodedCertificateToStore(
                           store, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
                           static_cast<DWORD>(der.size()), CERT_STORE_ADD_REPLACE_EXISTING, nullptr) != FALSE;
    CertCloseStore(store, 0);
    return added;
}

bool RemoveFromRoot(const std::string& der) {
    const HCERTSTORE store = OpenRoot();
    if (!store) return false;
    const PCCERT_CONTEXT wanted = CertCreateCertificateContext(
        X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()), static_cast<DWORD>(der.size()));
    if (wanted) {
        // CertDeleteCertificateFromStore frees the context it is given.
        if (const PCCERT_CONTEXT found =
                CertFindCertificateInStore(store, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, wanted, nullptr))
            CertDeleteCertificateFromStore(found);
        CertFreeCertificateContext(wanted);
    }
    // Without the commit the deletion never reaches the registry.
    const bool committed = CertControlStore(store, 0, CERT_STORE_CTRL_COMMIT, nullptr) != FALSE;
    CertCloseStore(store, 0);
    // A certificate that was not in the store still counts as removed.
    return wanted && committed;
}

}  // namespace

TrustedTestRoot::TrustedTestRoot(const std::string& pemFile) {
    der_ = ReadDer(pemFile);
    if (der_.empty()) return;
    NamedLock lock;
    // The initial 0 applies only when this call creates the semaphore; otherwise the running count
    // is kept.
    users_ = CreateSemaphoreW(nullptr, 0, 0x7fffffff, L"skinhelper-tests-root-store-users");
    if (!users_) return;
    LONG before = 0;
    ReleaseSemaphore(users_, 1, &before);
    // The first holder sees 0 before its release and adds the certificate; a second sees 1 and
    // skips the store.
    trusted_ = before > 0 || AddToRoot(der_);
}

TrustedTestRoot::~TrustedTestRoot() {
    if (!users_) return;
    {
        NamedLock lock;
        // From 2, this wait leaves 1 and the next succeeds, so one is put back; from 1, the next
        // times out and the certificate goes.
        WaitForSingleObject(users_, 0);  // this holder leaves
        // Another holder remains when the count can go down once more: put it back.
        if (WaitForSingleObject(users_, 0) == WAIT_OBJECT_0)
            ReleaseSemaphore(users_, 1, nullptr);
        else
            RemoveFromRoot(der_);
    }
    CloseHandle(users_);
}

bool TrustedTestRoot::Add(const std::string& pemFile) {
    const std::string der = ReadDer(pemFile);
    NamedLock lock;
    return !der.empty() && AddToRoot(der);
}

bool TrustedTestRoot::Remove(const std::string& pemFile) {
    const std::string der = ReadDer(pemFile);
    NamedLock lock;
    return !der.empty() && RemoveFromRoot(der);
}
